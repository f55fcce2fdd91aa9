// Sprite pictures through the SDL device's texture upload: PNG files only,
// and a header that claims more than a sprite may have is refused before the
// picture is decoded.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/base/PngHeader.h"
#include "runtime/platform/SdlVideoDevice.h"

namespace fs = std::filesystem;

namespace {

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

// A grey PNG of width x height declared, whose pixel rows are given only when whole is set.
std::string png(uint32_t width, uint32_t height, bool whole = true) {
  std::string ihdr = be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
  std::string idat;
  if (whole) {
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) raw += std::string(1, '\0') + std::string(width, '\x80');
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    idat.resize(size);
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    idat.resize(size);
  } else {
    idat = std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);  // an empty stream
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

// The picture with its first data chunk's length set to length (the chunk after the 13-byte header chunk).
std::string withDataLength(std::string picture, uint32_t length) {
  return picture.replace(8 + 12 + 13, 4, be32(length));
}

TEST(SdlVideoDeviceTexture, TakesPngPicturesOnlyWithinTheSideLimit) {
  const fs::path dir = fs::temp_directory_path() / ("sdl-texture-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  auto device = rt::SdlVideoDevice::openOffscreen(32, 32, error);
  ASSERT_NE(device, nullptr) << error;
  const int max = rt::PngHeader::kMaxSide;
  struct Case {
    const char* name;
    std::string bytes;
    int width;             // 0: refused
    const char* message;   // a fragment of the refusal
  } cases[] = {
      {"small.png", png(3, 2), 3, ""},
      {"longest-side.png", png(static_cast<uint32_t>(max), 1), max, ""},
      {"too-wide.png", png(static_cast<uint32_t>(max) + 1, 1, false), 0, "declares 4097 x 1 pixels"},
      {"huge.png", png(65535, 65535, false), 0, "declares 65535 x 65535"},
      {"no-rows.png", png(0, 7, false), 0, "declares 0 x 7"},
      {"picture.svg.png", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>", 0, "not a PNG picture"},
      {"bitmap.png", std::string("BM") + std::string(60, '\0'), 0, "not a PNG picture"},
      {"cut-short.png", png(3, 2).substr(0, 20), 0, "not a PNG picture"},
      {"empty.png", "", 0, "not a PNG picture"},
      {"chunk-too-long.png", withDataLength(png(3, 2), 0x7fffffff), 0, "at byte 33 claims 2147483647 bytes"},
      {"chunk-past-the-end.png", withDataLength(png(3, 2), static_cast<uint32_t>(png(3, 2).size())), 0, "claims"},
      {"no-end-chunk.png", png(3, 2).substr(0, png(3, 2).size() - 12), 0, "ends before its last chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    rt::TextureInfo info;
    error.clear();
    const bool ok = device->texture(dir / c.name, info, error);
    if (c.width) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(info.width, c.width);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
  rt::TextureInfo info;
  EXPECT_FALSE(device->texture(dir / "missing.png", info, error));
  EXPECT_EQ(error, "it cannot be opened");
  fs::remove_all(dir);
}

}  // namespace
