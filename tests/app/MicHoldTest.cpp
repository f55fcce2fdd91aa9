// The microphone control of the shipped board held and released through the frame's input step, with a generated
// tone file as the microphone (decoded as --mic-in decodes it): a take lasts while the control is held, however
// the hold ends; a tap, or a hold too short to be a take, records nothing and shows the hint; the keyboard focus
// holds it with Space.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/Register.h"
#include "app/MicButton.h"
#include "app/Register.h"
#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/FileMicrophone.h"
#include "runtime/platform/AudioBackend.h"
#include "runtime/platform/ClipDecoder.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/KeyboardFocus.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIControl.h"
#include "runtime/ui/UIRect.h"
#include "tests/support/ToneFile.h"
#include "transitions/Register.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMicRate = 44100;
constexpr double kFrame = 1.0 / 60;
constexpr const char* kMic = "Mic";

class MicHold : public ::testing::Test {
 public:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("soundboard-michold-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A tone from the first sample to past the longest take, so every frame of a hold captures sound.
    const fs::path file = dir_ / "mic.wav";
    ASSERT_TRUE(programtest::writeSound(file, programtest::sine(440, kMicRate, 12 * kMicRate, 0.2f, 1), kMicRate));

    rt::registerRuntimeTypes();
    transitions::registerTransitionTypes();
    ads::registerAdTypes();
    app::registerAppTypes();
    rt::EngineConfig config;
    config.assetsDir = SOUNDBOARD_ASSETS_DIR;
    config.settingsFile = dir_ / "settings.json";
    config.seed = 7;
    engine_ = std::make_unique<rt::Engine>(config);
    ASSERT_EQ(rt::platform::installHeadlessAudio(*engine_), "");
    std::string error;
    rt::ClipRef clip = rt::platform::decodeClip("mic.wav", file, error);
    ASSERT_TRUE(clip) << error;
    recorder().setMicrophone(std::make_unique<rt::FileMicrophone>(clip));
    recorder().notes().subscribe([this](const rt::RecordingNote& n) {
      if (n.kind == rt::RecordingNote::Kind::Started) ++started_;
      if (n.kind == rt::RecordingNote::Kind::Ended) ended_.push_back(n.take);
    });
    auto scenes = rt::SceneLoader::open(SOUNDBOARD_ASSETS_DIR, error);
    ASSERT_TRUE(scenes) << error;
    engine_->scenes().setSource(std::move(scenes));
    ASSERT_TRUE(engine_->scenes().loadSceneNow(0));
    run(1.8);  // the opening transition has cleared
    ASSERT_EQ(rt::UI::hitTest(*engine_, centre().first, centre().second), &mic()) << "the control is reachable";
  }
  void TearDown() override {
    engine_.reset();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  rt::VoiceRecorder& recorder() { return engine_->audio().recorder(); }
  rt::GameObject& mic() {
    rt::GameObject* g = engine_->find(kMic);
    if (!g) throw std::runtime_error("the board has no microphone control");
    return *g;
  }
  app::MicButton& button() { return mic().requireComponent<app::MicButton>(); }
  std::pair<float, float> centre() {
    const rt::ScreenRect r = mic().getComponent<rt::UIRect>()->screenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  std::string text(const char* object) {
    rt::GameObject* g = engine_->find(object);
    return g && g->getComponent<rt::Text>() ? g->getComponent<rt::Text>()->text() : "<none>";
  }
  void run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) engine_->step(kFrame);
  }
  // A device's press on the control's centre, held for seconds of frames.
  void pressFor(double seconds, int pointer = rt::Input::kMousePointer) {
    auto [x, y] = centre();
    engine_->input().press(x, y, pointer);
    run(seconds);
  }
  // A device's end of the press at (x, y): the release, then the tap of the same end.
  void releaseAt(float x, float y, int pointer = rt::Input::kMousePointer) {
    engine_->input().release(x, y, pointer);
    engine_->input().tap(x, y);
    run(kFrame);
  }
  void releaseOnIt() { releaseAt(centre().first, centre().second); }

  fs::path dir_;
  std::unique_ptr<rt::Engine> engine_;
  int started_ = 0;
  std::vector<rt::TakeSummary> ended_;
};

TEST_F(MicHold, ATakeLastsWhileTheControlIsHeldAndShowsItsLevelAndSeconds) {
  for (double hold : {0.5, 2.0, 4.5}) {
    SCOPED_TRACE(hold);
    started_ = 0;
    ended_.clear();
    pressFor(hold / 2);
    ASSERT_TRUE(recorder().recording());
    EXPECT_TRUE(engine_->find("Meter")->activeSelf()) << "the meter shows while held";
    EXPECT_GT(recorder().level(), 0.1f);
    char counting[32];
    std::snprintf(counting, sizeof counting, "%.1f s", recorder().seconds());
    EXPECT_EQ(text("RecordSeconds"), counting) << "the seconds count while held";
    EXPECT_NEAR(recorder().seconds(), hold / 2, kFrame * 1.5);
    run(hold / 2);
    releaseOnIt();
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(engine_->find("Meter")->activeSelf());
    ASSERT_EQ(started_, 1);
    ASSERT_EQ(ended_.size(), 1u) << "one take, ended by the release";
    EXPECT_NEAR(ended_[0].capturedSeconds, hold, kFrame * 1.5);
    ASSERT_TRUE(recorder().recordingClip());
    EXPECT_NEAR(recorder().recordingClip()->duration(), hold, kFrame * 1.5) << "the tone sounds throughout";
    EXPECT_FALSE(button().hintShown()) << "the release's own tap is no tap of its own";
  }
}

TEST_F(MicHold, AHoldEndsWhereverItIsReleasedOrWhenCancelledAndAtTheLimit) {
  struct Case {
    const char* what;
    double hold;
    void (*end)(MicHold&);
    double captured;
  };
  const Case cases[] = {
      {"released on a sound button", 1.5, [](MicHold& t) { t.releaseAt(270, 700); }, 1.5},
      {"released over nothing", 1.0, [](MicHold& t) { t.releaseAt(5, 300); }, 1.0},
      {"released off the view", 1.0, [](MicHold& t) { t.releaseAt(-40, 2000); }, 1.0},
      {"cancelled by the system", 2.0, [](MicHold& t) {
         t.engine_->input().cancel();
         t.run(kFrame);
       }, 2.0},
      {"held past the limit", 11.0, [](MicHold& t) { t.releaseOnIt(); }, rt::VoiceRecorder::kMaxSeconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    started_ = 0;
    ended_.clear();
    pressFor(c.hold);
    c.end(*this);
    EXPECT_FALSE(recorder().recording());
    ASSERT_EQ(started_, 1);
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_NEAR(ended_[0].capturedSeconds, c.captured, kFrame * 1.5);
    EXPECT_GT(ended_[0].seconds, 0) << "the take so far is kept";
    EXPECT_FALSE(button().hintShown());
    EXPECT_FALSE(button().held());
  }
}

TEST_F(MicHold, ATapOrAHoldTooShortRecordsNothingAndShowsTheHint) {
  pressFor(1.0);
  releaseOnIt();
  ASSERT_EQ(ended_.size(), 1u);
  const rt::ClipRef take = recorder().recordingClip();
  ASSERT_TRUE(take);

  // A tap by itself (a script's tap, the page's accessibility layer): nothing starts.
  auto [x, y] = centre();
  engine_->input().tap(x, y);
  run(kFrame);
  EXPECT_EQ(started_, 1);
  EXPECT_TRUE(button().hintShown());
  EXPECT_EQ(text("VoiceMessage"), app::MicButton::kHoldHint);

  // A device's quick tap: a press and its end a few frames later. The take starts and is dropped.
  pressFor(0.1);
  EXPECT_FALSE(button().hintShown()) << "a press takes the hint away";
  releaseOnIt();
  EXPECT_EQ(started_, 2);
  ASSERT_EQ(ended_.size(), 2u);
  EXPECT_EQ(ended_[1].seconds, 0) << "nothing is kept";
  EXPECT_EQ(recorder().recordingClip(), take) << "the last take stays";
  EXPECT_TRUE(button().hintShown());
  EXPECT_EQ(text("VoiceMessage"), app::MicButton::kHoldHint);

  // Whatever the recorder says next takes the hint's place.
  recorder().setMicrophone(nullptr);
  pressFor(0.5);
  releaseOnIt();
  EXPECT_FALSE(button().hintShown());
  EXPECT_EQ(text("VoiceMessage"), "There is no microphone to record from.");
}

TEST_F(MicHold, TwoFingersOnTheControlRecordUntilTheLastLetsGo) {
  pressFor(0.5, 1);
  pressFor(0.5, 2);
  releaseAt(centre().first, centre().second, 1);
  EXPECT_TRUE(recorder().recording()) << "the second finger still holds it";
  run(0.5);
  releaseAt(centre().first, centre().second, 2);
  EXPECT_FALSE(recorder().recording());
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_NEAR(ended_[0].capturedSeconds, 1.5, kFrame * 2.5);
}

TEST_F(MicHold, SpaceOnTheFocusedControlRecordsWhileItIsHeld) {
  auto& focus = engine_->createObject("Focus").addComponent<rt::KeyboardFocus>();
  for (int i = 0; i < 20 && focus.focused() != &mic(); ++i) focus.move(1);
  ASSERT_EQ(focus.focused(), &mic());
  struct Case {
    const char* key;
    int code;
    double hold;
  };
  for (const Case& c : {Case{"space", rt::KeyCode::Space, 1.5}, Case{"return", rt::KeyCode::Return, 0.8}}) {
    SCOPED_TRACE(c.key);
    ended_.clear();
    engine_->input().pressKey({c.code});
    run(c.hold);
    EXPECT_TRUE(recorder().recording());
    EXPECT_FALSE(button().hintShown()) << "the key's tap comes with its press";
    engine_->input().releaseKey({c.code});
    run(3 * kFrame);
    EXPECT_FALSE(recorder().recording());
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_NEAR(ended_[0].capturedSeconds, c.hold, kFrame * 2.5);
    EXPECT_GT(ended_[0].seconds, 0);
  }
  // A key down for a single frame is a tap: the hint.
  engine_->input().pressKey({rt::KeyCode::Space});
  run(kFrame);
  engine_->input().releaseKey({rt::KeyCode::Space});
  run(3 * kFrame);
  EXPECT_TRUE(button().hintShown());
}

}  // namespace
