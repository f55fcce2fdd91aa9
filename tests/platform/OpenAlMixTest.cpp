// Mixing through OpenAL Soft's loopback device, as a headless run does.
#include <gtest/gtest.h>

#include <AL/alc.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"
#include "runtime/platform/AudioBackend.h"
#include "runtime/platform/OpenAlDevice.h"
#include "tests/platform/ToneAnalysis.h"

namespace {

constexpr int kRate = 48000;         // the loopback device's rate
constexpr int kFramesPerStep = 800;  // output frames of one 1/60 s frame at kRate

class OpenAlMixTest : public ::testing::Test {
 protected:
  OpenAlMixTest() {
    std::string warning = rt::platform::installHeadlessAudio(*engine, kRate);
    EXPECT_EQ(warning, "");
    audio().setKeptFrames(kRate * 30);
  }
  rt::AudioSystem& audio() { return engine->audio(); }
  // Left channel of output frame k.
  float left(size_t k) { return audio().mixed().at(2 * k); }
  // Runs frames and returns the left channel of what they mixed.
  std::vector<double> record(int frames) {
    const size_t from = audio().mixed().size() / 2;
    engine->run(frames);
    return tone::channel(audio().mixed(), from, static_cast<size_t>(frames) * kFramesPerStep);
  }

  std::optional<rt::Engine> engine{rt::EngineConfig{.assetsDir = {}, .settingsFile = {}, .seed = 1}};
  rt::GameObject& speakerObject = engine->createObject("Speaker");
  rt::AudioSource& speaker = speakerObject.addComponent<rt::AudioSource>();
};

TEST(OpenAlResampler, TheBestBandLimitedSincIsPicked) {
  struct Case {
    std::vector<std::string> names;
    int best;
  };
  const Case cases[] = {
      {{"Nearest", "Linear", "Cubic", "11th order Sinc", "23rd order Sinc"}, 4},
      {{"Nearest", "Linear", "Cubic", "11th order Sinc (fast)", "11th order Sinc", "23rd order Sinc (fast)",
        "23rd order Sinc"},
       6},
      {{"Nearest", "Linear", "23rd order Sinc", "23rd order Sinc (fast)", "11th order Sinc"}, 2},
      {{"Nearest", "Linear", "Cubic"}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::platform::OpenAlDevice::pickResampler(c.names), c.best) << c.names.back();
}

TEST_F(OpenAlMixTest, VoicesUseTheInstalledLibrarysBestSinc) {
  auto* device = dynamic_cast<rt::platform::OpenAlDevice*>(audio().deviceOrNull());
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->isLoopback());
  EXPECT_NE(device->resamplerName().find("Sinc"), std::string::npos) << device->resamplerName();
  EXPECT_EQ(device->sampleRate(), kRate);
}

TEST_F(OpenAlMixTest, ATestToneKeepsItsPitchAndStaysClean) {
  // High tones are hard on a resampler: a linear one leaves images at -25 dB (8 kHz at 0.25) or -30 dB (6 kHz at
  // 2.5, near the top of what the output holds); a band-limited sinc one stays below -60 dB.
  struct Case {
    float pitch;
    double toneHz;
  };
  const Case cases[] = {{1.5f, 1000}, {1.5f, 8000}, {0.25f, 8000}, {2.5f, 6000}, {2.5f, 1000}, {0.5f, 3000}, {1.0f, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", tone " << c.toneHz << " Hz");
    speaker.setPitch(c.pitch);
    speaker.playOneShot(tone::sine("clips/tone.wav", c.toneHz, 44100, 4.0));
    std::vector<double> x = record(30);
    x.erase(x.begin(), x.begin() + kFramesPerStep);  // measure the settled tone
    const double expected = c.toneHz * c.pitch;
    EXPECT_NEAR(tone::frequency(x, kRate), expected, expected * 0.01);
    EXPECT_NEAR(tone::frequency(x, kRate), expected, expected * 0.001);  // far inside the bar
    EXPECT_LT(10 * std::log10(tone::residualShare(x, tone::frequency(x, kRate), kRate)), -60.0);
    EXPECT_NEAR(tone::levelDb(x, 0.5), 0.0, 1.0);  // a mono clip plays at full level on each side
    speakerObject.setActive(false);
    speakerObject.setActive(true);
  }
}

TEST_F(OpenAlMixTest, ATonePushedAboveTheOutputsLimitIsFilteredNotFoldedBack) {
  // 12 kHz at pitch 2.5 is 30 kHz, above the 24 kHz an output at 48 kHz can hold; a linear resampler folds it
  // back to 18 kHz at almost full level.
  speaker.setPitch(2.5f);
  speaker.playOneShot(tone::sine("clips/high.wav", 12000, 44100, 4.0));
  std::vector<double> x = record(30);
  x.erase(x.begin(), x.begin() + kFramesPerStep);
  EXPECT_LT(tone::levelDb(x, 0.5), -60.0);
}

TEST_F(OpenAlMixTest, TwoQuickOneShotsOverlap) {
  // 4800 frames of 0.25: each voice lasts six frames of the engine.
  auto clip = tone::constant("clips/dc.wav", 4800, 0.25f);
  speaker.playOneShot(clip);
  engine->step();
  speaker.playOneShot(clip);
  EXPECT_EQ(speaker.playingVoices(), 2u);
  engine->run(10);

  ASSERT_EQ(audio().plays().size(), 2u);
  EXPECT_EQ(audio().plays()[0].frame + 1, audio().plays()[1].frame);
  // First voice alone, both together, second alone, silence.
  EXPECT_NEAR(left(0), 0.25f, 1e-6);
  EXPECT_NEAR(left(kFramesPerStep), 0.5f, 1e-6);
  EXPECT_NEAR(left(4799), 0.5f, 1e-6);
  EXPECT_NEAR(left(4800), 0.25f, 1e-6);
  EXPECT_NEAR(left(4800 + kFramesPerStep - 1), 0.25f, 1e-6);
  EXPECT_NEAR(left(4800 + kFramesPerStep), 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(audio().mixed().at(2 * 10 + 1), left(10));  // the right side carries the mono clip too
  EXPECT_EQ(speaker.playingVoices(), 0u);
}

TEST_F(OpenAlMixTest, APitchChangeReachesAVoiceAlreadyPlaying) {
  speaker.playOneShot(tone::sine("clips/tone.wav", 1000, kRate, 4.0));
  std::vector<double> before = record(20);
  speaker.setPitch(2.0f);
  std::vector<double> after = record(20);
  EXPECT_NEAR(tone::frequency(before, kRate), 1000, 10);
  EXPECT_NEAR(tone::frequency(after, kRate), 2000, 20);
  ASSERT_EQ(audio().plays().size(), 1u);  // the same voice, not a new one
}

TEST_F(OpenAlMixTest, VolumeAndItsScaleSetTheLevelOfPlayingVoices) {
  speaker.setVolume(0.5f);
  speaker.playOneShot(tone::constant("clips/dc.wav", kRate, 0.5f), 0.5f);
  engine->step();
  EXPECT_NEAR(left(kFramesPerStep - 1), 0.125f, 1e-6);
  speaker.setVolume(1.0f);
  engine->step();  // the library glides to a new gain over the next mix, one frame here, so it does not click
  EXPECT_NEAR(left(kFramesPerStep), 0.125f, 1e-3);
  EXPECT_NEAR(left(2 * kFramesPerStep - 1), 0.25f, 1e-3);
  engine->step();
  EXPECT_NEAR(left(2 * kFramesPerStep), 0.25f, 1e-6);
}

TEST_F(OpenAlMixTest, ADestroyedOrDisabledOutputStopsItsVoices) {
  auto& other = engine->createObject("Other").addComponent<rt::AudioSource>();
  auto& third = engine->createObject("Third").addComponent<rt::AudioSource>();
  auto clip = tone::constant("clips/long.wav", kRate, 0.25f);
  speaker.playOneShot(clip);
  other.playOneShot(clip);
  third.playOneShot(clip);
  engine->step();
  EXPECT_NEAR(left(kFramesPerStep - 1), 0.75f, 1e-6);
  speakerObject.setActive(false);
  engine->destroy(other.gameObject());
  third.setEnabled(false);
  engine->step();
  const std::vector<double> x = tone::channel(audio().mixed(), kFramesPerStep, kFramesPerStep);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], 0.0) << "frame " << i << " after the outputs stopped";
}

TEST_F(OpenAlMixTest, ATapsClipStartsWithinTheFrameOfTheTap) {
  engine->run(3);
  engine->taps().subscribe([&](float, float) { speaker.playOneShot(tone::constant("clips/tap.wav", kRate, 0.5f)); });
  engine->input().tap(10, 10);
  const uint64_t frameStart = audio().outputFrames();
  engine->step();
  ASSERT_EQ(audio().plays().size(), 1u);
  EXPECT_EQ(audio().plays()[0].frame, engine->frameCount());
  size_t first = audio().mixed().size() / 2;
  for (size_t k = 0; k < audio().mixed().size() / 2; ++k)
    if (left(k) != 0.0f) {
      first = k;
      break;
    }
  ASSERT_LT(first, audio().mixed().size() / 2) << "no sound at all";
  EXPECT_GE(audio().firstKeptFrame() + first, frameStart);
  EXPECT_LT(audio().firstKeptFrame() + first, frameStart + kFramesPerStep);
}

// The library's context holds several MB of voice state from its creation: a run that plays nothing never makes
// it, and the first voice, which makes it, is still heard from the frame it starts in.
TEST_F(OpenAlMixTest, TheMixerIsMadeAtTheFirstVoiceAndIsSilentUntilThen) {
  engine->run(3);
  EXPECT_EQ(alcGetCurrentContext(), nullptr) << "a context before any voice";
  ASSERT_EQ(audio().mixed().size(), 2u * 3 * kFramesPerStep);
  for (float s : audio().mixed()) ASSERT_EQ(s, 0.0f);
  speaker.playOneShot(tone::constant("clips/first.wav", kRate, 0.5f));
  EXPECT_NE(alcGetCurrentContext(), nullptr);
  const std::vector<double> x = record(1);
  EXPECT_NEAR(x.back(), 0.5, 0.02) << "the first voice is heard in the frame it starts in";
}

TEST_F(OpenAlMixTest, TheCaptureReadsBackWithTheSameSamples) {
  std::random_device rd;
  const auto file = std::filesystem::temp_directory_path() / ("capture-test-" + std::to_string(rd()) + ".wav");
  std::string error;
  engine->run(2);  // frames before the capture are not in it
  ASSERT_TRUE(audio().captureTo(file, error)) << error;
  const size_t from = audio().mixed().size();
  speaker.setPitch(1.5f);
  speaker.playOneShot(tone::sine("clips/tone.wav", 1000, 44100, 0.2));
  engine->run(20);
  const std::vector<float> expected(audio().mixed().begin() + static_cast<std::ptrdiff_t>(from), audio().mixed().end());
  engine.reset();  // the capture is finished at engine shutdown

  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, kRate);
  EXPECT_EQ((info.format & SF_FORMAT_TYPEMASK), SF_FORMAT_WAV);
  std::vector<float> got(expected.size() + 2);
  const sf_count_t n = sf_readf_float(sf, got.data(), static_cast<sf_count_t>(got.size() / 2));
  sf_close(sf);
  std::filesystem::remove(file);
  ASSERT_EQ(static_cast<size_t>(n), expected.size() / 2);
  got.resize(expected.size());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(expected.size(), 2u * 20 * kFramesPerStep);
}

TEST_F(OpenAlMixTest, ACaptureThatCannotBeWrittenIsRefusedWithItsPath) {
  std::string error;
  EXPECT_FALSE(audio().captureTo("/nonexistent-folder/out.wav", error));
  EXPECT_NE(error.find("/nonexistent-folder/out.wav"), std::string::npos) << error;
  EXPECT_FALSE(audio().capturing());
}

}  // namespace
