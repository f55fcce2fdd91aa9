// Sprite pictures through the SDL device's texture upload: PNG files only,
// and a header that claims more than a sprite may have is refused before the
// picture is decoded; pictures decoded at the first frame that shows them;
// and what they look like drawn, opaque or not.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL_image.h>

#include "runtime/base/PngHeader.h"
#include "runtime/draw/DrawList.h"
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

// An 8-bit RGBA PNG of width x height from its pixels, four bytes each, row by row.
std::string rgbaPng(uint32_t width, uint32_t height, const std::string& pixels) {
  std::string ihdr = be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) raw += std::string(1, '\0') + pixels.substr(y * width * 4, width * 4);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string idat(size, '\0');
  compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  idat.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

// A picture whose every pixel has full alpha may be copied rather than blended, but only where that draws the
// same: a translucent quad of it, or a picture with a see-through pixel, still blends with what is below.
TEST(SdlVideoDeviceDrawing, OpaquePicturesDrawAsBlendedOnes) {
  const fs::path dir = fs::temp_directory_path() / ("sdl-opaque-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  auto device = rt::SdlVideoDevice::openOffscreen(8, 2, error);
  ASSERT_NE(device, nullptr) << error;
  const std::string blue4 = std::string("\x00\x00\xff\xff", 4);
  std::ofstream(dir / "blue.png", std::ios::binary) << rgbaPng(2, 2, blue4 + blue4 + blue4 + blue4);
  // Blue with one see-through pixel (top left).
  std::ofstream(dir / "holed.png", std::ios::binary)
      << rgbaPng(2, 2, std::string("\x00\x00\xff\x00", 4) + blue4 + blue4 + blue4);
  std::ofstream(dir / "green.png", std::ios::binary) << rgbaPng(1, 1, std::string("\x00\xff\x00\xff", 4));
  rt::TextureInfo blue, holed, green;
  ASSERT_TRUE(device->texture(dir / "blue.png", blue, error)) << error;
  ASSERT_TRUE(device->texture(dir / "holed.png", holed, error)) << error;
  ASSERT_TRUE(device->texture(dir / "green.png", green, error)) << error;

  // Over red: blue whole at x 0-1, blue at half alpha at x 2-3 (a batch of its own, after a green one at x 4-5),
  // the holed picture at x 6-7.
  rt::DrawList list;
  list.reset(8, 2, {0, 0, 8, 2}, {255, 0, 0, 255});
  list.addRect(blue.id, 0, 0, 2, 2, {255, 255, 255, 255});
  list.addRect(green.id, 4, 0, 2, 2, {255, 255, 255, 255});
  list.addRect(blue.id, 2, 0, 2, 2, {255, 255, 255, 128});
  list.addRect(holed.id, 6, 0, 2, 2, {255, 255, 255, 255});
  ASSERT_EQ(list.batches().size(), 4u);
  device->present(list);
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(device->readPixels({0, 0, 8, 2}, rgba, error)) << error;
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgba[static_cast<size_t>((y * 8 + x) * 4)];
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  };
  EXPECT_EQ(at(0, 0), "0,0,255");
  EXPECT_EQ(at(1, 1), "0,0,255");
  EXPECT_EQ(at(4, 0), "0,255,0");
  for (int x : {2, 3}) {
    const uint8_t* p = &rgba[static_cast<size_t>(x * 4)];
    EXPECT_NEAR(p[0], 127, 2) << "half alpha blends with the red below, x " << x;
    EXPECT_NEAR(p[2], 128, 2) << x;
  }
  EXPECT_EQ(at(6, 0), "255,0,0") << "the see-through pixel shows the red below";
  EXPECT_EQ(at(7, 1), "0,0,255");
  fs::remove_all(dir);
}

}  // namespace

// A picture is decoded at the first frame that shows some of it: one wholly under a cover costs nothing and, when
// its pixels are broken, is found out only once it shows. A cover that fails to decode hides nothing, so what it
// would have hidden is drawn in that same frame.
TEST(SdlVideoDeviceDrawing, DecodesAPictureWhenAFrameFirstShowsIt) {
  const fs::path dir = fs::temp_directory_path() / ("sdl-lazy-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  auto device = rt::SdlVideoDevice::openOffscreen(4, 2, error);
  ASSERT_NE(device, nullptr) << error;
  // Grey without alpha (opaque by its header) and no pixel rows: the header reads, the decoding fails.
  std::ofstream(dir / "broken.png", std::ios::binary) << png(2, 2, false);
  std::ofstream(dir / "broken-cover.png", std::ios::binary) << png(2, 2, false);
  std::ofstream(dir / "green.png", std::ios::binary) << rgbaPng(1, 1, std::string("\x00\xff\x00\xff", 4));
  rt::TextureInfo broken, cover, green;
  ASSERT_TRUE(device->texture(dir / "broken.png", broken, error)) << error;
  EXPECT_EQ(broken.width, 2) << "the size comes from the header";
  ASSERT_TRUE(device->texture(dir / "broken-cover.png", cover, error)) << error;
  ASSERT_TRUE(device->texture(dir / "green.png", green, error)) << error;
  const rt::Rgba8 white{255, 255, 255, 255};
  std::vector<uint8_t> rgba;
  auto at = [&](int x) {
    EXPECT_TRUE(device->readPixels({0, 0, 4, 2}, rgba, error)) << error;
    const uint8_t* p = &rgba[static_cast<size_t>(x * 4)];
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  };

  rt::DrawList hidden;
  hidden.reset(4, 2, {0, 0, 4, 2}, {255, 0, 0, 255});
  hidden.addRect(broken.id, 0, 0, 2, 2, white);
  hidden.addRect(rt::DrawList::kNoTexture, 0, 0, 2, 2, {0, 0, 255, 255});
  device->present(hidden);
  EXPECT_TRUE(device->takeTextureFailures().empty()) << "a picture under a cover is not decoded";
  EXPECT_EQ(at(0), "0,0,255");

  rt::DrawList shown;
  shown.reset(4, 2, {0, 0, 4, 2}, {255, 0, 0, 255});
  shown.addRect(broken.id, 0, 0, 2, 2, white);
  shown.addRect(green.id, 2, 0, 2, 2, white);
  shown.addRect(cover.id, 2, 0, 2, 2, white);
  device->present(shown);
  const std::vector<rt::TextureFailure> failures = device->takeTextureFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].id, broken.id);
  EXPECT_EQ(failures[1].id, cover.id);
  EXPECT_FALSE(failures[0].error.empty());
  EXPECT_EQ(at(0), "255,0,0") << "a picture that cannot be decoded draws nothing, not a plain quad";
  EXPECT_EQ(at(2), "0,255,0") << "what the broken cover would have hidden is drawn";
  device->present(shown);
  EXPECT_TRUE(device->takeTextureFailures().empty()) << "each failure is handed over once";
  fs::remove_all(dir);
}

// Occlusion counts a picture not decoded yet as a cover only when its header shows no pixel can be see-through.
TEST(PngHeaderOpacity, OnlyColourTypesWithoutAlphaOrTransparencyChunkAreOpaque) {
  const fs::path dir = fs::temp_directory_path() / ("png-opacity-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto picture = [](char colourType, const std::string& chunks) {
    std::string ihdr = be32(1) + be32(1) + std::string(1, '\x08') + std::string(1, colourType) + std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunks +
           chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
  };
  const std::string palette = chunk("PLTE", std::string("\x10\x20\x30", 3));
  struct Case {
    const char* name;
    std::string bytes;
    bool opaque;
  } cases[] = {
      {"grey", picture(0, ""), true},
      {"rgb", picture(2, ""), true},
      {"palette", picture(3, palette), true},
      {"palette-with-transparency", picture(3, palette + chunk("tRNS", std::string(1, '\0'))), false},
      {"rgb-with-transparency", picture(2, chunk("tRNS", std::string(6, '\0'))), false},
      {"grey-alpha", picture(4, ""), false},
      {"rgba", picture(6, ""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "p.png", std::ios::binary | std::ios::trunc) << c.bytes;
    rt::PngHeader header;
    std::string error;
    ASSERT_TRUE(rt::PngHeader::read(dir / "p.png", header, error)) << error;
    EXPECT_EQ(header.opaque, c.opaque);
  }
  fs::remove_all(dir);
}

namespace {

// The side of a texture of the device (0 for none).
int textureWidth(const rt::SdlVideoDevice& device, uint32_t id) {
  int w = 0, h = 0;
  SDL_Texture* t = device.sdlTexture(id);
  if (!t || SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0) return 0;
  return w;
}

// A picture is kept at the smallest of its sides halved (up to twice) that the frame's quads draw it at without
// enlarging it, and draws there what SDL draws from the whole picture; a frame that draws it larger decodes it
// again at the larger size, and a smaller one keeps it as it is.
TEST(SdlVideoDeviceDrawing, KeepsAPictureAtTheSizeItIsDrawnAndDecodesItAgainLarger) {
  const fs::path dir = fs::temp_directory_path() / ("sdl-sized-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  auto device = rt::SdlVideoDevice::openOffscreen(16, 16, error);
  ASSERT_NE(device, nullptr) << error;
  // 16 x 8 pixels of a colour ramp, see-through on the right half, so that every filtered pixel tells.
  std::string pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      pixels += {static_cast<char>(x * 16), static_cast<char>(y * 32), static_cast<char>(255 - x * 8),
                 static_cast<char>(x < 8 ? 255 : 96)};
  const fs::path file = dir / "ramp.png";
  std::ofstream(file, std::ios::binary) << rgbaPng(16, 8, pixels);
  rt::TextureInfo ramp;
  ASSERT_TRUE(device->texture(file, ramp, error)) << error;
  const rt::Rgba8 white{255, 255, 255, 255}, grey{128, 128, 128, 255};
  auto drawAt = [&](float width, float height, float u1 = 1) {
    rt::DrawList list;
    list.reset(16, 16, {0, 0, 16, 16}, grey);
    list.addRect(ramp.id, 0, 0, width, height, white, 0, 0, u1, 1);
    device->present(list);
    EXPECT_TRUE(device->takeTextureFailures().empty());
    return textureWidth(*device, ramp.id);
  };

  struct Step {
    float width, height, u1;
    int kept;
    const char* why;
  };
  const Step steps[] = {
      {8, 4, 1, 8, "drawn at half its size, it is kept at half"},
      {8, 4, 1, 8, "the same size again: not decoded again"},
      {3, 2, 1, 8, "drawn smaller: what it has is kept"},
      {10, 5, 1, 16, "drawn larger than half: decoded again whole"},
      {4, 2, 1, 16, "and kept whole"},
  };
  for (const Step& s : steps) EXPECT_EQ(drawAt(s.width, s.height, s.u1), s.kept) << s.why;

  // A fresh device: a quarter-size first frame takes the smallest level; half the picture's width drawn on 8
  // pixels is the whole picture at its own size.
  device = rt::SdlVideoDevice::openOffscreen(16, 16, error);
  ASSERT_NE(device, nullptr) << error;
  ASSERT_TRUE(device->texture(file, ramp, error)) << error;
  EXPECT_EQ(drawAt(4, 2), 4) << "a quarter";
  EXPECT_EQ(drawAt(1, 1), 4) << "no smaller than a quarter";
  EXPECT_EQ(drawAt(8, 8, 0.5f), 16) << "half the picture on 8 pixels needs all of it";

  // Drawn at half size, the pixels are those SDL's renderer draws scaling the whole picture.
  device = rt::SdlVideoDevice::openOffscreen(16, 16, error);
  ASSERT_NE(device, nullptr) << error;
  ASSERT_TRUE(device->texture(file, ramp, error)) << error;
  ASSERT_EQ(drawAt(8, 4), 8);
  std::vector<uint8_t> kept;
  ASSERT_TRUE(device->readPixels({0, 0, 16, 16}, kept, error)) << error;

  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  SDL_Surface* whole = IMG_Load(file.c_str());
  ASSERT_NE(whole, nullptr) << IMG_GetError();
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, whole);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(renderer, 128, 128, 128, 255);
  SDL_RenderClear(renderer);
  const SDL_Rect half{0, 0, 8, 4};
  SDL_RenderCopy(renderer, texture, nullptr, &half);
  SDL_RenderPresent(renderer);
  int differing = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      for (int c = 0; c < 3; ++c)
        differing += std::abs(kept[static_cast<size_t>((y * 16 + x) * 4 + c)] -
                              static_cast<const uint8_t*>(target->pixels)[y * target->pitch + x * 4 + c]) > 1;
  // Blending a see-through pixel may round the other way (SDL blends its scaled copy through another blitter).
  EXPECT_EQ(differing, 0) << "colour values more than 1 from SDL's own scaling";
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(whole);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
  fs::remove_all(dir);
}

}  // namespace
