/*
 * Writes small animations with GifWriter into a temporary folder and reads them back with giflib,
 * so the checks rest on a separate decoder and not on the writer's own account. A test opens the
 * writer, adds RGBA frames made by solid, closes it, and then hands the path to decode, which
 * flattens the file into a Decoded. Size, colours, looping and total delay are compared from
 * there. The last test covers refusals, where a call must return false and leave a message in the
 * error string.
 */
#include "runtime/platform/GifWriter.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Decoded {
  int width = 0, height = 0, frames = 0;
  int totalDelay = 0;  // centiseconds
  bool loops = false;
  std::vector<std::vector<GifColorType>> pixels;  // per frame, row-major
};

// A file that cannot be opened gives an empty Decoded with zero frames. The function returns a
// value, so it can use EXPECT but not ASSERT, which needs a void function; callers must check the
// frame count before indexing pixels.
Decoded decode(const fs::path& file) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &code);
  EXPECT_NE(gif, nullptr) << GifErrorString(code);
  Decoded d;
  if (!gif) return d;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  d.frames = gif->ImageCount;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& img = gif->SavedImages[i];
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) d.totalDelay += gcb.DelayTime;
    for (int e = 0; e < img.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = img.ExtensionBlocks[e];
      // The identifier is 11 bytes with no terminating zero, so the length is checked first and
      // passed to the string.
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
        d.loops = true;
    }
    // A frame's own colour table takes precedence over the file's shared one.
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    std::vector<GifColorType> px;
    for (int p = 0; p < img.ImageDesc.Width * img.ImageDesc.Height; ++p) px.push_back(map->Colors[img.RasterBits[p]]);
    d.pixels.push_back(std::move(px));
  }
  DGifCloseFile(gif, &code);
  return d;
}

// The process id keeps test programs running at once apart. Declare it before the writer: locals
// are destroyed in reverse order, so the folder goes last.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("gifwriter-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = 255;
  }
  return px;
}

TEST(GifWriter, FramesDecodeWithTheirSizeColoursAndALoop) {
  TempDir dir;
  const int w = 37, h = 21;
  rt::platform::GifWriter gif;
  std::string error;
  ASSERT_TRUE(gif.open(dir.path / "a.gif", w, h, 30, error)) << error;
  // A frame split into a left red and a right blue half, then two solid frames.
  auto split = solid(w, h, 250, 10, 10);
  // Column 18 (37 / 2) is the first blue one, leaving 18 red and 19 blue.
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) {
      uint8_t* p = &split[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = 0, p[1] = 20, p[2] = 240;
    }
  ASSERT_TRUE(gif.addFrame(split.data(), error)) << error;
  ASSERT_TRUE(gif.addFrame(solid(w, h, 0, 200, 0).data(), error)) << error;
  ASSERT_TRUE(gif.addFrame(solid(w, h, 255, 255, 255).data(), error)) << error;
  EXPECT_EQ(gif.frameCount(), 3);
  ASSERT_TRUE(gif.close(error)) << error;

  Decoded d = decode(dir.path / "a.gif");
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  // Stops here on a wrong count, since the checks below index three frames.
  ASSERT_EQ(d.frames, 3);
  EXPECT_TRUE(d.loops);
  // Colours survive within the quantiser's rounding.
  auto near = [](const GifColorType& c, int r, int g, int b) {
    return std::abs(c.Red - r) <= 8 && std::abs(c.Green - g) <= 8 && std::abs(c.Blue - b) <= 8;
  };
  EXPECT_TRUE(near(d.pixels[0][0], 250, 10, 10));
  EXPECT_TRUE(near(d.pixels[0][w - 1], 0, 20, 240));
  EXPECT_TRUE(near(d.pixels[1][5 * w + 5], 0, 200, 0));
  EXPECT_TRUE(near(d.pixels[2][h * w - 1], 255, 255, 255));
}

TEST(GifWriter, DelaysAddUpToTheFrameRate) {
  // 30 fps is 3.33 centiseconds a frame: 30 frames must last one second, not 0.9 or 1.2.
  TempDir dir;
  rt::platform::GifWriter gif;
  std::string error;
  ASSERT_TRUE(gif.open(dir.path / "t.gif", 4, 4, 30, error)) << error;
  auto px = solid(4, 4, 9, 9, 9);
  // Delays are whole centiseconds, so they must vary to reach 100: twenty of 3 and ten of 4, for
  // example. The frames are identical and must still be kept as 30.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(gif.addFrame(px.data(), error)) << error;
  ASSERT_TRUE(gif.close(error)) << error;
  Decoded d = decode(dir.path / "t.gif");
  EXPECT_EQ(d.frames, 30);
  EXPECT_EQ(d.totalDelay, 100);
}

TEST(GifWriter, RefusesBadArgumentsWithAMessage) {
  TempDir dir;
  std::string error;
  struct Case {
    const char* what;
    // GIF stores its sizes in 16 bits, so 70000 is past the 65535 limit.
    int w, h;
    double fps;
  } cases[] = {{"zero width", 0, 10, 30}, {"too tall", 10, 70000, 30}, {"zero fps", 10, 10, 0}, {"NaN fps", 10, 10, std::nan("")}};
  for (const Case& c : cases) {
    rt::platform::GifWriter gif;
    // Cleared so that a message from the case before cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(gif.open(dir.path / "x.gif", c.w, c.h, c.fps, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  rt::platform::GifWriter gif;
  error.clear();
  EXPECT_FALSE(gif.open(dir.path / "no-such-folder" / "x.gif", 4, 4, 30, error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;

  // A GIF without frames is not a finished animation.
  rt::platform::GifWriter empty;
  ASSERT_TRUE(empty.open(dir.path / "e.gif", 4, 4, 30, error)) << error;
  error.clear();
  EXPECT_FALSE(empty.close(error));
  EXPECT_NE(error.find("at least one frame"), std::string::npos) << error;
}

}  // namespace
