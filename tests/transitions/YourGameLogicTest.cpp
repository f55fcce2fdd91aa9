/*
 * Drives YourGameLogic through simulated key presses and checks which request each one makes of
 * the Transitioner. drivenScenes describes a two-scene world, press puts keys down, and an engine
 * step lets the driver react. The tests then read the manager's current transition, its finish
 * flag and the world's list of arrivals. A test first waits for the opening in-transition to end,
 * or for the hold it expects, because a transition still running would be mistaken for the result
 * of a key.
 */
#include "transitions/YourGameLogic.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/base/KeyCode.h"
#include "runtime/base/Log.h"
#include "ManagerScenes.h"
#include "transitions/Transitioner.h"

namespace transitions {
namespace {

using testing::liveType;
using testing::ManagerWorld;
using testing::SceneDef;

/// "Main" with a manager and the keyboard driver (aimed at "Second"), then "Second" with a driver aimed back.
std::vector<SceneDef> drivenScenes(std::function<void(Transitioner&)> tweakManager = {},
                                   std::function<void(YourGameLogic&)> tweakKeys = {}) {
  // The builders run after this call has returned, so they capture the tweaks by value. Only the
  // first scene adds a manager, so tests that go on to the second scene rely on that manager
  // carrying over.
  return {{"Main",
           [=](rt::Engine& e, rt::Scene& s) {
             testing::addManager(e, s, tweakManager);
             auto& keys = e.createDormant("Keys", nullptr, &s).addComponent<YourGameLogic>();
             keys.levelToLoad = "Second";
             // Calling an empty std::function throws, hence the check. The tweak runs last, so it
             // can override levelToLoad as well as the keys.
             if (tweakKeys) tweakKeys(keys);
           }},
          {"Second", [](rt::Engine& e, rt::Scene& s) {
             e.createDormant("Keys", nullptr, &s).addComponent<YourGameLogic>().levelToLoad = "Main";
           }}};
}

// Does not step the engine, so all the keys go down for the same coming frame. They stay down
// until the test releases them.
void press(rt::Engine& e, const std::vector<rt::KeyCode>& keys) {
  for (rt::KeyCode k : keys) e.input().pressKey(k);
}

/// Which request of the manager a frame's key presses made (Several: a transition and a finish request).
enum class Request { None, SceneChange, Finish, Cover, Uncover, Several };

// Call it right after the step that saw the keys. A scene change and a plain cover both begin as
// an out-transition, so only waiting tells them apart: the opening scene is the first arrival, and
// a second one within the limit means a scene change. That wait moves the world on, so the state
// from before the call is gone afterwards.
Request observeRequest(ManagerWorld& w) {
  Transitioner& m = w.sharedManager();
  const bool finish = m.FinishTransitionRequested();
  if (!m.CurrentTransition()) return finish ? Request::Finish : Request::None;
  if (finish) return Request::Several;
  if (liveType(m) == TransitionType::In) return Request::Uncover;
  return w.runUntil([&] { return w.arrivals.size() > 1; }, 240) ? Request::SceneChange : Request::Cover;
}

class YourGameLogicTest : public ::testing::Test {
 protected:
  rt::LogCapture log;
};

TEST_F(YourGameLogicTest, DefaultsAreTYGHAndAMainSceneName) {
  rt::Engine engine;
  auto& keys = engine.createObject("Keys").addComponent<YourGameLogic>();
  // These are the character codes of lower-case t, y, g and h.
  EXPECT_EQ(keys._transitionOutKey.code, 116);
  EXPECT_EQ(keys._transitionInKey.code, 121);
  EXPECT_EQ(keys._transitionOutNoSceneSwitchKey.code, 103);
  EXPECT_EQ(keys._transitionInNoSceneSwitchKey.code, 104);
  EXPECT_EQ(keys.levelToLoad, "Main");
}

TEST_F(YourGameLogicTest, OnlyTheFirstKeyInOrderThatWentDownIsActedOn) {
  using K = rt::KeyCode;
  struct Case {
    const char* what;
    std::vector<K> keys;
    Request expected;
    std::function<void(YourGameLogic&)> tweak;
  };
  // Keys are pressed in the reverse of the order in which the driver should prefer them, so a
  // driver that followed press order would fail. With h, g and y down, for example, y must win and
  // leave only a finish request.
  const std::vector<Case> cases = {
      {"all four", {K::letter('h'), K::letter('g'), K::letter('y'), K::letter('t')}, Request::SceneChange, {}},
      {"y g h", {K::letter('h'), K::letter('g'), K::letter('y')}, Request::Finish, {}},
      {"g h", {K::letter('h'), K::letter('g')}, Request::Cover, {}},
      {"h alone", {K::letter('h')}, Request::Uncover, {}},
      {"no key of the driver", {K::letter('x')}, Request::None, {}},
      {"a configured key replaces the default",
       {K::letter('g'), K{K::Space}},
       Request::Uncover,
       [](YourGameLogic& k) {
         // With the cover key moved to z, the pressed g must do nothing, which leaves Space to
         // uncover.
         k._transitionOutNoSceneSwitchKey = K::letter('z');
         k._transitionInNoSceneSwitchKey = K{K::Space};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new world, so held keys and running transitions do not leak into the next
    // one.
    ManagerWorld w(drivenScenes({}, c.tweak));
    ASSERT_TRUE(w.runUntilReady());  // the opening in-transition is over
    press(w.engine, c.keys);
    w.engine.step();
    EXPECT_EQ(observeRequest(w), c.expected);
  }
}

TEST_F(YourGameLogicTest, AHeldKeyDoesNotRepeatAndASecondCoverIsDropped) {
  ManagerWorld w(drivenScenes());
  Transitioner& m = w.sharedManager();
  ASSERT_TRUE(w.runUntilReady());
  const rt::KeyCode g = rt::KeyCode::letter('g'), h = rt::KeyCode::letter('h');

  press(w.engine, {h});
  w.engine.step();
  rt::Handle<rt::GameObject> uncovering = m.CurrentTransition();
  ASSERT_TRUE(uncovering);
  w.engine.run(30);  // h stays held: no new in-transition replaces the first
  EXPECT_TRUE(m.CurrentTransition() == uncovering);
  w.engine.input().releaseKey(h);
  ASSERT_TRUE(w.runUntilReady());

  press(w.engine, {g});
  w.engine.step();
  rt::Handle<rt::GameObject> cover = m.CurrentTransition();
  ASSERT_TRUE(cover);
  ASSERT_FALSE(w.runUntilReady(240));  // covered, and busy
  w.engine.input().releaseKey(g);
  // The driver needs a frame with g up, or the next press would count as the same hold.
  w.engine.step();
  press(w.engine, {g});  // dropped while covered
  w.engine.step();
  EXPECT_TRUE(m.CurrentTransition() == cover);

  press(w.engine, {h});
  w.engine.step();
  // Nothing reassigns this handle: it compares equal to null because the covering object is gone
  // once the in-transition takes over.
  EXPECT_EQ(cover, nullptr);
  EXPECT_EQ(liveType(m), TransitionType::In);
  ASSERT_TRUE(w.runUntilReady());
}

TEST_F(YourGameLogicTest, TheFinishKeyReleasesAHeldInTransition) {
  ManagerWorld w(drivenScenes([](Transitioner& m) { m._automaticallyTransitionIn = false; }));
  Transitioner& m = w.sharedManager();
  const rt::KeyCode t = rt::KeyCode::letter('t'), y = rt::KeyCode::letter('y'), h = rt::KeyCode::letter('h');
  // The step between press and release is what lets the driver see the key; without it the key
  // would go up before any frame ran.
  auto tap = [&](rt::KeyCode k) {
    press(w.engine, {k});
    w.engine.step();
    w.engine.input().releaseKey(k);
  };
  ASSERT_FALSE(w.runUntilReady(300));  // the first scene holds covered
  tap(y);
  EXPECT_TRUE(m.FinishTransitionRequested());
  ASSERT_TRUE(w.runUntilReady());

  tap(h);  // later in-transitions in the same scene no longer hold
  ASSERT_TRUE(m.CurrentTransition());
  ASSERT_TRUE(w.runUntilReady());

  tap(t);
  // Waits for the out-transition to be current, so that the next tap falls between the start of
  // the change and the arrival.
  ASSERT_TRUE(w.runUntil([&] { return m.CurrentTransition() && liveType(m) == TransitionType::Out; }, 5));
  tap(y);  // before the arrival: cleared by it
  ASSERT_TRUE(w.runUntil([&] { return w.arrivals.size() == 2; }));
  EXPECT_FALSE(m.FinishTransitionRequested());
  ASSERT_FALSE(w.runUntilReady(300));  // the second scene holds covered
  tap(y);  // the second scene's driver
  ASSERT_TRUE(w.runUntilReady());
}

TEST_F(YourGameLogicTest, WithoutAManagerAKeyOnlyLogsTheMissingManager) {
  ManagerWorld w({{"Main", [](rt::Engine& e, rt::Scene& s) {
                     e.createDormant("Keys", nullptr, &s).addComponent<YourGameLogic>();
                   }}});
  w.engine.step();
  // Drops whatever start-up logged, so the counts below cover the key press alone.
  log.clear();
  press(w.engine, {rt::KeyCode::letter('t')});
  w.engine.step();
  EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kMissingManagerMessage), 1);
  // The total matches the count of the expected message, so no other error was logged with it.
  EXPECT_EQ(log.count(rt::LogLevel::Error), 1);
  EXPECT_EQ(w.arrivals.size(), 1u);
}

}  // namespace
}  // namespace transitions
