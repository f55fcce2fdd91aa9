/*
 * Checks what one tap on a sound button does and in which order: the saved counter steps, every
 * thirtieth tap takes an ad step, then the clip plays, the character's trigger fires and a line is
 * logged. Each test that taps builds a board, adds its buttons and runs a frame, because the
 * components do their start-up lookups there, and then invokes the tap by name through reflection.
 * Results are read back from the settings, the recorded plays, the animator's history and the
 * captured log. The failure tests remove one piece and use the same order to show which effects
 * were already made when the tap ended.
 */
#include "app/SoundManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Names.h"
#include "app/OtherSound.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "tests/ads/FakeAdService.h"
#include "tests/app/AppScene.h"

namespace {

using apptest::plays;

const std::string kInterstitial = ads::AdManager::kInterstitialPlacement;

class SoundBoardTest : public ::testing::Test {
 protected:
  // The default of -1 keeps a counter that was never written apart from one that was reset to 0.
  int counter() { return engine.settings().getInt(app::names::kAdCounterKey, -1); }
  // An empty result means that no ad step ever stored its state, which a plain 0 could not tell.
  std::optional<int> pacing() {
    if (!engine.settings().hasKey(ads::AdManager::kPacingKey)) return std::nullopt;
    return engine.settings().getInt(ads::AdManager::kPacingKey);
  }
  // The assertion covers only that the operation was found and invoked: taps that end with a
  // logged error pass it too, so failure tests must look at the log. The last argument is the
  // prefix of those error lines, as in "tap PlaySound: missing reference". A failed assertion
  // leaves this helper, not the calling test.
  void tap(rt::Component& c, const char* op) { ASSERT_TRUE(engine.callOperation(c, op, "tap")); }
  int infoLines() { return static_cast<int>(log.at(rt::LogLevel::Info).size()); }

  /// Replaces the engine by a fresh one (the references below follow it).
  void freshEngine() {
    // The new engine is built in the same optional, so the references to it stay usable, but
    // components and boards made earlier died with the old one. A loop must build its board and
    // buttons again after this call.
    world.reset();
    world.emplace(apptest::seeded(5));
  }

  // Declaration order matters here, since members are built from top to bottom: the engine must
  // exist before the reference to it, the fake ad service and the maker are set up.
  rt::LogCapture log;
  std::optional<rt::Engine> world{std::in_place, apptest::seeded(5)};
  rt::Engine& engine = *world;
  adtest::FakeAdService* fake = adtest::installFakeAds(engine);  // the first engine's; a fresh one serves its own
  apptest::Maker maker{*world};
};

TEST_F(SoundBoardTest, ATapCountsTakesTheAdStepThenPlaysTriggersAndLogsInThatOrder) {
  apptest::Board board = apptest::buildBoard(maker, {.soundCode = 4});
  app::SoundManager& button = apptest::addSoundButton(maker, 2);
  engine.step();
  // One below the threshold, so the next tap makes 30 and takes the ad step.
  engine.settings().setInt(app::names::kAdCounterKey, 29);
  engine.settings().setInt(ads::AdManager::kPacingKey, 1);  // this step's turn shows
  fake->ready.insert(kInterstitial);
  struct Snapshot {
    int counter;
    size_t voices, triggers;
    int infoLines;
  };
  std::vector<Snapshot> atAdStep;
  // The readiness query is the first sign of the ad step, so a snapshot taken inside it records
  // what the tap had done up to that moment. The single entry expected below also shows that the
  // query is made once.
  fake->onCall = [&](const std::string& call) {
    if (call == "isReady(" + kInterstitial + ")")
      atAdStep.push_back({counter(), plays().size(), board.animator->triggerHistory().size(), infoLines()});
  };

  tap(button, "SoundButton");

  // The counter was already reset when the ad step ran, and nothing else of the tap had happened yet.
  ASSERT_EQ(atAdStep.size(), 1u);
  EXPECT_EQ(atAdStep[0].counter, 0);
  EXPECT_EQ(atAdStep[0].voices, 0u);
  EXPECT_EQ(atAdStep[0].triggers, 0u);
  EXPECT_EQ(atAdStep[0].infoLines, 0);
  EXPECT_EQ(fake->count("show(" + kInterstitial + ")"), 1);
  // The field keeps the value that reached the threshold, while the saved counter has gone back to
  // 0.
  EXPECT_EQ(button.ShowAD, 30);
  EXPECT_EQ(counter(), 0);
  // Then the clip of button 2 under effect 4 at pitch 0.25, the trigger of button 2 and its log line.
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(plays()[0].clip, "b2e4.wav");
  EXPECT_EQ(plays()[0].pitch, 0.25f);
  EXPECT_EQ(plays()[0].volume, 1.0f);
  EXPECT_EQ(board.animator->triggerHistory(), std::vector<std::string>{app::names::kSoundTriggers[2]});
  // No frame has run since the tap, so the animator took the trigger at once.
  EXPECT_EQ(board.animator->currentState(), std::string("Play ") + app::names::kSoundTriggers[2]);
  EXPECT_EQ(log.at(rt::LogLevel::Info), std::vector<std::string>{app::names::kSoundLogLines[2]});
  EXPECT_EQ(log.count(rt::LogLevel::Warning) + log.count(rt::LogLevel::Error), 0);
}

TEST_F(SoundBoardTest, TheCounterStepsAndTheThresholdOfThirtyOrMore) {
  apptest::buildBoard(maker);
  app::SoundManager& button = apptest::addSoundButton(maker, 0);
  engine.step();
  struct Row {
    std::optional<int> before;  // none: a fresh install
    int showAD, stored;
    bool adStep;
  };
  // The fresh row must come first: the rows share one engine, and the first tap writes the key.
  // Row 29 counts to 30, stores 0 and takes the ad step. Row 35 counts to 36 and does the same, so
  // the test is "30 or more", not equality. Row -3 counts to -2 without being clamped.
  const std::vector<Row> rows = {
      {std::nullopt, 1, 1, false}, {28, 29, 29, false}, {29, 30, 0, true}, {35, 36, 0, true}, {-3, -2, -2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.before ? std::to_string(*r.before) : "fresh");
    // Starting every row at 0 makes an ad step visible as a change to 1, whatever the previous row
    // left behind.
    engine.settings().setInt(ads::AdManager::kPacingKey, 0);
    if (r.before) engine.settings().setInt(app::names::kAdCounterKey, *r.before);
    size_t voices = plays().size();
    tap(button, "SoundButton");
    EXPECT_EQ(button.ShowAD, r.showAD);
    EXPECT_EQ(counter(), r.stored);
    EXPECT_EQ(pacing(), r.adStep ? 1 : 0);  // one step of the pacing: 0 becomes 1
    EXPECT_EQ(plays().size(), voices + 1);   // the clip plays either way
  }
}

TEST_F(SoundBoardTest, OtherSoundCountsWithoutTheThresholdAndTheNextSoundButtonTapResets) {
  apptest::buildBoard(maker);
  app::SoundManager& button = apptest::addSoundButton(maker, 1);
  rt::GameObject& go = maker.make("Other");
  go.addComponent<rt::AudioSource>();
  auto& other = go.addComponent<app::OtherSound>();
  other.Sound = apptest::clip(9, 9);
  engine.step();
  // Drops the calls recorded during start-up, so the emptiness check below concerns the taps
  // alone.
  fake->calls.clear();
  // 35 taps go past 30, which would have reset the counter if this component applied the
  // threshold.
  for (int i = 0; i < 35; ++i) tap(other, "PlaySound");
  EXPECT_EQ(counter(), 35);
  EXPECT_EQ(pacing(), std::nullopt);  // never an ad step
  EXPECT_TRUE(fake->calls.empty());
  ASSERT_EQ(plays().size(), 35u);
  EXPECT_EQ(plays().back().clip, "b9e9.wav");
  EXPECT_EQ(plays().back().pitch, 1.0f);

  tap(button, "SoundButton");
  // The sound button goes on from the shared saved counter: 35 plus 1 is 36, which is over the
  // threshold, so 0 is stored and one ad step is taken.
  EXPECT_EQ(button.ShowAD, 36);
  EXPECT_EQ(counter(), 0);
  EXPECT_EQ(pacing(), 1);

  // The clip comes before the count: without an audio output the tap ends uncounted.
  auto& mute = maker.make("Mute").addComponent<app::OtherSound>();
  mute.Sound = apptest::clip(9, 9);
  engine.step();
  tap(mute, "PlaySound");
  // Still the 0 left by the sound button's reset; a counted tap would have made it 1.
  EXPECT_EQ(counter(), 0);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap PlaySound: missing reference"), 1);
}

TEST_F(SoundBoardTest, TheVoiceEffectPicksTheClipIndexAndThePitch) {
  struct Row {
    int code;
    float pitch;
  };
  // Codes 1 to 4 have a pitch of their own, while 0 and 7 play at normal pitch. Eight clips per
  // button make index 7 valid, so that row tests the pitch fallback without running into a missing
  // clip.
  for (Row r : {Row{0, 1.0f}, {1, 1.5f}, {2, 2.5f}, {3, 0.5f}, {4, 0.25f}, {7, 1.0f}}) {
    SCOPED_TRACE(r.code);
    freshEngine();
    apptest::buildBoard(maker, {.soundCode = r.code});
    app::SoundManager& b1 = apptest::addSoundButton(maker, 1, 8);
    app::SoundManager& b3 = apptest::addSoundButton(maker, 3, 8);
    engine.step();
    EXPECT_EQ(b1.SoundEffect_Code, r.code);
    tap(b1, "SoundButton");
    tap(b3, "SoundButton");
    ASSERT_EQ(plays().size(), 2u);
    EXPECT_EQ(plays()[0].clip, "b1e" + std::to_string(r.code) + ".wav");
    EXPECT_EQ(plays()[1].clip, "b3e" + std::to_string(r.code) + ".wav");
    EXPECT_EQ(plays()[0].pitch, r.pitch);
    EXPECT_EQ(plays()[1].pitch, r.pitch);
  }
}

TEST_F(SoundBoardTest, ThePitchFollowsTheSceneCodeWithinAFrame) {
  apptest::Board board = apptest::buildBoard(maker, {.soundCode = 1});
  app::SoundManager& button = apptest::addSoundButton(maker, 0);
  engine.step();
  auto* speaker = button.getComponent<rt::AudioSource>();
  EXPECT_EQ(speaker->pitch(), 1.5f);
  board.game->Sound_Code_True = 3;
  // 2.0 belongs to no effect code, so the 0.5 found after the step can only have been written by
  // the button.
  speaker->setPitch(2.0f);  // set again every frame, changed or not
  engine.step();
  EXPECT_EQ(speaker->pitch(), 0.5f);
}

TEST_F(SoundBoardTest, TwoQuickTapsPlayOverlappingVoices) {
  apptest::buildBoard(maker);
  app::SoundManager& button = apptest::addSoundButton(maker, 0);
  engine.step();
  tap(button, "SoundButton");
  engine.step();
  tap(button, "SoundButton");
  // The second tap adds a voice and leaves the first one playing; restarting the source would
  // leave a single voice.
  EXPECT_EQ(button.getComponent<rt::AudioSource>()->playingVoices(), 2u);
}

// Both codes miss the clip list, one past its end and one below its start. The clip lookup comes
// after the counter and the ad step, so those two effects remain, while the play, the trigger and
// the log line never happen.
TEST_F(SoundBoardTest, AnEffectCodeWithoutAClipEndsTheTapAfterTheCounterSteps) {
  for (int code : {5, -1}) {
    SCOPED_TRACE(code);
    log.clear();
    freshEngine();
    apptest::Board board = apptest::buildBoard(maker, {.soundCode = code});
    app::SoundManager& button = apptest::addSoundButton(maker, 4);  // five clips: indexes 0 to 4
    button.getComponent<rt::AudioSource>()->setPitch(2.0f);
    engine.step();
    EXPECT_EQ(button.getComponent<rt::AudioSource>()->pitch(), 1.0f);  // any code outside 1 to 4
    engine.settings().setInt(app::names::kAdCounterKey, 29);
    // The counter goes from 29 to 30 and is stored as 0, and the pacing takes its step, before the
    // clip index is found to be out of range.
    tap(button, "SoundButton");
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(pacing(), 1);
    EXPECT_TRUE(plays().empty());
    EXPECT_TRUE(board.animator->triggerHistory().empty());
    EXPECT_EQ(infoLines(), 0);
    EXPECT_EQ(log.count(rt::LogLevel::Error, "index out of range"), 1);
    // The app goes on: the next frame and the next tap run.
    board.game->Sound_Code_True = 0;
    engine.step();
    tap(button, "SoundButton");
    EXPECT_EQ(plays().size(), 1u);
    // Counting resumes from the 0 that the failed tap had stored.
    EXPECT_EQ(counter(), 1);
  }
}

// The codes 5 and -1 lie just outside the valid range of 0 to 4. Unlike an effect code without a
// clip, an unknown button code is passed over silently: both taps count, and no error is logged.
TEST_F(SoundBoardTest, AButtonCodeOutsideTheFiveOnlyCounts) {
  apptest::Board board = apptest::buildBoard(maker);
  app::SoundManager& a = apptest::addSoundButton(maker, 5);
  app::SoundManager& b = apptest::addSoundButton(maker, -1);
  engine.step();
  tap(a, "SoundButton");
  tap(b, "SoundButton");
  EXPECT_EQ(counter(), 2);
  EXPECT_TRUE(plays().empty());
  EXPECT_TRUE(board.animator->triggerHistory().empty());
  EXPECT_EQ(infoLines(), 0);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

// The clip plays before the trigger, and the log line comes after it, so a missing animator leaves
// one play and no info line.
TEST_F(SoundBoardTest, ACharacterWithoutAnAnimatorStopsTheTapAfterTheClip) {
  apptest::buildBoard(maker, {.characterAnimator = false});
  app::SoundManager& button = apptest::addSoundButton(maker, 0);
  engine.step();
  tap(button, "SoundButton");
  EXPECT_EQ(plays().size(), 1u);
  EXPECT_EQ(infoLines(), 0);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "missing reference"), 1);
}

TEST_F(SoundBoardTest, AMissingSystemObjectEndsStartUpAndEveryFrameAndTap) {
  apptest::buildBoard(maker, {.systemObject = false});
  app::SoundManager& button = apptest::addSoundButton(maker, 0);
  engine.step();
  EXPECT_EQ(log.count(rt::LogLevel::Error, std::string("start-up: no scene object named '") +
                                               app::names::kSystemObject + "'"),
            1);
  EXPECT_FALSE(button.GameSystem);
  EXPECT_FALSE(button.AD);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "in frame"), 1);  // the pitch step of the first frame
  // With 29 saved, the tap reaches the ad step, which needs the reference that the failed start-up
  // left empty. A lower count would pass over that step and fail later, at the clip.
  engine.settings().setInt(app::names::kAdCounterKey, 29);
  tap(button, "SoundButton");
  EXPECT_EQ(counter(), 0);  // the counter steps were made; the ad step raised
  EXPECT_TRUE(plays().empty());
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap SoundButton: missing reference"), 1);
}

TEST_F(SoundBoardTest, AFailedStartUpLookupLeavesEveryLaterFieldEmpty) {
  struct Row {
    const char* missing;
    apptest::BoardOptions options;
    bool player;  // the character's lookup comes first
  };
  // Start-up looks for the character first and the system object second, and stops at the first
  // failure. Without the character nothing is filled in; without the system object only Player is
  // set.
  const std::vector<Row> rows = {{"character", {.characterObject = false}, false},
                                 {"system object", {.systemObject = false}, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.missing);
    log.clear();
    freshEngine();
    apptest::buildBoard(maker, r.options);
    app::SoundManager& button = apptest::addSoundButton(maker, 0);
    engine.step();
    EXPECT_EQ(static_cast<bool>(button.Player), r.player);
    EXPECT_FALSE(button.GameSystem);
    EXPECT_FALSE(button.AD);
    // The audio output is taken after the system object's lookup, so it stayed empty as well:
    // a tap below the threshold counts, then ends at the clip.
    tap(button, "SoundButton");
    EXPECT_EQ(counter(), 1);
    EXPECT_TRUE(plays().empty());
    EXPECT_EQ(log.count(rt::LogLevel::Error, "tap SoundButton: missing reference"), 1);
  }
}

TEST_F(SoundBoardTest, ReflectionOffersTheFieldsAndTheTapOperation) {
  const rt::TypeInfo& t = rt::typeOf<app::SoundManager>();
  std::vector<std::string> fields;
  for (const auto& f : t.fields) fields.push_back(f->name);
  // The comparison covers order as well as names, so adding, removing, renaming or moving a
  // reflected field fails here.
  EXPECT_EQ(fields, (std::vector<std::string>{"Button_Code", "SoundEffect_Code", "Sound_A0", "Sound_A1", "Sound_A2",
                                              "Sound_A3", "Sound_A4", "GameSystem", "Player", "AD", "ShowAD"}));
  EXPECT_NE(t.op("SoundButton"), nullptr);
  EXPECT_NE(rt::typeOf<app::OtherSound>().op("PlaySound"), nullptr);
  EXPECT_NE(rt::typeOf<app::OtherSound>().field("Sound"), nullptr);
}

}  // namespace
