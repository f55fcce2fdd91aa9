// The runtime's audio without a sound backend: voices, their lifetimes, the
// record of plays and the hand-over of mixed frames. Mixing itself is tested
// with the backend (tests/platform).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/audio/SilentAudioDevice.h"

namespace {

constexpr int kRate = 48000;         // the silent device's default rate
constexpr int kFramesPerStep = 800;  // output frames of one 1/60 s frame at kRate

// A clip of n frames of silence at kRate.
rt::ClipRef memClip(const std::string& name, size_t n) {
  return std::make_shared<rt::AudioClip>(name, std::vector<float>(n, 0.0f), 1, kRate);
}

class AudioTest : public ::testing::Test {
 protected:
  rt::Engine engine{{.assetsDir = {}, .settingsFile = {}, .seed = 1}};
  rt::AudioSystem& audio = engine.audio();
  rt::GameObject& speakerObject = engine.createObject("Speaker");
  rt::AudioSource& speaker = speakerObject.addComponent<rt::AudioSource>();
  rt::AudioDevice& device = audio.device();  // made now, so its output starts with the engine
};

TEST_F(AudioTest, TwoQuickOneShotsOverlapAndEachEndsWithItsClip) {
  auto clip = memClip("clips/dc.wav", 6 * kFramesPerStep);  // six frames long
  speaker.playOneShot(clip);
  engine.step();
  speaker.playOneShot(clip);
  EXPECT_EQ(speaker.playingVoices(), 2u);
  engine.run(5);  // the first voice has played its six frames
  EXPECT_EQ(speaker.playingVoices(), 1u);
  engine.step();
  EXPECT_EQ(speaker.playingVoices(), 0u);

  ASSERT_EQ(audio.plays().size(), 2u);
  EXPECT_EQ(audio.plays()[0].frame, 0u);  // played before the first frame
  EXPECT_EQ(audio.plays()[1].frame, 1u);
  EXPECT_EQ(audio.plays()[1].clip, "clips/dc.wav");
  EXPECT_EQ(audio.plays()[1].object, "Speaker");
}

TEST_F(AudioTest, EachVoicePlaysAtItsOutputsPitchAndVolume) {
  auto& other = engine.createObject("Other").addComponent<rt::AudioSource>();
  speaker.setPitch(2.0f);
  other.setPitch(0.5f);
  other.setVolume(0.5f);
  speaker.playOneShot(memClip("clips/fast.wav", 4800));
  other.playOneShot(memClip("clips/slow.wav", 4800), 0.5f);

  ASSERT_EQ(audio.plays().size(), 2u);
  EXPECT_FLOAT_EQ(audio.plays()[0].pitch, 2.0f);
  EXPECT_FLOAT_EQ(audio.plays()[0].volume, 1.0f);
  EXPECT_FLOAT_EQ(audio.plays()[1].pitch, 0.5f);
  EXPECT_FLOAT_EQ(audio.plays()[1].volume, 0.25f);  // the output's volume times the voice's scale
  // Pitch 2 lasts half as long (3 frames), pitch 0.5 twice as long (12 frames).
  engine.run(2);
  EXPECT_EQ(speaker.playingVoices(), 1u);
  engine.step();
  EXPECT_EQ(speaker.playingVoices(), 0u);
  engine.run(8);
  EXPECT_EQ(other.playingVoices(), 1u);
  engine.step();
  EXPECT_EQ(other.playingVoices(), 0u);
}

TEST_F(AudioTest, APitchChangeReachesAVoiceAlreadyPlaying) {
  speaker.playOneShot(memClip("clips/six.wav", 6 * kFramesPerStep));
  engine.step();  // 800 of 4800 frames at pitch 1
  speaker.setPitch(2.0f);
  engine.run(2);  // 1600 a frame from now on: 4000
  EXPECT_EQ(speaker.playingVoices(), 1u);
  engine.step();  // 5600: past the end, three frames before pitch 1 would have got there
  EXPECT_EQ(speaker.playingVoices(), 0u);
  EXPECT_FLOAT_EQ(audio.plays().at(0).pitch, 1.0f);  // the record keeps the pitch it started at
}

TEST_F(AudioTest, ANullClipRaisesTheRuntimesErrorAndAnEmptyClipIsRecordedOnly) {
  EXPECT_THROW(speaker.playOneShot(nullptr), rt::RuntimeError);
  EXPECT_TRUE(audio.plays().empty());
  speaker.playOneShot(std::make_shared<rt::AudioClip>("clips/none.wav"));
  EXPECT_EQ(audio.plays().size(), 1u);
  EXPECT_EQ(speaker.playingVoices(), 0u);
}

TEST_F(AudioTest, VoicesEndWithTheirOutput) {
  auto clip = memClip("clips/long.wav", kRate);
  auto& other = engine.createObject("Other").addComponent<rt::AudioSource>();
  auto& third = engine.createObject("Third").addComponent<rt::AudioSource>();
  speaker.playOneShot(clip);
  other.playOneShot(clip);
  third.playOneShot(clip);
  engine.step();
  speakerObject.setActive(false);
  engine.destroy(other.gameObject());
  third.setEnabled(false);
  EXPECT_EQ(audio.voiceCount(), 0u);
  speakerObject.setActive(true);
  third.setEnabled(true);
  engine.step();
  EXPECT_EQ(audio.voiceCount(), 0u);  // coming back does not bring its voices back
}

TEST_F(AudioTest, TheOldestVoiceGivesWayBeyondTheLimit) {
  auto& other = engine.createObject("Other").addComponent<rt::AudioSource>();
  other.playOneShot(memClip("clips/first.wav", kRate));
  for (size_t i = 1; i < rt::AudioSystem::kMaxVoices; ++i) speaker.playOneShot(memClip("clips/more.wav", kRate));
  EXPECT_EQ(audio.voiceCount(), rt::AudioSystem::kMaxVoices);
  speaker.playOneShot(memClip("clips/one-more.wav", kRate));
  EXPECT_EQ(audio.voiceCount(), rt::AudioSystem::kMaxVoices);
  EXPECT_EQ(other.playingVoices(), 0u);
  EXPECT_EQ(audio.plays().size(), rt::AudioSystem::kMaxVoices + 1);
}

TEST_F(AudioTest, EveryStartedVoiceIsAnnouncedWithItsObject) {
  std::vector<rt::PlayedVoice> heard;
  audio.voiceStarted().subscribe([&](const rt::PlayedVoice& v) {
    heard.push_back(v);
    // A subscriber that plays again must not disturb the record it was handed.
    if (heard.size() == 1) speaker.playOneShot(memClip("clips/echo.wav", 100));
  });
  speaker.setPitch(1.5f);
  engine.step();
  speaker.playOneShot(memClip("clips/tap.wav", 100), 0.5f);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].object, "Speaker");
  EXPECT_EQ(heard[0].clip, "clips/tap.wav");
  EXPECT_FLOAT_EQ(heard[0].pitch, 1.5f);
  EXPECT_FLOAT_EQ(heard[0].volume, 0.5f);
  EXPECT_EQ(heard[0].frame, 1u);
  EXPECT_EQ(heard[1].clip, "clips/echo.wav");
  ASSERT_EQ(audio.plays().size(), 2u);
  EXPECT_EQ(audio.plays()[0].clip, "clips/tap.wav");
}

TEST_F(AudioTest, OutputFollowsUnscaledTimeAndPitchIsClamped) {
  engine.setTimeScale(0);
  engine.run(3);
  EXPECT_EQ(audio.outputFrames(), 3u * kFramesPerStep);
  EXPECT_TRUE(audio.mixed().empty());  // the silent device renders nothing
  speaker.setPitch(7.0f);
  EXPECT_FLOAT_EQ(speaker.pitch(), rt::AudioSource::kMaxPitch);
  speaker.setPitch(std::nanf(""));
  EXPECT_FLOAT_EQ(speaker.pitch(), 0.0f);
  speaker.setVolume(-1.0f);
  EXPECT_FLOAT_EQ(speaker.volume(), 0.0f);
}

// A device that renders each voice as a constant of its gain, and counts what it is asked to do.
struct FakeDevice : rt::AudioDevice {
  int rate = 8000;
  size_t frames = 0;
  std::vector<float> gains;  // by voice index; negative: ended
  int sampleRate() const override { return rate; }
  rt::VoiceId start(const rt::ClipRef&, float, float gain) override {
    gains.push_back(gain);
    return {static_cast<uint32_t>(gains.size() - 1), 1};
  }
  void set(rt::VoiceId v, float, float gain) override {
    if (gains[v.index] >= 0) gains[v.index] = gain;
  }
  void stop(rt::VoiceId v) override { gains[v.index] = -1; }
  bool playing(rt::VoiceId v) const override { return gains[v.index] >= 0; }
  bool renders() const override { return true; }
  void advance(float* out, size_t n) override {
    float sum = 0;
    for (float g : gains) sum += g >= 0 ? g : 0;
    for (size_t i = 0; i < n * kChannels; ++i) out[i] = sum;
    frames += n;
  }
};

// Keeps what it is given.
struct MemorySink : rt::AudioSink {
  std::vector<float>* samples;
  bool* finished;
  void write(const float* s, size_t n) override { samples->insert(samples->end(), s, s + n * rt::AudioDevice::kChannels); }
  bool finish(std::string&) override { return *finished = true; }
};

TEST_F(AudioTest, AnotherDeviceReplacesTheSilentOneAndItsMixIsKeptAndCaptured) {
  auto owned = std::make_unique<FakeDevice>();
  FakeDevice* fake = owned.get();
  audio.setDevice(std::move(owned));
  std::vector<float> captured;
  bool finished = false;
  auto sink = std::make_unique<MemorySink>();
  sink->samples = &captured;
  sink->finished = &finished;
  audio.setCapture(std::move(sink));
  audio.setKeptFrames(300);

  speaker.setVolume(0.5f);
  speaker.playOneShot(memClip("clips/x.wav", 100));
  engine.step();
  speaker.setVolume(0.25f);  // reaches the voice before the next frame is mixed
  engine.run(5);
  EXPECT_EQ(fake->frames, 800u);  // 0.1 s at 8 kHz
  ASSERT_EQ(captured.size(), 2u * 800);
  EXPECT_FLOAT_EQ(captured.front(), 0.5f);
  EXPECT_FLOAT_EQ(captured.back(), 0.25f);
  // The memory keeps the latest frames only, ending at the output's end.
  EXPECT_LE(audio.mixed().size(), 2u * 451);
  EXPECT_EQ(audio.firstKeptFrame() + audio.mixed().size() / 2, audio.outputFrames());
  EXPECT_FLOAT_EQ(audio.mixed().back(), 0.25f);

  speakerObject.setActive(false);
  EXPECT_LT(fake->gains[0], 0.0f);  // its voice was stopped on the device
  audio.setDevice(nullptr);
  EXPECT_TRUE(finished);  // a capture ends with its device
  EXPECT_FALSE(audio.capturing());
}

// A run that nobody reads the mix of (the app, headless or windowed) keeps none of it: it is captured as it comes,
// and the memory stays flat however long the run.
TEST_F(AudioTest, TheMixIsNotKeptUnlessAsked) {
  audio.setDevice(std::make_unique<FakeDevice>());
  std::vector<float> captured;
  bool finished = false;
  auto sink = std::make_unique<MemorySink>();
  sink->samples = &captured;
  sink->finished = &finished;
  audio.setCapture(std::move(sink));
  speaker.playOneShot(memClip("clips/x.wav", 100));
  engine.run(30);
  EXPECT_EQ(captured.size(), 2u * 30 * 8000 / 60);
  EXPECT_TRUE(audio.mixed().empty());
  EXPECT_EQ(audio.firstKeptFrame(), audio.outputFrames());
  audio.setDevice(nullptr);
}

TEST_F(AudioTest, ADeviceThatFailsIsReportedOnceAndTheRunGoesOn) {
  struct LosingDevice : FakeDevice {
    int warnings = 1;
    std::string takeWarning() override { return warnings-- > 0 ? "the sound output device was lost" : ""; }
  };
  audio.setDevice(std::make_unique<LosingDevice>());
  rt::LogCapture log;
  engine.run(5);
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "the sound output device was lost"), 1);
  EXPECT_EQ(log.lines().size(), 1u);
  speaker.playOneShot(memClip("clips/after.wav", 100));
  EXPECT_EQ(audio.plays().size(), 1u);
}

// The device rests once no voice has played for ten seconds, and is woken inside the call that starts the next voice,
// before that voice starts, so the voice's frame mixes it; a voice that lasts keeps it awake, and a new device
// starts awake.
TEST_F(AudioTest, TheDeviceRestsAfterTenSecondsWithoutAVoiceAndWakesBeforeTheNext) {
  // Its voices end with their clips, as played at pitch 1.
  struct RestingDevice : FakeDevice {
    std::vector<std::string>* log;
    std::vector<size_t> ends;  // by voice index, in output frames
    rt::VoiceId start(const rt::ClipRef& clip, float pitch, float gain) override {
      log->push_back("start");
      ends.push_back(frames + static_cast<size_t>(clip->frames()) * static_cast<size_t>(rate) /
                                  static_cast<size_t>(clip->sampleRate()));
      return FakeDevice::start(clip, pitch, gain);
    }
    bool playing(rt::VoiceId v) const override { return FakeDevice::playing(v) && frames < ends[v.index]; }
    void setIdle(bool idle) override { log->push_back(idle ? "rest" : "wake"); }
  };
  std::vector<std::string> log;
  auto resting = std::make_unique<RestingDevice>();
  resting->log = &log;
  audio.setDevice(std::move(resting));
  speaker.playOneShot(memClip("clips/short.wav", 100));  // ends within its frame
  engine.run(600);  // the voice's frame, then 599 quiet ones
  EXPECT_EQ(log, (std::vector<std::string>{"start"}));
  EXPECT_FALSE(audio.deviceIdle());
  engine.step();
  EXPECT_EQ(log, (std::vector<std::string>{"start", "rest"}));
  EXPECT_TRUE(audio.deviceIdle());
  engine.run(120);
  EXPECT_EQ(log.size(), 2u) << "it rests once";
  static_assert(rt::AudioSystem::kIdleAfter == 10.0);

  speaker.playOneShot(memClip("clips/long.wav", kRate * 12));  // twelve seconds
  EXPECT_EQ(log, (std::vector<std::string>{"start", "rest", "wake", "start"}));
  EXPECT_FALSE(audio.deviceIdle());
  engine.run(690);
  EXPECT_EQ(log.size(), 4u) << "a voice that plays keeps the device awake";
  speakerObject.setActive(false);  // ends the voice
  engine.run(599);
  EXPECT_EQ(log.size(), 4u);
  engine.run(2);
  EXPECT_EQ(log.back(), "rest");

  audio.setDevice(std::make_unique<FakeDevice>());
  EXPECT_FALSE(audio.deviceIdle()) << "a new device starts awake";
}

TEST_F(AudioTest, ACaptureNeedsABackendAndADeviceThatRenders) {
  std::string error;
  EXPECT_FALSE(audio.captureTo("out.wav", error));
  EXPECT_NE(error.find("no sound backend"), std::string::npos) << error;
  audio.setCaptureOpener([](const std::filesystem::path&, int, std::string&) -> std::unique_ptr<rt::AudioSink> {
    ADD_FAILURE() << "nothing may be opened for a device that renders nothing";
    return nullptr;
  });
  error.clear();
  EXPECT_FALSE(audio.captureTo("out.wav", error));
  EXPECT_NE(error.find("mixes no samples"), std::string::npos) << error;
  EXPECT_FALSE(audio.capturing());
}

}  // namespace
