// Decoding clips through the asset cache with the backend's decoder.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/assets/Assets.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/Engine.h"
#include "runtime/platform/AudioBackend.h"
#include "tests/support/SceneTestSupport.h"

namespace {

// Writes interleaved samples with libsndfile; false when this build of libsndfile cannot write the format.
bool writeSound(const std::filesystem::path& file, int format, int channels, int rate, const std::vector<float>& samples) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  // The caller picks any format, so ask libsndfile about the format, rate and channel count before
  // a file is created.
  if (!sf_format_check(&info)) return false;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) return false;
  // The count is in frames, not samples: 4410 interleaved stereo samples are 2205 frames.
  sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  // Closing completes the file on disk, so the decoder under test can open it as soon as this
  // returns.
  sf_close(sf);
  return true;
}

// A PCM WAV file as bytes: a header for the given format and the data as given (which may not match).
std::string wavBytes(int channels, uint32_t rate, int bits, const std::string& data) {
  std::string out;
  // WAV fields are little-endian, lowest byte first: 48000 is 0xBB80 and goes out as 80 BB 00 00.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
  // Bytes in one frame over all channels: 2 for 16-bit mono, 1 for 8-bit mono.
  const auto block = static_cast<uint16_t>(channels * bits / 8);
  out += "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of
  // the data chunk's header, then the data.
  u32(static_cast<uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(static_cast<uint16_t>(channels));
  u32(rate);
  u32(rate * block);
  u16(block);
  u16(static_cast<uint16_t>(bits));
  out += "data";
  u32(static_cast<uint32_t>(data.size()));
  return out + data;
}

class ClipDecoderTest : public ::testing::Test {
 protected:
  ClipDecoderTest() { rt::platform::installSoundFiles(engine); }
  // A clip through the asset cache, decoded as its first use would: null with error set when it cannot be.
  rt::ClipRef load(const std::string& path, std::string& error) {
    // The lookup alone leaves a clip pending, so a broken file shows up only in the clip's own
    // error, asked for next. When the lookup itself gives null, that null is passed on.
    rt::ClipRef c = engine.assets().clip(path, error);
    if (c && !c->error().empty()) {
      error = c->error();
      return nullptr;
    }
    return c;
  }

  // Must stay declared before the engine: the engine's initializer takes this folder's root, and
  // members are built in declaration order and destroyed in reverse.
  scenetest::AssetsFolder assets;
  rt::Engine engine{{.assetsDir = assets.root(), .settingsFile = {}, .seed = 1}};
};

TEST_F(ClipDecoderTest, DecodesWavOggAndFlacThroughTheAssetCache) {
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
    // Each rate divides by ten exactly (4410, 2205 and 4800 frames), so a lossless clip's duration
    // can be held to 1e-9.
    const int frames = c.rate / 10;  // 0.1 s
    std::vector<float> samples(static_cast<size_t>(frames * c.channels));
    // The second channel is the first one negated, so swapped or merged channels fail the sample
    // comparison for the stereo FLAC file.
    for (int i = 0; i < frames; ++i)
      for (int ch = 0; ch < c.channels; ++ch)
        samples[static_cast<size_t>(i * c.channels + ch)] =
            0.5f * std::sin(2 * 3.14159265f * 440.0f * static_cast<float>(i) / static_cast<float>(c.rate)) * (ch ? -1.0f : 1.0f);
    ASSERT_TRUE(writeSound(assets.root() / c.file, c.format, c.channels, c.rate, samples)) << "libsndfile cannot write it";

    std::string error;
    rt::ClipRef clip = load(c.file, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->path(), c.file);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_NEAR(clip->duration(), 0.1, c.lossy ? 0.01 : 1e-9);
    // Lossless formats give the samples back within 16-bit quantisation; the lossy one stays close in loudness.
    if (!c.lossy) {
      ASSERT_EQ(clip->samples().size(), samples.size());
      // 1/16384 is two steps of a 16-bit sample, which leaves room for different rounding when
      // writing and reading.
      for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(clip->samples()[i], samples[i], 1.0 / 16384) << i;
    } else {
      float peak = 0;
      for (float s : clip->samples()) peak = std::max(peak, std::fabs(s));
      EXPECT_NEAR(peak, 0.5f, 0.1f);
    }
  }
}

TEST_F(ClipDecoderTest, AClipIsDecodedAtItsFirstUseAndOnlyOnce) {
  // 0.25 is exact in binary and the file stores floats, so the decoded sample can be compared for
  // equality.
  const std::vector<float> samples(4800, 0.25f);
  ASSERT_TRUE(writeSound(assets.root() / "clips/a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, samples));
  std::string error;
  // Goes to the cache directly, because load() asks for the clip's error and that would already
  // decode it.
  rt::ClipRef clip = engine.assets().clip("clips/a.wav", error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_TRUE(clip->pending()) << "looking a clip up decodes nothing";
  EXPECT_EQ(engine.assets().clip("clips/a.wav", error), clip) << "one clip per path";
  // Asking for the frame count is the first use here, and it ends the pending state checked above.
  EXPECT_EQ(clip->frames(), 4800);
  EXPECT_FALSE(clip->pending());
  // Decoded once: the file is not read again.
  std::filesystem::remove(assets.root() / "clips/a.wav");
  EXPECT_EQ(clip->samples().size(), samples.size());
  EXPECT_EQ(clip->samples()[100], 0.25f);
  EXPECT_TRUE(clip->error().empty());
}

TEST_F(ClipDecoderTest, RefusesFilesThatAreNoUsableSound) {
  struct Case {
    const char* path;
    // A std::string, so that zero bytes inside a file's contents are kept.
    std::string bytes;
    const char* why;  // a fragment of the reason
  };
  // The noise entry passes its length of 40 because the literal has zero bytes; without it the
  // string would end after five characters. The too-fast entry carries 32 real samples, so its
  // rate is the reason for refusal, not a lack of data.
  const Case cases[] = {
      {"clips/noise.wav", std::string("RIFF\x24\0\0\0WAVEjunk that is no format chunk", 40), ""},
      {"clips/empty.ogg", "", ""},
      {"clips/text.flac", "fLaC? no: a plain text file", ""},
      {"clips/header-only.wav", wavBytes(1, 48000, 16, ""), "holds no samples"},
      {"clips/too-fast.wav", wavBytes(1, 384000, 16, std::string(64, '\0')), "sample rate of 384000 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    assets.write(c.path, c.bytes);
    std::string error;
    EXPECT_EQ(load(c.path, error), nullptr);
    EXPECT_NE(error.find(std::string("sound clip '") + c.path + "' cannot be decoded"), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST_F(ClipDecoderTest, AClipKeepsOnlyTheMemoryOfWhatWasDecoded) {
  // A short FLAC file whose header claims 2^26 frames (268 MB of floats) but holds 35,000.
  const int frames = 35000;
  std::vector<float> samples(frames);
  for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  ASSERT_TRUE(writeSound(assets.root() / "clips/liar.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, samples));
  {
    // The stream lives in its own block so that it is closed, and the patch written out, before
    // libsndfile opens the file below.
    std::fstream f(assets.root() / "clips/liar.flac", std::ios::in | std::ios::out | std::ios::binary);
    // After "fLaC" and the block header, STREAMINFO's bytes 10 to 17 end in the 36-bit total frame count.
    unsigned char field[8];
    f.seekg(8 + 10);
    f.read(reinterpret_cast<char*>(field), 8);
    // The field is big-endian: the first byte read ends up highest in v.
    uint64_t v = 0;
    for (unsigned char b : field) v = v << 8 | b;
    // Only the low 36 bits are replaced; the 28 above them hold the rate, channel count and sample
    // size and must survive.
    v = (v & ~((uint64_t{1} << 36) - 1)) | (uint64_t{1} << 26);
    // Writes v back from its lowest byte at the end: 2^26 puts 4 in field[4] and zero in the three
    // bytes after it.
    for (int i = 7; i >= 0; --i, v >>= 8) field[i] = static_cast<unsigned char>(v & 0xff);
    // Reading moved the file position past the field, and a file stream needs a seek between
    // reading and writing.
    f.seekp(8 + 10);
    f.write(reinterpret_cast<const char*>(field), 8);
  }
  SF_INFO info{};
  SNDFILE* sf = sf_open((assets.root() / "clips/liar.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr);
  sf_close(sf);
  ASSERT_EQ(info.frames, sf_count_t{1} << 26) << "the header must claim the larger length";

  std::string error;
  rt::ClipRef clip = load("clips/liar.flac", error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->frames(), frames);
  // A buffer reserved from the header's claim and merely resized would keep its larger capacity
  // and fail here.
  EXPECT_EQ(clip->samples().capacity(), clip->samples().size());
}

TEST_F(ClipDecoderTest, AClipOfMoreThanTenMinutesIsRefused) {
  // 8-bit mono at 1 kHz keeps ten minutes in 600 KB.
  const int rate = 1000;
  const size_t tenMinutes = static_cast<size_t>(rate) * 600;
  // The two files sit on either side of the limit: 600,000 frames are accepted, one more is
  // refused.
  assets.write("clips/ten.wav", wavBytes(1, rate, 8, std::string(tenMinutes, '\x90')));
  assets.write("clips/longer.wav", wavBytes(1, rate, 8, std::string(tenMinutes + 1, '\x90')));
  std::string error;
  rt::ClipRef ten = load("clips/ten.wav", error);
  ASSERT_NE(ten, nullptr) << error;
  EXPECT_EQ(ten->frames(), static_cast<int64_t>(tenMinutes));
  EXPECT_EQ(load("clips/longer.wav", error), nullptr);
  EXPECT_NE(error.find("sound clip 'clips/longer.wav' cannot be decoded: it holds more than 10 minutes"), std::string::npos)
      << error;
}

TEST_F(ClipDecoderTest, AWiderFileKeepsItsFirstTwoChannels) {
  // Four distinct values per frame, all exact in binary, so each kept sample shows which channel
  // it came from.
  std::vector<float> samples;
  for (int i = 0; i < 100; ++i)
    for (float ch : {0.125f, -0.25f, 0.5f, 0.75f}) samples.push_back(ch);
  ASSERT_TRUE(writeSound(assets.root() / "clips/quad.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 48000, samples));
  std::string error;
  rt::ClipRef clip = load("clips/quad.wav", error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->channels(), 2);
  ASSERT_EQ(clip->samples().size(), 200u);
  // The last frame's pair. Taking the first 200 raw values instead of two from each frame would
  // put 0.5 and 0.75 here.
  EXPECT_EQ(clip->samples()[198], 0.125f);
  EXPECT_EQ(clip->samples()[199], -0.25f);
}

TEST_F(ClipDecoderTest, NonFiniteFloatSamplesAreSilenced) {
  const std::vector<float> samples = {0.5f, NAN, INFINITY, -0.5f};
  ASSERT_TRUE(writeSound(assets.root() / "clips/nan.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, samples));
  std::string error;
  rt::ClipRef clip = load("clips/nan.wav", error);
  ASSERT_NE(clip, nullptr) << error;
  // NaN never equals anything, so one left in place would fail this comparison. The bad samples
  // become zeros rather than being dropped, which keeps the length and the timing.
  EXPECT_EQ(clip->samples(), (std::vector<float>{0.5f, 0.0f, 0.0f, -0.5f}));
}

}  // namespace
