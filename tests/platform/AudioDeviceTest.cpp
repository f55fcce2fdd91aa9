// The default output device of a windowed run. Each suite runs under its own
// driver list (see tests/CMakeLists.txt): none that works, or the library's
// silent "null" output.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/audio/SilentAudioDevice.h"
#include "runtime/platform/AudioBackend.h"
#include "runtime/platform/OpenAlDevice.h"
#include "tests/platform/ToneAnalysis.h"

namespace {

rt::EngineConfig config() { return {.assetsDir = {}, .settingsFile = {}, .seed = 1}; }

TEST(NoOutputDevice, OneWarningAndTheRunGoesOnSilently) {
  rt::Engine engine(config());
  const std::string warning = rt::platform::installDefaultAudio(engine);
  EXPECT_NE(warning.find("no sound output device"), std::string::npos) << warning;
  EXPECT_EQ(warning.find('\n'), std::string::npos);
  ASSERT_NE(dynamic_cast<rt::SilentAudioDevice*>(engine.audio().deviceOrNull()), nullptr);

  rt::LogCapture log;
  auto& speaker = engine.createObject("Speaker").addComponent<rt::AudioSource>();
  speaker.playOneShot(tone::constant("clips/dc.wav", 4800, 0.5f));
  EXPECT_EQ(speaker.playingVoices(), 1u);
  engine.run(10);
  EXPECT_EQ(speaker.playingVoices(), 0u);
  EXPECT_EQ(engine.audio().plays().size(), 1u);  // still recorded, for the trace
  EXPECT_TRUE(log.lines().empty());
}

TEST(NullOutputDevice, VoicesPlayOnTheDeviceAndTheCaptureHearsThem) {
  std::random_device rd;
  const auto file = std::filesystem::temp_directory_path() / ("device-capture-" + std::to_string(rd()) + ".wav");
  {
    rt::Engine engine(config());
    ASSERT_EQ(rt::platform::installDefaultAudio(engine), "");
    auto* device = dynamic_cast<rt::platform::OpenAlDevice*>(engine.audio().deviceOrNull());
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->isLoopback());
    EXPECT_FALSE(device->renders());
    std::string error;
    ASSERT_TRUE(engine.audio().captureTo(file, error)) << error;
    EXPECT_TRUE(device->renders());

    auto& speaker = engine.createObject("Speaker").addComponent<rt::AudioSource>();
    speaker.setPitch(1.5f);
    speaker.playOneShot(tone::sine("clips/tone.wav", 1000, 44100, 1.0));
    EXPECT_EQ(speaker.playingVoices(), 1u);
    engine.run(30);  // half a second of app time, unpaced
  }
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  std::vector<float> stereo(static_cast<size_t>(info.frames) * 2);
  sf_readf_float(sf, stereo.data(), info.frames);
  sf_close(sf);
  std::filesystem::remove(file);
  EXPECT_EQ(info.frames, info.samplerate / 2);
  const auto x = tone::channel(stereo, 0, static_cast<size_t>(info.frames));
  EXPECT_NEAR(tone::frequency(x, info.samplerate), 1500, 15);
}

// Threads of this process; the library mixes a default device on a thread of its own.
size_t threadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Left without a voice, the default device's mixing thread stops; the next voice wakes it, plays and ends with its
// clip (a device left paused would hold it playing).
TEST(NullOutputDevice, TheMixingRestsWhileNothingPlaysAndWakesForTheNextVoice) {
  rt::Engine engine(config());
  ASSERT_EQ(rt::platform::installDefaultAudio(engine), "");
  auto* device = dynamic_cast<rt::platform::OpenAlDevice*>(engine.audio().deviceOrNull());
  ASSERT_NE(device, nullptr);
  const size_t mixing = threadCount();
  engine.run(static_cast<int>(rt::AudioSystem::kIdleAfter * 60) + 1);  // the quiet steps, unpaced
  ASSERT_TRUE(engine.audio().deviceIdle());
  EXPECT_TRUE(device->paused());
  EXPECT_EQ(threadCount(), mixing - 1) << "the mixing thread has stopped";

  auto& speaker = engine.createObject("Speaker").addComponent<rt::AudioSource>();
  speaker.playOneShot(tone::constant("clips/dc.wav", 4800, 0.5f));  // a tenth of a second
  EXPECT_FALSE(device->paused());
  EXPECT_EQ(threadCount(), mixing);
  EXPECT_EQ(speaker.playingVoices(), 1u);
  // The voice plays at the device's own pace; a few seconds are ample.
  for (int i = 0; i < 300 && speaker.playingVoices() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine.step();
  }
  EXPECT_EQ(speaker.playingVoices(), 0u) << "the voice ended: the device mixed it";
}

}  // namespace
