/*
 * Steps an engine frame by frame over scenes built in code to check how the settings panel opens,
 * closes and switches sub-menus. An open tap turns the settings button off and asks the transition
 * manager for a cover; a delayed step then shows the panel, turns the back button on and uncovers
 * it. Closing runs the same way from the back button. Tests that leave out the manager, a button
 * or the panel check how far each sequence gets before it ends in a logged error. The sub-menu
 * toggles run on a plain engine without transitions.
 */
#include "app/GameSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/BackBtn.h"
#include "app/Names.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "tests/ads/FakeAdService.h"
#include "tests/app/AppScene.h"
#include "tests/transitions/ManagerScenes.h"

namespace {

using transitions::TransitionType;
using transitions::testing::liveType;
using transitions::testing::ManagerWorld;
using transitions::testing::SceneDef;

/// One scene holding the shared manager (unless left out) and a board.
std::vector<SceneDef> boardScene(apptest::BoardOptions options, bool withManager = true, bool withBackBtn = false) {
  // Captures by value because the lambda outlives this call: it runs later, when the world builds
  // the scene.
  return {{"Board", [=](rt::Engine& e, rt::Scene& s) {
             if (withManager) transitions::testing::addManager(e, s);
             apptest::buildBoard(apptest::Maker{e, &s}, options);
             if (withBackBtn) e.createDormant("Closer", nullptr, &s).addComponent<app::BackBtn>();
           }}};
}

// The world exists only after start(), so each test can choose its own scene; the helpers below
// dereference it unchecked and must not be called earlier.
class SettingsPanelTest : public ::testing::Test {
 protected:
  /// Starts the world from its scene and lets the first in-transition finish.
  void start(std::vector<SceneDef> scenes, bool settle = true) {
    // Replaces the world of an earlier start(). The fake ad service is installed before the first
    // step, so no frame runs without it.
    world.emplace(std::move(scenes));
    adtest::installFakeAds(world->engine);
    world->engine.step();
    if (settle) {
      // A failing ASSERT returns from start() only; the calling test carries on.
      ASSERT_TRUE(world->runUntilReady());
    }
  }
  rt::Engine& engine() { return world->engine; }
  // Found by name on each call and dereferenced unchecked, as in the helpers below, so a test that
  // leaves an object out of its scene must not ask for it here. The search has to include inactive
  // objects, since panel() is also called while the panel is hidden.
  app::GameSystem& game() { return *engine().find(app::names::kSystemObject)->getComponent<app::GameSystem>(); }
  rt::GameObject& panel() { return *engine().find(app::names::kSettingsPanel); }
  rt::Button& button(const char* name) { return *engine().find(name)->getComponent<rt::Button>(); }
  transitions::Transitioner* manager() { return world->manager(); }
  // The last argument is the context that heads an error raised by the operation, as in "tap T1:
  // missing reference". The tests with missing objects rely on callOperation returning true even
  // when the operation ends in such an error.
  void tap(rt::Component& c, const char* op) { ASSERT_TRUE(engine().callOperation(c, op, "tap")); }
  /// Runs frames until pred holds; returns the game time of that frame and sets before to the one of the frame before.
  double timeWhen(const std::function<bool()>& pred, double& before) {
    // The condition is tested after each step, so at least one frame runs. If 600 frames do not
    // meet it, the -1 returned also fails the caller's lower time bound.
    for (int i = 0; i < 600; ++i) {
      before = engine().time();
      engine().step();
      if (pred()) return engine().time();
    }
    ADD_FAILURE() << "the condition never held";
    return -1;
  }

  // Declared before world, so the log capture is in place when the world is built and outlives it.
  rt::LogCapture log;
  std::optional<ManagerWorld> world;
};

TEST_F(SettingsPanelTest, StartUpHidesThePanelAndEveryFrameForcesPortrait) {
  start(boardScene({}), false);
  EXPECT_FALSE(panel().activeSelf());
  for (int i = 0; i < 3; ++i) {
    // Turned away again in each pass, so setting portrait once at start-up would not be enough to
    // pass.
    engine().screen().setOrientation(rt::Orientation::LandscapeLeft);
    engine().step();
    EXPECT_EQ(engine().screen().orientation(), rt::Orientation::Portrait);
  }
}

TEST_F(SettingsPanelTest, OpeningDisablesSettingsCoversThenShowsThePanelAfterTime) {
  start(boardScene({.openDelay = 0.8f}));
  // Turned off by hand so that finding it on later proves the open step did it.
  button(app::names::kBackButton).setEnabled(false);
  double tapAt = engine().time();
  tap(game(), "OnSettingButton");
  EXPECT_FALSE(button(app::names::kSettingsButton).enabled());
  EXPECT_FALSE(manager()->CanTransition());
  EXPECT_EQ(liveType(*manager()), TransitionType::Out);
  EXPECT_FALSE(panel().activeSelf());

  double before = 0;
  double openAt = timeWhen([&] { return panel().activeSelf(); }, before);
  // Together these two checks pin the step to the first frame at or after the delay: the frame
  // before must lie short of tapAt + 0.8 and this one must reach it. The 1e-6 allows for rounding
  // in the summed frame times.
  EXPECT_LT(before, tapAt + 0.8);
  EXPECT_GE(openAt + 1e-6, tapAt + 0.8);
  EXPECT_TRUE(button(app::names::kBackButton).enabled());
  EXPECT_FALSE(button(app::names::kSettingsButton).enabled());
  EXPECT_EQ(liveType(*manager()), TransitionType::In);  // uncovering the shown panel

  ASSERT_TRUE(world->runUntilReady());
  EXPECT_TRUE(panel().activeSelf());
  EXPECT_FALSE(button(app::names::kSettingsButton).enabled());  // stays off while the panel is open
}

TEST_F(SettingsPanelTest, ClosingTakesHalfASecondWhateverTimeIs) {
  // The delays lie on both sides of 0.5 s, so a close that used Time would fail either way: with
  // 0.1 the panel would go too early for the lower bound, and with 2.0 the frame before would
  // already be past tapAt + 0.5.
  for (float openDelay : {0.1f, 2.0f}) {
    SCOPED_TRACE(openDelay);
    start(boardScene({.openDelay = openDelay}));
    tap(game(), "OnSettingButton");
    ASSERT_TRUE(world->runUntil([&] { return panel().activeSelf(); }));
    ASSERT_TRUE(world->runUntilReady());

    double tapAt = engine().time();
    tap(game(), "OnSettingButtonBack");
    EXPECT_FALSE(button(app::names::kBackButton).enabled());
    EXPECT_EQ(liveType(*manager()), TransitionType::Out);
    double before = 0;
    double closeAt = timeWhen([&] { return !panel().activeSelf(); }, before);
    EXPECT_LT(before, tapAt + 0.5);
    EXPECT_GE(closeAt + 1e-6, tapAt + 0.5);
    EXPECT_TRUE(button(app::names::kSettingsButton).enabled());
    EXPECT_FALSE(button(app::names::kBackButton).enabled());
    EXPECT_EQ(liveType(*manager()), TransitionType::In);
    ASSERT_TRUE(world->runUntilReady());
    world.reset();
  }
}

TEST_F(SettingsPanelTest, AnIgnoredCoverRequestStillLetsTheOpenStepRun) {
  start(boardScene({.openDelay = 0.3f}), false);
  ASSERT_FALSE(manager()->CanTransition());  // the first scene's in-transition still runs
  // The manager is busy and ignores the cover request without raising, so the tap goes on to
  // schedule the open step. With no manager at all the same call raises and nothing is scheduled.
  tap(game(), "OnSettingButton");
  ASSERT_TRUE(world->runUntil([&] { return panel().activeSelf(); }, 60));
  EXPECT_TRUE(button(app::names::kBackButton).enabled());
  EXPECT_EQ(liveType(*manager()), TransitionType::In);
  EXPECT_TRUE(world->runUntilReady());
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

TEST_F(SettingsPanelTest, WithoutTheManagerTheSequencesStopAtTheTransitionCall) {
  start(boardScene({.openDelay = 0.2f}, /*withManager=*/false), false);
  tap(game(), "OnSettingButton");
  EXPECT_FALSE(button(app::names::kSettingsButton).enabled());  // the step before the call was made
  EXPECT_EQ(log.count(rt::LogLevel::Error, transitions::Transitioner::kMissingManagerMessage), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap OnSettingButton: missing reference"), 1);
  // The predicate never holds, so the run uses its whole limit and a wrongly scheduled open step
  // would get its chance to show the panel.
  world->runUntil([] { return false; }, 60);
  EXPECT_FALSE(panel().activeSelf());  // the open step was never scheduled

  button(app::names::kBackButton).setEnabled(true);
  tap(game(), "OnSettingButtonBack");
  EXPECT_FALSE(button(app::names::kBackButton).enabled());
  // Shown by hand, since the open step never ran; otherwise a close step that did run would leave
  // no trace.
  panel().setActive(true);
  world->runUntil([] { return false; }, 60);
  EXPECT_TRUE(panel().activeSelf());  // nor the close step

  // The delayed steps stop at the same call: the steps before it are made, the one after it is not.
  panel().setActive(false);
  // T1 and T2 are the delayed open and close steps, called directly here. Each button is first put
  // in the state opposite to the one its step would set, so the checks can tell whether that line
  // was reached.
  button(app::names::kBackButton).setEnabled(false);
  tap(game(), "T1");
  EXPECT_TRUE(panel().activeSelf());
  EXPECT_TRUE(button(app::names::kBackButton).enabled());
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap T1: missing reference"), 1);
  button(app::names::kSettingsButton).setEnabled(false);
  tap(game(), "T2");
  EXPECT_FALSE(panel().activeSelf());
  // T2 turns the settings button on only after its transition call, so the button stays off here
  // although the panel is already hidden.
  EXPECT_FALSE(button(app::names::kSettingsButton).enabled());
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap T2: missing reference"), 1);
}

TEST_F(SettingsPanelTest, AMissingSettingsButtonEndsTheTapBeforeAnythingElse) {
  start(boardScene({.settingsButton = false, .openDelay = 0.2f}));
  tap(game(), "OnSettingButton");
  EXPECT_EQ(log.count(rt::LogLevel::Error,
                      std::string("no scene object named '") + app::names::kSettingsButton + "'"),
            1);
  // start() waited until the manager was ready, so its being ready still shows that the tap never
  // asked for a cover.
  EXPECT_TRUE(manager()->CanTransition());
  world->runUntil([] { return false; }, 60);
  EXPECT_FALSE(panel().activeSelf());

  // The close step looks the settings button up first, so it ends before the panel is hidden.
  panel().setActive(true);
  tap(game(), "T2");
  EXPECT_TRUE(panel().activeSelf());
  EXPECT_TRUE(manager()->CanTransition());
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap T2: no scene object named"), 1);
}

TEST_F(SettingsPanelTest, AMissingBackButtonEndsStartUpBeforeThePanelIsHidden) {
  start(boardScene({.backButton = false}), false);
  EXPECT_TRUE(panel().activeSelf());
  EXPECT_EQ(log.count(rt::LogLevel::Error, std::string("GameSystem on '") + app::names::kSystemObject +
                                               "' in start-up: no scene object named '" + app::names::kBackButton),
            1);
  // Start-up looks for the back button before it takes the panel, so the reference is still empty
  // and the panel stays visible.
  EXPECT_FALSE(game().UI_2);
}

TEST_F(SettingsPanelTest, BackBtnClosesLikeGameSystemButLeavesThePanelAtStartUp) {
  start(boardScene({}, true, /*withBackBtn=*/true));
  auto& closer = *engine().find("Closer")->getComponent<app::BackBtn>();
  EXPECT_TRUE(closer.UI_2.get() == &panel());
  EXPECT_TRUE(closer.Back.get() == &button(app::names::kBackButton));
  panel().setActive(true);  // as the open step leaves it
  button(app::names::kSettingsButton).setEnabled(false);
  engine().step();
  EXPECT_TRUE(panel().activeSelf());  // BackBtn never hides it by itself

  double tapAt = engine().time();
  // The tap goes through BackBtn's own operation, and the same half-second window as for
  // GameSystem's close is checked below.
  tap(closer, "OnSettingButtonBack");
  EXPECT_FALSE(button(app::names::kBackButton).enabled());
  double before = 0;
  double closeAt = timeWhen([&] { return !panel().activeSelf(); }, before);
  EXPECT_LT(before, tapAt + 0.5);
  EXPECT_GE(closeAt + 1e-6, tapAt + 0.5);
  EXPECT_TRUE(button(app::names::kSettingsButton).enabled());
}

TEST_F(SettingsPanelTest, BackBtnWithoutThePanelStillTakesTheBackButtonAndStopsAtTheHide) {
  start(boardScene({.settingsPanel = false}, true, /*withBackBtn=*/true));
  auto& closer = *engine().find("Closer")->getComponent<app::BackBtn>();
  // The missing panel is met only at its first use, so the start-up goes on to the back button.
  EXPECT_FALSE(closer.UI_2);
  EXPECT_TRUE(closer.Back.get() == &button(app::names::kBackButton));
  // Off beforehand, so that its staying off at the end shows the close step never got to turning
  // it on.
  button(app::names::kSettingsButton).setEnabled(false);
  log.clear();
  tap(closer, "OnSettingButtonBack");
  EXPECT_FALSE(button(app::names::kBackButton).enabled());
  // The cover does not need the panel, so it starts as usual and the error comes only with the
  // delayed step.
  EXPECT_EQ(liveType(*manager()), TransitionType::Out);
  world->runUntil([] { return false; }, 60);
  // The message names the component and T2 instead of "tap", because the step was run by its delay
  // and not by callOperation.
  EXPECT_EQ(log.count(rt::LogLevel::Error, "BackBtn on 'Closer' in T2: missing reference"), 1);
  EXPECT_FALSE(button(app::names::kSettingsButton).enabled());  // the close step ended at the hide
}

/// The sub-menu toggles need no manager: a plain engine with a board.
class SubMenuTest : public ::testing::Test {
 protected:
  // One step lets the board's start-up run before a test toggles anything.
  SubMenuTest() : board(apptest::buildBoard(apptest::Maker{engine})) { engine.step(); }
  // Flags and visibility go into one list, so a single comparison checks that they agree.
  std::vector<int> state() {
    return {board.game->bgMenuOpen(), board.game->skinMenuOpen(), board.soundMenu->activeSelf(),
            board.bgMenu->activeSelf(), board.skinMenu->activeSelf()};
  }
  // The order of these members matters: the log capture precedes the engine, the engine precedes
  // the fake ads installed in it, and the board is built last, with all of them in place.
  rt::LogCapture log;
  rt::Engine engine{apptest::seeded(2)};
  adtest::FakeAdService* fake = adtest::installFakeAds(engine);
  apptest::Board board;
};

TEST_F(SubMenuTest, TogglesMoveBetweenTheThreeStates) {
  // {BG flag, skin flag, sound shown, background shown, skin shown}
  const std::vector<int> sound = {0, 0, 1, 0, 0}, background = {1, 0, 0, 1, 0}, skin = {0, 1, 0, 0, 1};
  struct Row {
    std::vector<const char*> toggles;
    std::vector<int> after;
  };
  const std::vector<Row> rows = {
      {{"OnBGButton"}, background},
      {{"OnBGButton", "OnBGButton"}, sound},
      {{"OnSkinButton"}, skin},
      {{"OnSkinButton", "OnSkinButton"}, sound},
      {{"OnSkinButton", "OnBGButton"}, background},
      {{"OnBGButton", "OnSkinButton"}, skin},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.toggles[0]) + (r.toggles.size() > 1 ? std::string(", ") + r.toggles[1] : ""));
    // Back to the Sound state first.
    if (board.game->bgMenuOpen()) engine.callOperation(*board.game, "OnBGButton");
    // At most one flag is 1 in the three states, so at most one of these two toggles runs. After
    // the first row, for example, the state is {1, 0, 0, 1, 0}, and OnBGButton alone brings back
    // {0, 0, 1, 0, 0}.
    if (board.game->skinMenuOpen()) engine.callOperation(*board.game, "OnSkinButton");
    ASSERT_EQ(state(), sound);
    for (const char* op : r.toggles) engine.callOperation(*board.game, op, "tap");
    EXPECT_EQ(state(), r.after);
  }
}

TEST_F(SubMenuTest, AMissingSubMenuRaisesAtItsVisibilityCall) {
  // The toggle sets the sound, background and skin menus in that order; emptying the middle
  // reference shows that the call before it is made and the one after it is not.
  board.game->BGMenu = nullptr;
  engine.callOperation(*board.game, "OnSkinButton", "tap");
  EXPECT_FALSE(board.soundMenu->activeSelf());  // the sound call came first
  EXPECT_FALSE(board.skinMenu->activeSelf());
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap OnSkinButton: missing reference"), 1);
}

TEST_F(SettingsPanelTest, ThePanelReopensOnTheSubMenuShownLast) {
  start(boardScene({.openDelay = 0.2f}));
  // Waits for the panel to reach the wanted state and then for the manager to be ready, so that
  // the next tap's cover request is not ignored.
  auto openAndSettle = [&](const char* op, bool shown) {
    tap(game(), op);
    ASSERT_TRUE(world->runUntil([&] { return panel().activeSelf() == shown; }));
    ASSERT_TRUE(world->runUntilReady());
  };
  openAndSettle("OnSettingButton", true);
  tap(game(), "OnSkinButton");
  openAndSettle("OnSettingButtonBack", false);
  openAndSettle("OnSettingButton", true);
  // Hiding the panel leaves the sub-menu flags alone and opening it does not reset them, so the
  // skin menu chosen before the close is still the current one.
  EXPECT_EQ(game().skinMenuOpen(), 1);
  EXPECT_EQ(game().bgMenuOpen(), 0);
  // activeInHierarchy also needs the parents to be active, so this covers the reopened panel too;
  // the other two check just their own switch.
  EXPECT_TRUE(game().SkinMenu->activeInHierarchy());
  EXPECT_FALSE(game().SoundMenu->activeSelf());
  EXPECT_FALSE(game().BGMenu->activeSelf());
}

}  // namespace
