// Which quads later covers hide: only those nothing of is seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/draw/DrawList.h"
#include "runtime/platform/Occlusion.h"

namespace {

constexpr uint32_t kOpaque = 1, kSeeThrough = 2;

struct Quad {
  uint32_t texture;
  float x, y, width, height;
  uint8_t alpha = 255;
  float turn = 0;  // moves the top corners right by this much: a quad that is not a rectangle on the pixels
};

// Whether the first quad of the list is hidden by the ones after it, on a 60 x 38 output.
bool firstHidden(const std::vector<Quad>& quads) {
  rt::DrawList list;
  list.reset(60, 38, {0, 0, 60, 38}, {0, 0, 0, 255});
  for (const Quad& q : quads) {
    const float xy[8] = {q.x + q.turn, q.y, q.x + q.width + q.turn, q.y, q.x + q.width, q.y + q.height, q.x, q.y + q.height};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    list.addQuad(q.texture, xy, uv, {255, 255, 255, q.alpha});
  }
  rt::Occlusion occlusion;
  const std::vector<bool> hidden = occlusion.hiddenQuads(list, [](uint32_t t) { return t != kSeeThrough; });
  EXPECT_EQ(hidden.size(), quads.size());
  return !hidden.empty() && hidden[0];
}

TEST(Occlusion, OnlyWhatLaterCoversHideWholeIsHidden) {
  const Quad below{kSeeThrough, 10, 10, 12, 12};
  struct Case {
    const char* name;
    std::vector<Quad> quads;  // the first is the one asked about
    bool hidden;
  } cases[] = {
      {"under an opaque picture", {below, {kOpaque, 8, 8, 16, 24}}, true},
      {"under a plain colour", {below, {rt::DrawList::kNoTexture, 8, 8, 16, 24}}, true},
      {"under two covers side by side", {below, {kOpaque, 0, 8, 15, 16}, {kOpaque, 15, 8, 16, 16}}, true},
      {"the whole output under one cover", {{kOpaque, 0, 0, 60, 38}, {kOpaque, 0, 0, 60, 38}}, true},
      {"the whole output, but for its last column", {{kOpaque, 0, 0, 60, 38}, {kOpaque, 0, 0, 59, 38}}, false},
      {"with only a small quad beside it", {below, {kOpaque, 30, 30, 2, 2}}, false},
      {"under a see-through picture", {below, {kSeeThrough, 0, 0, 64, 40}}, false},
      {"under a cover at alpha 254", {below, {kOpaque, 0, 0, 64, 40, 254}}, false},
      {"under a turned cover", {below, {kOpaque, 0, 0, 64, 40, 255, 1}}, false},
      {"under a cover on fractional pixels", {below, {kOpaque, 0.5f, 0, 63, 40}}, false},
      {"one pixel out of the cover", {{kSeeThrough, 10, 10, 12, 15}, {kOpaque, 8, 8, 16, 16}}, false},
      {"half a pixel out of the cover", {{kSeeThrough, 10, 10, 12.5f, 12}, {kOpaque, 8, 8, 14, 16}}, false},
      {"half a pixel short of the cover's edge", {{kSeeThrough, 10, 10, 11.5f, 12}, {kOpaque, 8, 8, 14, 16}}, true},
      {"under two covers with a pixel's gap between them", {below, {kOpaque, 0, 8, 15, 16}, {kOpaque, 16, 8, 16, 16}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(firstHidden(c.quads), c.hidden) << c.name;
}

// A cover hides only what is drawn before it, not after it; a hidden quad hides nothing itself.
TEST(Occlusion, OrderDecides) {
  rt::DrawList list;
  list.reset(32, 32, {0, 0, 32, 32}, {0, 0, 0, 255});
  list.addRect(kSeeThrough, 0, 0, 8, 8, {255, 255, 255, 255});
  list.addRect(kOpaque, 0, 0, 32, 32, {255, 255, 255, 255});
  list.addRect(kSeeThrough, 0, 0, 8, 8, {255, 255, 255, 255});
  rt::Occlusion occlusion;
  EXPECT_EQ(occlusion.hiddenQuads(list, [](uint32_t t) { return t == kOpaque; }), (std::vector<bool>{true, false, false}));
  // The same occlusion on a smaller list: nothing of the last frame's coverage is left over.
  list.reset(32, 32, {0, 0, 32, 32}, {0, 0, 0, 255});
  list.addRect(kSeeThrough, 0, 0, 8, 8, {255, 255, 255, 255});
  EXPECT_EQ(occlusion.hiddenQuads(list, [](uint32_t t) { return t == kOpaque; }), (std::vector<bool>{false}));
}

}  // namespace
