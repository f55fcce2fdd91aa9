// Shelf packing of glyph bitmaps into atlas pages.
#include "runtime/draw/GlyphPacker.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using rt::GlyphPacker;
constexpr int kPage = GlyphPacker::kPageSize, kPad = GlyphPacker::kPadding;

// Stands in for a backend that grants every page and notes its size. The callback from open()
// holds a pointer to this object, so the object must outlive the place() call it is passed to.
struct Opened {
  std::vector<std::pair<int, int>> sizes;
  GlyphPacker::OpenPage open() {
    return [this](int w, int h) {
      sizes.emplace_back(w, h);
      return true;
    };
  }
};

TEST(GlyphPackerTest, FillsShelvesLeftToRightThenOpensTheNextShelfAndPage) {
  struct Step {
    int width, height;
    size_t page;
    int x, y;
    const char* why;
  };
  const int wide = kPage / 2 - kPad;  // two of them fill a row to the pixel, padding included
  // The steps share one packer, so each expected place depends on the glyphs before it and the
  // order matters. The first shelf is 20 + kPad high, set by its tallest glyph, and the second 8 +
  // kPad, which puts the third at their sum.
  const Step steps[] = {
      {10, 20, 0, 0, 0, "the first glyph opens a page at its corner"},
      {30, 12, 0, 10 + kPad, 0, "beside it, padded"},
      {wide, 5, 0, 10 + kPad + 30 + kPad, 0, "still fits in the row"},
      {wide, 8, 0, 0, 20 + kPad, "the row is full: a new shelf under the tallest glyph of the last"},
      {wide, 8, 0, wide + kPad, 20 + kPad, "fills that row to the page's edge"},
      {5, kPage - (20 + kPad) - (8 + kPad) - kPad, 0, 0, 20 + kPad + 8 + kPad, "the last shelf reaches the bottom"},
      {5, 2, 0, 5 + kPad, 20 + kPad + 8 + kPad, "a short glyph beside it on that shelf"},
      {kPage - kPad, 1, 1, 0, 0, "no row on the first page has room: a second page"},
  };
  GlyphPacker packer;
  Opened opened;
  for (const Step& s : steps) {
    auto at = packer.place(s.width, s.height, opened.open());
    ASSERT_TRUE(at) << s.why;
    EXPECT_EQ(at->page, s.page) << s.why;
    EXPECT_EQ(at->x, s.x) << s.why;
    EXPECT_EQ(at->y, s.y) << s.why;
  }
  EXPECT_EQ(packer.pageCount(), 2u);
  EXPECT_EQ(opened.sizes, (std::vector<std::pair<int, int>>{{kPage, kPage}, {kPage, kPage}}));
}

TEST(GlyphPackerTest, AGlyphLargerThanAPageGetsAPageOfItsOwnSize) {
  GlyphPacker packer;
  Opened opened;
  // Opens page 0 at the normal size and leaves it nearly empty, for the last check of this test.
  ASSERT_TRUE(packer.place(4, 4, opened.open()));
  auto big = packer.place(kPage + 100, 40, opened.open());
  ASSERT_TRUE(big);
  EXPECT_EQ(big->page, 1u);
  ASSERT_EQ(opened.sizes.size(), 2u);
  // Only the side that is too small grows: 40 fits in the normal height, so that stays kPage.
  EXPECT_EQ(opened.sizes[1], std::make_pair(kPage + 100 + kPad, kPage)) << "wide enough for the glyph and its padding";
  rt::GlyphInfo g;
  packer.describe(*big, kPage + 100, 40, g);
  EXPECT_EQ(g.width, kPage + 100);
  EXPECT_EQ(g.height, 40);
  EXPECT_FLOAT_EQ(g.u0, 0.0f);
  // Divided by this page's own width, not by kPageSize, which would give a value above 1.
  EXPECT_FLOAT_EQ(g.u1, static_cast<float>(kPage + 100) / static_cast<float>(kPage + 100 + kPad));
  EXPECT_FLOAT_EQ(g.v1, 40.0f / kPage);
  auto small = packer.place(4, 4, opened.open());
  ASSERT_TRUE(small);
  EXPECT_EQ(small->page, 0u) << "the first page still has room";
}

TEST(GlyphPackerTest, APageThatCannotBeMadeGivesNoPlaceAndIsAskedForAgainLater) {
  GlyphPacker packer;
  int asked = 0;
  // The comma counts the call and then returns false, which refuses the page.
  auto refuse = [&asked](int, int) { return ++asked, false; };
  EXPECT_FALSE(packer.place(8, 8, refuse));
  EXPECT_EQ(packer.pageCount(), 0u);
  Opened opened;
  auto at = packer.place(8, 8, opened.open());
  ASSERT_TRUE(at);
  EXPECT_EQ(at->page, 0u) << "the refused page was never counted";
  // Still 1, since the second place() was given the other callback.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(opened.sizes.size(), 1u);
}

TEST(GlyphPackerTest, PlacesStayOnTheirPageAndNeverOverlapWithTheirPadding) {
  GlyphPacker packer;
  Opened opened;
  struct Rect {
    size_t page;
    int x, y, w, h;
  };
  std::vector<Rect> placed;
  // The fixed seed repeats the same sizes on each run with a given standard library, so a failing
  // glyph number can be found again.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> side(1, 90);
  for (int i = 0; i < 600; ++i) {
    const int w = side(random), h = side(random);
    auto at = packer.place(w, h, opened.open());
    ASSERT_TRUE(at);
    rt::GlyphInfo g;
    packer.describe(*at, w, h, g);
    // Each granted page adds one entry to sizes, so the page number serves as its index. at()
    // throws if a page was never opened.
    const auto [pw, ph] = opened.sizes.at(at->page);
    // The padding to the right and below must fit on the page as well, not only the glyph.
    EXPECT_TRUE(at->x >= 0 && at->y >= 0 && at->x + w + kPad <= pw && at->y + h + kPad <= ph) << "glyph " << i;
    EXPECT_FLOAT_EQ(g.u0 * static_cast<float>(pw), static_cast<float>(at->x));
    EXPECT_FLOAT_EQ(g.v1 * static_cast<float>(ph), static_cast<float>(at->y + h));
    for (const Rect& r : placed) {
      // Two glyphs are apart if their pages differ, or if on either axis one starts at or past the
      // other's end plus padding. After a glyph 10 wide at x 0, a neighbour in the same rows may
      // start at 10 + kPad but not one pixel earlier.
      const bool apart = r.page != at->page || at->x >= r.x + r.w + kPad || r.x >= at->x + w + kPad ||
                         at->y >= r.y + r.h + kPad || r.y >= at->y + h + kPad;
      ASSERT_TRUE(apart) << "glyph " << i << " overlaps an earlier one on page " << r.page;
    }
    placed.push_back({at->page, at->x, at->y, w, h});
  }
  // With a single page the check for differing pages above would never have been put to use.
  EXPECT_GT(packer.pageCount(), 1u) << "the run fills more than one page";
}

}  // namespace
