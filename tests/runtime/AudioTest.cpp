/*
 * Checks sound from file to mixed output: libsndfile writes real files that the engine's asset
 * cache must decode or refuse, while clips made in memory are played by sources and mixed into a
 * headless device. The fixture supplies the engine, one source and that device. A play call only
 * queues a voice; stepping the engine mixes it, so a test must step far enough before it reads the
 * output. One step yields 800 stereo frames, which lets the tests name the exact frame where a
 * voice starts, changes or ends.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/Assets.h"
#include "runtime/AudioClip.h"
#include "runtime/AudioDevice.h"
#include "runtime/AudioSource.h"
#include "runtime/Engine.h"
#include "tests/runtime/SceneTestSupport.h"

namespace {

constexpr int kRate = 48000;         // the headless device's default rate
constexpr int kFramesPerStep = 800;  // output frames of one 1/60 s frame at kRate

// Writes interleaved samples with libsndfile; false when this build of libsndfile cannot write the format.
bool writeSound(const std::filesystem::path& file, int format, int channels, int rate, const std::vector<float>& samples) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  // The check looks at the channel count and rate as well as the format, so all three must be
  // filled in first.
  if (!sf_format_check(&info)) return false;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) return false;
  // The count is in frames, not samples: 4410 interleaved stereo samples are 2205 frames.
  sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(sf);
  return true;
}

std::vector<float> constant(size_t n, float v) { return std::vector<float>(n, v); }

// Sample i holds i/n, so a mixed value tells which clip position was read.
std::vector<float> ramp(size_t n) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<float>(i) / static_cast<float>(n);
  return s;
}

// A clip made in memory at the device's rate.
rt::ClipRef memClip(const std::string& name, std::vector<float> mono) {
  // Being at the device's rate, the clip advances one sample per output frame at pitch 1, with no
  // rate conversion to blur the expected values.
  return std::make_shared<rt::AudioClip>(name, std::move(mono), 1, kRate);
}

// Left channel of mixed output frame k.
float left(const rt::HeadlessAudioDevice& d, size_t k) { return d.mixed().at(2 * k); }

class AudioTest : public ::testing::Test {
 protected:
  // Declaration order matters: the engine's configuration reads the folder's path, the speaker
  // needs the engine, and the device is looked up once the engine exists. Destruction runs in
  // reverse, so the folder outlasts the engine.
  scenetest::AssetsFolder assets;
  rt::Engine engine{{.assetsDir = assets.root(), .settingsFile = {}, .seed = 1}};
  rt::GameObject& speakerObject = engine.createObject("Speaker");
  rt::AudioSource& speaker = speakerObject.addComponent<rt::AudioSource>();
  rt::HeadlessAudioDevice& device = *rt::Audio::headless();
};

TEST_F(AudioTest, DecodesWavOggAndFlacThroughTheAssetCache) {
  struct Case {
    const char* file;
    int format;
    int channels;
    int rate;
    bool lossy;
  };
  const Case cases[] = {
      {"clips/a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, false},
      {"clips/b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 22050, false},
      {"clips/c.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const int frames = c.rate / 10;  // 0.1 s
    std::vector<float> samples(static_cast<size_t>(frames * c.channels));
    // The second channel is the first one inverted, so swapped or merged channels would fail the
    // lossless comparison.
    for (int i = 0; i < frames; ++i)
      for (int ch = 0; ch < c.channels; ++ch)
        samples[static_cast<size_t>(i * c.channels + ch)] =
            0.5f * std::sin(2 * 3.14159265f * 440.0f * static_cast<float>(i) / static_cast<float>(c.rate)) * (ch ? -1.0f : 1.0f);
    ASSERT_TRUE(writeSound(assets.root() / c.file, c.format, c.channels, c.rate, samples)) << "libsndfile cannot write it";

    std::string error;
    rt::ClipRef clip = engine.assets().clip(c.file, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->path(), c.file);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_NEAR(clip->duration(), 0.1, c.lossy ? 0.01 : 1e-9);
    // Lossless formats give the samples back within 16-bit quantisation; the lossy one stays close in loudness.
    if (!c.lossy) {
      // Asserted rather than expected, because the loop below indexes both vectors with one bound.
      ASSERT_EQ(clip->samples().size(), samples.size());
      for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(clip->samples()[i], samples[i], 1.0 / 16384) << i;
    } else {
      float peak = 0;
      for (float s : clip->samples()) peak = std::max(peak, std::fabs(s));
      EXPECT_NEAR(peak, 0.5f, 0.1f);
    }
  }
}

TEST_F(AudioTest, RefusesFilesThatAreNotSound) {
  // The explicit length keeps all 40 bytes; built from the bare literal, the string would end at
  // the first zero byte, after five.
  assets.write("clips/noise.wav", std::string("RIFF\x24\0\0\0WAVEjunk that is no format chunk", 40));
  assets.write("clips/empty.ogg", "");
  assets.write("clips/text.flac", "fLaC? no: a plain text file");
  for (const char* path : {"clips/noise.wav", "clips/empty.ogg", "clips/text.flac"}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_EQ(engine.assets().clip(path, error), nullptr);
    EXPECT_NE(error.find(std::string("sound clip '") + path + "' cannot be decoded"), std::string::npos) << error;
  }
}

TEST_F(AudioTest, TwoQuickOneShotsOverlap) {
  // 4800 frames of 0.25: each voice lasts six frames of the engine.
  auto clip = memClip("clips/dc.wav", constant(4800, 0.25f));
  speaker.playOneShot(clip);
  engine.step();
  // One step has already been mixed, so this voice covers output frames 800 to 5599 and the first
  // 0 to 4799.
  speaker.playOneShot(clip);
  EXPECT_EQ(speaker.playingVoices(), 2u);
  engine.run(10);

  ASSERT_EQ(device.plays().size(), 2u);
  EXPECT_EQ(device.plays()[0].frame + 1, device.plays()[1].frame);
  EXPECT_EQ(device.plays()[1].clip, "clips/dc.wav");
  // First voice alone, both together, second alone, silence.
  EXPECT_FLOAT_EQ(left(device, 0), 0.25f);
  EXPECT_FLOAT_EQ(left(device, kFramesPerStep), 0.5f);
  EXPECT_FLOAT_EQ(left(device, 4799), 0.5f);
  EXPECT_FLOAT_EQ(left(device, 4800), 0.25f);
  EXPECT_FLOAT_EQ(left(device, 4800 + kFramesPerStep - 1), 0.25f);
  EXPECT_FLOAT_EQ(left(device, 4800 + kFramesPerStep), 0.0f);
  EXPECT_EQ(speaker.playingVoices(), 0u);
}

TEST_F(AudioTest, EachVoicePlaysAtItsOutputsPitch) {
  auto& other = engine.createObject("Other").addComponent<rt::AudioSource>();
  speaker.setPitch(2.0f);
  other.setPitch(0.5f);
  speaker.playOneShot(memClip("clips/fast.wav", constant(4800, 0.25f)));
  other.playOneShot(memClip("clips/slow.wav", constant(4800, 0.125f)), 0.5f);
  // Fifteen steps give 12000 frames, enough to pass the slow voice's end at 9600.
  engine.run(15);

  ASSERT_EQ(device.plays().size(), 2u);
  EXPECT_FLOAT_EQ(device.plays()[0].pitch, 2.0f);
  EXPECT_FLOAT_EQ(device.plays()[1].pitch, 0.5f);
  EXPECT_FLOAT_EQ(device.plays()[1].volume, 0.5f);
  // Pitch 2 lasts half as long (2400 frames), pitch 0.5 twice as long (9600); the volume scale halves the second.
  EXPECT_FLOAT_EQ(left(device, 2399), 0.25f + 0.0625f);
  EXPECT_FLOAT_EQ(left(device, 2400), 0.0625f);
  EXPECT_FLOAT_EQ(left(device, 9599), 0.0625f);
  EXPECT_FLOAT_EQ(left(device, 9600), 0.0f);
}

TEST_F(AudioTest, APitchChangeReachesAVoiceAlreadyPlaying) {
  const size_t n = 48000;
  speaker.playOneShot(memClip("clips/ramp.wav", ramp(n)));
  engine.step();  // frames 0..799 at pitch 1
  // The voice must keep its place and change only its speed. Output frame 801 then reads clip
  // sample 802; applying the new pitch to the whole run would read 1602 instead.
  speaker.setPitch(2.0f);
  engine.step();  // frames 800..1599 read the clip from 800 on, two frames per output frame
  for (size_t k : {0u, 799u}) EXPECT_NEAR(left(device, k), static_cast<float>(k) / n, 1e-6) << k;
  for (size_t k : {0u, 1u, 799u})
    EXPECT_NEAR(left(device, kFramesPerStep + k), static_cast<float>(kFramesPerStep + 2 * k) / n, 1e-6) << k;
  // The right side carries the mono clip too.
  EXPECT_FLOAT_EQ(device.mixed().at(2 * 10 + 1), left(device, 10));
}

TEST_F(AudioTest, PitchBetweenSamplesInterpolates) {
  speaker.setPitch(0.5f);
  speaker.playOneShot(memClip("clips/steps.wav", {0.0f, 1.0f, 0.0f}));
  // At half pitch, output frame k reads clip position k/2: frame 1 lies midway between 0 and 1,
  // frame 3 at 1.5 midway between 1 and 0, and frame 6 at position 3, beyond the last sample.
  engine.step();
  EXPECT_FLOAT_EQ(left(device, 0), 0.0f);
  EXPECT_FLOAT_EQ(left(device, 1), 0.5f);
  EXPECT_FLOAT_EQ(left(device, 2), 1.0f);
  EXPECT_FLOAT_EQ(left(device, 3), 0.5f);
  EXPECT_FLOAT_EQ(left(device, 6), 0.0f);  // past the end
}

TEST_F(AudioTest, ANullClipRaisesTheRuntimesError) {
  EXPECT_THROW(speaker.playOneShot(nullptr), rt::RuntimeError);
  EXPECT_TRUE(device.plays().empty());
}

TEST_F(AudioTest, VoicesEndWithTheirOutput) {
  // The clip lasts 60 steps, so silence after one step cannot come from the clip running out.
  auto clip = memClip("clips/long.wav", constant(48000, 0.25f));
  auto& other = engine.createObject("Other").addComponent<rt::AudioSource>();
  speaker.playOneShot(clip);
  other.playOneShot(clip);
  engine.step();
  speakerObject.setActive(false);
  engine.destroy(other.gameObject());
  // Checked before the next step: voices must go at the calls themselves, although the engine
  // destroys objects only later, within a frame.
  EXPECT_EQ(device.voiceCount(), 0u);
  engine.step();
  EXPECT_FLOAT_EQ(left(device, kFramesPerStep), 0.0f);
}

TEST_F(AudioTest, MixingFollowsUnscaledTimeAndPitchIsClamped) {
  engine.setTimeScale(0);
  engine.run(3);
  EXPECT_EQ(device.mixedFrameCount(), 3u * kFramesPerStep);
  speaker.setPitch(7.0f);
  EXPECT_FLOAT_EQ(speaker.pitch(), rt::AudioSource::kMaxPitch);
  // NaN compares false with both limits, so an ordinary clamp would let it through; it must read
  // back as 0.
  speaker.setPitch(std::nanf(""));
  EXPECT_FLOAT_EQ(speaker.pitch(), 0.0f);
  speaker.setVolume(-1.0f);
  EXPECT_FLOAT_EQ(speaker.volume(), 0.0f);
}

TEST_F(AudioTest, AnotherDeviceReplacesTheHeadlessOne) {
  struct CountingDevice : rt::AudioDevice {
    CountingDevice() : AudioDevice(8000) {}
    size_t frames = 0;
    void output(const float*, size_t n) override { frames += n; }
  };
  auto owned = std::make_unique<CountingDevice>();
  // Kept because ownership moves to the audio layer, while the test still has to read the counter.
  CountingDevice* counting = owned.get();
  rt::Audio::setDevice(std::move(owned));
  EXPECT_EQ(rt::Audio::headless(), nullptr);
  speaker.playOneShot(memClip("clips/x.wav", constant(100, 0.1f)));
  EXPECT_EQ(counting->voiceCount(), 1u);
  engine.run(6);
  // A step is 133.33 frames at this rate, so the fraction must carry over between steps; cutting
  // each step to 133 would total 798.
  EXPECT_EQ(counting->frames, 800u);  // 0.1 s at 8 kHz
}

}  // namespace
