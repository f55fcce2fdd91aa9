// What a frame draws again of the last one: the bounds of the quads that differ, old and new, grown to the quads
// they touch, or the whole output when the frame cannot be compared.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/draw/DrawList.h"
#include "runtime/platform/FrameDamage.h"

namespace {

struct Quad {
  uint32_t texture;
  float x, y, width, height;
  uint8_t alpha = 255;
};

// A 100 x 80 output whose view is the 80 x 80 square right of a 20-pixel bar.
constexpr rt::PixelRect kView{20, 0, 80, 80};
constexpr rt::PixelRect kWhole{0, 0, 100, 80};

rt::DrawList listOf(const std::vector<Quad>& quads, rt::Rgba8 background = {255, 255, 255, 255}, rt::PixelRect view = kView) {
  rt::DrawList list;
  list.reset(100, 80, view, background);
  for (const Quad& q : quads) list.addRect(q.texture, q.x, q.y, q.width, q.height, {255, 255, 255, q.alpha});
  return list;
}

std::string text(rt::PixelRect r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// The last quad lies on the second.
const std::vector<Quad> kScene = {
    {1, 30, 10, 10, 10}, {2, 50, 10, 10, 10}, {1, 70, 40, 8.5f, 8.5f}, {0, 40, 60, 20, 5}, {0, 55, 15, 2, 2}};

TEST(FrameDamage, TheQuadsThatDifferOldAndNewOrTheWholeOutput) {
  struct Case {
    const char* name;
    std::function<rt::DrawList()> next;
    rt::PixelRect expected;
    uint64_t epoch = 0;
    bool alwaysWhole = false;  // the same frame again is drawn whole again
  };
  auto with = [](std::function<void(std::vector<Quad>&)> change) {
    return [change] {
      std::vector<Quad> quads = kScene;
      change(quads);
      return listOf(quads);
    };
  };
  const Case cases[] = {
      {"the same frame", [] { return listOf(kScene); }, {}},
      // Old bounds 50..60, new 51..61, one more pixel each side.
      {"a quad one pixel to the right", with([](auto& q) { q[1].x = 51; }), {49, 9, 13, 12}},
      {"a quad that fades", with([](auto& q) { q[3].alpha = 100; }), {39, 59, 22, 7}},
      // The small quad's bounds touch the larger one below it, which is drawn again whole.
      {"a quad on another fades", with([](auto& q) { q[4].alpha = 100; }), {49, 9, 12, 12}},
      // The texture changes, so does the batching; the quad's place does not.
      {"a quad of another picture", with([](auto& q) { q[1].texture = 3; }), {49, 9, 12, 12}},
      {"two quads far apart", with([](auto& q) {
         q[0].y = 11;
         q[3].y = 61;
       }), {29, 9, 32, 58}},
      {"a quad on half pixels", with([](auto& q) { q[2].x = 70.5f; }), {69, 39, 11, 11}},
      {"a quad added between others", with([](auto& q) { q.insert(q.begin() + 2, Quad{0, 25, 30, 4, 4}); }), {24, 29, 6, 6}},
      {"a quad gone", with([](auto& q) { q.erase(q.begin()); }), {29, 9, 12, 12}},
      {"a quad added at the end", with([](auto& q) { q.push_back(Quad{2, 90, 70, 4, 4}); }), {89, 69, 6, 6}},
      // Changes are drawn clipped to the view: one reaching over the bar or past the output changes the view only.
      {"a quad moved half over the bar", with([](auto& q) { q[0].x = 15; }), {20, 9, 21, 12}},
      {"a quad moved out of the view", with([](auto& q) { q[0].x = -30; }), {29, 9, 12, 12}},
      {"a quad wholly on the bar", with([](auto& q) { q.push_back(Quad{0, 2, 2, 10, 10}); }), {}},
      {"a corner that is not a number", with([](auto& q) { q[1].x = NAN; }), kWhole, 0, true},
      {"a corner at infinity", with([](auto& q) { q[1].width = INFINITY; }), kWhole, 0, true},
      {"another background", [] { return listOf(kScene, {0, 0, 0, 255}); }, kWhole},
      {"another view", [] { return listOf(kScene, {255, 255, 255, 255}, {10, 0, 80, 80}); }, kWhole},
      {"a picture's pixels changed", [] { return listOf(kScene); }, kWhole, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::FrameDamage damage;
    ASSERT_EQ(text(damage.update(listOf(kScene), 0)), text(kWhole)) << "the first frame is drawn whole";
    EXPECT_EQ(text(damage.update(c.next(), c.epoch)), text(c.expected));
    EXPECT_EQ(text(damage.update(c.next(), c.epoch)), text(c.alwaysWhole ? kWhole : rt::PixelRect{}))
        << "nothing changes the second time";
  }
}

TEST(FrameDamage, TheQuadsDrawnAgainAreThoseThatTouchThePart) {
  rt::FrameDamage damage;
  damage.update(listOf(kScene), 0);
  EXPECT_EQ(damage.touched(), std::vector<bool>(5, true)) << "a whole frame draws every quad";
  std::vector<Quad> faded = kScene;
  faded[4].alpha = 100;
  damage.update(listOf(faded), 0);
  EXPECT_EQ(damage.touched(), (std::vector<bool>{false, true, false, false, true}));
  damage.update(listOf(faded), 0);
  EXPECT_EQ(damage.touched(), std::vector<bool>(5, false)) << "an unchanged frame draws none";
}

TEST(FrameDamage, ALostFrameOrAnotherOutputIsDrawnWhole) {
  rt::FrameDamage damage;
  damage.update(listOf(kScene), 0);
  damage.invalidate();
  EXPECT_EQ(text(damage.update(listOf(kScene), 0)), text(kWhole));
  EXPECT_EQ(text(damage.update(listOf(kScene), 0)), text(rt::PixelRect{}));
  // The output's size changes with the window: the whole new output is drawn.
  rt::DrawList larger;
  larger.reset(120, 80, kView, {255, 255, 255, 255});
  EXPECT_EQ(text(damage.update(larger, 0)), text(rt::PixelRect{0, 0, 120, 80}));
}

}  // namespace
