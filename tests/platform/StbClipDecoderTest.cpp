// The web build's clip decoder (stb_vorbis), held to the desktop's (libsndfile) on the shipped clips, and its
// refusals of files that are no Vorbis stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/audio/AudioClip.h"
#include "runtime/platform/ClipDecoder.h"
#include "runtime/platform/web/StbClipDecoder.h"

namespace {

namespace fs = std::filesystem;

// Each clip goes through both decoders under the same name. Path, channels, rate and frame count
// are compared first, then the samples by their largest absolute difference, so one bad sample
// fails the clip however long it is.
TEST(StbClipDecoder, DecodesEveryShippedClipAsLibsndfileDoes) {
  int clips = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(SOUNDBOARD_ASSETS_DIR) / "clips")) {
    if (entry.path().extension() != ".ogg") continue;
    ++clips;
    const std::string name = "clips/" + entry.path().filename().string();
    std::string e1, e2;
    rt::ClipRef web = rt::platform::decodeVorbisClip(name, entry.path(), e1);
    rt::ClipRef desk = rt::platform::decodeClip(name, entry.path(), e2);
    // Both results are dereferenced below, so a failed decode has to end the test here.
    ASSERT_TRUE(web) << e1;
    ASSERT_TRUE(desk) << e2;
    EXPECT_EQ(web->path(), name);
    EXPECT_EQ(web->channels(), desk->channels()) << name;
    EXPECT_EQ(web->sampleRate(), desk->sampleRate()) << name;
    EXPECT_EQ(web->frames(), desk->frames()) << name;
    // A frame count mismatch above does not stop the test, so the shorter length keeps the loop
    // inside both buffers.
    const size_t n = std::min(web->samples().size(), desk->samples().size());
    float worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(web->samples()[i] - desk->samples()[i]));
    EXPECT_LT(worst, 1e-3f) << name << ": the two decoders' samples differ by up to " << worst;
  }
  // With no clips found the loop would check nothing and pass, so a minimum count is required.
  EXPECT_GE(clips, 26);
}

TEST(StbClipDecoder, RefusesWhatIsNoVorbisStreamNamingTheClip) {
  const fs::path dir = fs::temp_directory_path() / ("soundboard-stb-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string ogg;
  {
    std::ifstream in(fs::path(SOUNDBOARD_ASSETS_DIR) / "clips" / "chime.ogg", std::ios::binary);
    ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The header-only case keeps the first 60 bytes, which is a real cut only if the clip is longer
  // than that.
  ASSERT_GT(ogg.size(), 200u);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.ogg", ""},
      {"text.ogg", "this is no sound at all\n"},
      {"wav.ogg", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(24, '\0')},
      {"header-only.ogg", ogg.substr(0, 60)},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / c.name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the decoder opens the file.
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::string error;
    EXPECT_FALSE(rt::platform::decodeVorbisClip(std::string("clips/") + c.name, file, error)) << c.name;
    // The error must quote the clip name passed in, which differs from the path in the temporary
    // directory.
    EXPECT_NE(error.find(std::string("'clips/") + c.name + "'"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(rt::platform::decodeVorbisClip("clips/missing.ogg", dir / "missing.ogg", error));
  EXPECT_NE(error.find("'clips/missing.ogg'"), std::string::npos) << error;
  fs::remove_all(dir);
}

// The comment header's lengths and count are read before the library sees them: it would follow them past the
// packet (a write before its buffer, a null dereference on its way out).
TEST(StbClipDecoder, RefusesACommentHeaderThatClaimsMoreThanItHolds) {
  const fs::path dir = fs::temp_directory_path() / ("soundboard-stb-comments-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string ogg;
  {
    std::ifstream in(fs::path(SOUNDBOARD_ASSETS_DIR) / "clips" / "chime.ogg", std::ios::binary);
    ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The comment packet: "\x03vorbis", the vendor's length and text, the comment count.
  const size_t header = ogg.find(std::string("\x03vorbis", 7));
  ASSERT_NE(header, std::string::npos);
  // Vorbis header integers are little-endian: 1025 becomes the bytes 01 04 00 00.
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  // Only the low two bytes of the length are read, which holds for a vendor text under 65536
  // bytes. The casts keep bytes above 127 from turning negative.
  const uint32_t vendor = static_cast<uint8_t>(ogg[header + 7]) | static_cast<uint8_t>(ogg[header + 8]) << 8;
  // 7 bytes of marker and 4 of length come before the vendor text: with a 20-byte vendor the count
  // is at header + 31.
  const size_t countAt = header + 11 + vendor;
  // Each case is a fresh copy with four bytes replaced, so the file size stays the same. The Ogg
  // page checksum is not recomputed, so the expected messages depend on the decoder getting as far
  // as these fields despite it.
  auto patched = [&](size_t at, uint32_t v) { return std::string(ogg).replace(at, 4, le32(v)); };
  // 0x20000000 entries of 8 bytes make 2^32 bytes, which is 0 in 32 bits. 1025 is one over the
  // cap; 1000 is under it, but needs at least 4000 bytes for the comments' length fields alone.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"vendor-past-the-end.ogg", patched(header + 7, 0xFFFFFFFFu), "comment header is cut short"},
      {"count-wraps-its-allocation.ogg", patched(countAt, 0x20000000u), "claims 536870912 comments"},
      {"count-over-the-cap.ogg", patched(countAt, 1025), "claims 1025 comments (at most 1024)"},
      {"count-past-the-end.ogg", patched(countAt, 1000), "claims more than it holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::string error;
    EXPECT_FALSE(rt::platform::decodeVorbisClip(std::string("clips/") + c.name, file, error));
    EXPECT_NE(error.find(std::string("'clips/") + c.name + "'"), std::string::npos) << error;
    // The fragment ties the refusal to the intended check; otherwise any other failure would pass.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  fs::remove_all(dir);
}

}  // namespace
