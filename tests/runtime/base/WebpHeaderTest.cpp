// The page's check of a lossless WebP picture's header, before the browser is handed the picture: the size it
// declares, and a clear refusal of what is no lossless WebP or claims more than the file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/base/WebpHeader.h"

namespace fs = std::filesystem;

namespace {

std::string le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A RIFF file of one chunk: fourcc, then body (padded to an even length as RIFF wants); riffExtra and
// chunkExtra add to the sizes the file claims.
std::string riff(const std::string& fourcc, const std::string& body, uint32_t riffExtra = 0, uint32_t chunkExtra = 0) {
  std::string padded = body + std::string(body.size() % 2, '\0');
  std::string chunk = fourcc + le32(static_cast<uint32_t>(body.size()) + chunkExtra) + padded;
  return "RIFF" + le32(static_cast<uint32_t>(4 + chunk.size()) + riffExtra) + "WEBP" + chunk;
}

// A lossless picture's chunk body: the signature byte, the packed sizes and version, then a few bytes of data.
std::string lossless(uint32_t width, uint32_t height, uint32_t version = 0, char signature = 0x2f) {
  const uint32_t bits = (width - 1) | ((height - 1) << 14) | (1u << 28) | (version << 29);
  return std::string(1, signature) + le32(bits) + std::string(6, '\x11');
}

TEST(WebpHeader, ReadsTheSizeOfALosslessPictureAndRefusesTheRest) {
  const fs::path dir = fs::temp_directory_path() / ("webp-header-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    std::string bytes;
    int width, height;     // 0: refused
    const char* message;   // a fragment of the refusal
  } cases[] = {
      {"small", riff("VP8L", lossless(3, 2)), 3, 2, ""},
      {"largest", riff("VP8L", lossless(4096, 4096)), 4096, 4096, ""},
      {"too-wide", riff("VP8L", lossless(4097, 1)), 0, 0, "declares 4097 x 1 pixels"},
      {"lossy", riff("VP8 ", std::string(16, '\0')), 0, 0, "not a lossless WebP picture"},
      {"extended", riff("VP8X", std::string(16, '\0')), 0, 0, "not a lossless WebP picture"},
      {"wrong-signature", riff("VP8L", lossless(3, 2, 0, 0x2e)), 0, 0, "not a lossless WebP picture"},
      {"later-version", riff("VP8L", lossless(3, 2, 1)), 0, 0, "not a lossless WebP picture"},
      {"riff-past-the-end", riff("VP8L", lossless(3, 2), 100), 0, 0, "more than the file holds"},
      {"chunk-past-the-riff", riff("VP8L", lossless(3, 2), 0, 100), 0, 0, "more than the file holds"},
      {"cut-short", riff("VP8L", lossless(3, 2)).substr(0, 22), 0, 0, "not a WebP picture"},
      {"png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'), 0, 0, "not a WebP picture"},
      {"empty", "", 0, 0, "not a WebP picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    rt::WebpHeader header;
    std::string error;
    const bool ok = rt::WebpHeader::read(dir / c.name, header, error);
    if (c.width) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(header.width, c.width);
      EXPECT_EQ(header.height, c.height);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(rt::WebpHeader::looksLikeWebp(dir / c.name), c.bytes.size() >= 12 && c.bytes.substr(0, 4) == "RIFF");
  }
  rt::WebpHeader header;
  std::string error;
  EXPECT_FALSE(rt::WebpHeader::read(dir / "missing", header, error));
  EXPECT_EQ(error, "it cannot be opened");
  fs::remove_all(dir);
}

}  // namespace
