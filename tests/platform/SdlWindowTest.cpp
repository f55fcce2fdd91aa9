// A window keeps its frame between presents and draws again only what changed: every frame of a run of changes
// reads back as the same frame drawn whole. Run once per renderer (SDL_RENDER_DRIVER) on SDL's offscreen video
// driver, which gives windows without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/draw/DrawList.h"
#include "runtime/platform/SdlVideoDevice.h"

namespace fs = std::filesystem;

#ifdef __SANITIZE_ADDRESS__
// SDL's offscreen driver loads its GL and EGL libraries at run time and unloads them when it quits; what they keep
// for the process then shows as leaks of an unknown module, which no suppression can name. The window's other
// tests turn leak checking off for the same reason.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

struct Quad {
  enum Kind { Plain, Opaque, Holed, Glyph } kind;
  float x, y, width, height;
  uint8_t alpha = 255;
};

struct Frame {
  rt::Rgba8 background{40, 60, 200, 255};
  std::vector<Quad> quads;
};

// The frame's pixels read back from the window, one RGBA8 value per pixel.
std::vector<uint8_t> pixels(rt::SdlVideoDevice& device, int width, int height) {
  std::vector<uint8_t> rgba;
  std::string error;
  EXPECT_TRUE(device.readPixels({0, 0, width, height}, rgba, error)) << error;
  return rgba;
}

// The first pixel at which two frames differ, or "" when none does.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      const size_t pixel = i / 4;
      return "pixel " + std::to_string(pixel % static_cast<size_t>(width)) + "," +
             std::to_string(pixel / static_cast<size_t>(width)) + " channel " + std::to_string(i % 4) + ": " +
             std::to_string(a[i]) + " drawn in parts, " + std::to_string(b[i]) + " whole";
    }
  return "";
}

TEST(SdlWindowFrames, EachFrameDrawnInPartsIsTheFrameDrawnWhole) {
  const char* wanted = std::getenv("SDL_RENDER_DRIVER");
  ASSERT_NE(wanted, nullptr) << "the test is run once per renderer, named in SDL_RENDER_DRIVER";
  constexpr int kWidth = 64, kHeight = 48;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);  // a window, with or without a display
  std::string error;
  auto device = rt::SdlVideoDevice::openWindow("frames", kWidth, kHeight, error);
  ASSERT_NE(device, nullptr) << error;
  if (device->rendererName() != wanted) GTEST_SKIP() << "no " << wanted << " renderer here: " << device->rendererName();
  int w = 0, h = 0;
  device->outputSize(w, h);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);

  // A 4 x 4 opaque picture of four colours, and the same with a see-through column and a half-alpha one.
  const fs::path dir = fs::temp_directory_path() / ("sdl-window-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<uint8_t> opaque, holed;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t r = x < 2 ? 250 : 10, g = y < 2 ? 240 : 30, b = static_cast<uint8_t>(60 * x);
      opaque.insert(opaque.end(), {r, g, b, 255});
      holed.insert(holed.end(), {r, g, b, static_cast<uint8_t>(x == 0 ? 0 : x == 1 ? 128 : 255)});
    }
  ASSERT_TRUE(rt::savePngFile(opaque.data(), 4, 4, dir / "opaque.png", error)) << error;
  ASSERT_TRUE(rt::savePngFile(holed.data(), 4, 4, dir / "holed.png", error)) << error;
  rt::TextureInfo opaqueTexture, holedTexture;
  ASSERT_TRUE(device->texture(dir / "opaque.png", opaqueTexture, error)) << error;
  ASSERT_TRUE(device->texture(dir / "holed.png", holedTexture, error)) << error;
  rt::GlyphInfo glyph;
  ASSERT_TRUE(device->glyph(18, U'g', glyph));
  fs::remove_all(dir);

  // The view is the 48 x 48 square right of an 8-pixel bar; quads overlap, blend and reach over the bar.
  auto listOf = [&](const Frame& f) {
    rt::DrawList list;
    list.reset(kWidth, kHeight, {8, 0, 48, 48}, f.background);
    for (const Quad& q : f.quads) {
      const rt::Rgba8 tint{255, 255, 255, q.alpha};
      switch (q.kind) {
        case Quad::Plain: list.addRect(rt::DrawList::kNoTexture, q.x, q.y, q.width, q.height, {200, 30, 90, q.alpha}); break;
        case Quad::Opaque: list.addRect(opaqueTexture.id, q.x, q.y, q.width, q.height, tint); break;
        case Quad::Holed: list.addRect(holedTexture.id, q.x, q.y, q.width, q.height, tint); break;
        case Quad::Glyph:
          list.addRect(glyph.texture, q.x, q.y, q.width, q.height, tint, glyph.u0, glyph.v0, glyph.u1, glyph.v1);
          break;
      }
    }
    return list;
  };
  const Frame base{{40, 60, 200, 255},
                   {{Quad::Plain, 4, 4, 20, 12, 255},
                    {Quad::Opaque, 14, 10, 17, 13},
                    {Quad::Holed, 22, 6, 16, 16, 200},
                    {Quad::Glyph, 30, 20, static_cast<float>(glyph.width), static_cast<float>(glyph.height)},
                    {Quad::Plain, 40, 30, 10.5f, 9.5f, 120}}};
  struct Step {
    const char* name;
    std::function<void(Frame&)> change;
  };
  const Step steps[] = {
      {"the first frame", [](Frame&) {}},
      {"a picture under a translucent one moves a pixel", [](Frame& f) { f.quads[1].x += 1; }},
      {"a translucent quad moves half a pixel", [](Frame& f) { f.quads[4].y += 0.5f; }},
      {"a picture fades", [](Frame& f) { f.quads[2].alpha = 90; }},
      {"a quad is added between others", [](Frame& f) { f.quads.insert(f.quads.begin() + 2, {Quad::Plain, 18, 18, 6, 6, 255}); }},
      {"the glyph becomes a picture", [](Frame& f) { f.quads[4].kind = Quad::Opaque; }},
      {"a quad is taken away", [](Frame& f) { f.quads.erase(f.quads.begin() + 1); }},
      {"a quad moves onto the bar", [](Frame& f) { f.quads[0].x = -10; }},
      {"the background changes", [](Frame& f) { f.background = {250, 250, 250, 255}; }},
      {"the view is covered", [](Frame& f) { f.quads.push_back({Quad::Opaque, 8, 0, 48, 48}); }},
      {"the cover goes", [](Frame& f) { f.quads.pop_back(); }},
  };
  Frame frame = base;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(frame);
    const rt::DrawList list = listOf(frame);
    device->present(list);
    const std::vector<uint8_t> inParts = pixels(*device, kWidth, kHeight);
    // The renderer's targets lost: the device draws the same list whole.
    SDL_Event lost{};
    lost.type = SDL_RENDER_TARGETS_RESET;
    ASSERT_EQ(SDL_PushEvent(&lost), 1) << SDL_GetError();
    std::vector<rt::InputEvent> events;
    device->pollEvents(events);
    ASSERT_TRUE(device->needsRedraw());
    device->present(list);
    EXPECT_FALSE(device->needsRedraw());
    EXPECT_EQ(firstDifference(inParts, pixels(*device, kWidth, kHeight), kWidth), "");
  }
}

}  // namespace
