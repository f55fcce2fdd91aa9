// The glyph cache shared by the video backends, over a backend that records what it is asked.
#include "runtime/draw/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using rt::GlyphAtlas;
using rt::GlyphInfo;

// A font whose glyphs are advance x size boxes; code point ' ' has no pixels, 'x' neither pixels nor advance.
class FakeAtlas final : public GlyphAtlas {
 public:
  // The bitmap passed to upload() points into pixels_, which the next rasterised glyph overwrites,
  // so a record copies the numbers and one byte rather than the pointer. That byte is enough to
  // tell glyphs apart, because rasterise() fills the whole bitmap with the code point.
  struct Upload {
    uint32_t texture;
    int pageWidth, pageHeight, x, y, width, height;
    uint8_t firstByte;
  };
  bool fontReadable = true;
  bool pagesCanBeMade = true;
  bool measuring = false;  // measures glyphs, so that they wait to be realised
  int measured = 0;
  std::vector<std::pair<int, char32_t>> rasterised;  // (pixel size, code point) as the backend saw them
  std::vector<std::pair<int, int>> opened;
  std::vector<Upload> uploads;

 private:
  rt::FontMetrics fontMetrics(int pixelSize) override { return {pixelSize, pixelSize + 2}; }
  // A font that cannot be read returns false before anything is recorded, so rasterised holds only
  // the calls that succeeded.
  bool rasterise(int pixelSize, char32_t codePoint, Bitmap& out) override {
    if (!fontReadable) return false;
    rasterised.emplace_back(pixelSize, codePoint);
    // Half the pixel size, in whole numbers: size 20 gives an advance of 10 and a bitmap 10 wide
    // and 20 high.
    out.advance = codePoint == U'x' ? 0 : pixelSize / 2;
    // Returns with the size and pixels of out untouched, so only the advance is reported for these
    // two.
    if (codePoint == U' ' || codePoint == U'x') return true;
    // Four bytes a pixel, so size 20 takes 10 * 20 * 4 = 800 bytes. The buffer is a member because
    // out.pixels must stay valid after this returns, until upload() has read it.
    pixels_.assign(static_cast<size_t>(out.advance) * pixelSize * 4, static_cast<uint8_t>(codePoint));
    out.width = out.advance;
    out.height = pixelSize;
    out.pixels = pixels_.data();
    out.pitch = out.width * 4;
    return true;
  }
  bool measures() const override { return measuring; }
  // Must give the same advance and size as rasterise(): the place on the page is laid out from
  // these numbers, and the bitmap made later has to fit it. Calls are counted in measured and
  // leave rasterised alone, so a test can tell the two apart.
  bool measure(int pixelSize, char32_t codePoint, Bitmap& out) override {
    if (!fontReadable) return false;
    ++measured;
    out.advance = codePoint == U'x' ? 0 : pixelSize / 2;
    if (codePoint != U' ' && codePoint != U'x') {
      out.width = out.advance;
      out.height = pixelSize;
    }
    return true;
  }
  std::optional<uint32_t> openPage(int width, int height) override {
    if (!pagesCanBeMade) return std::nullopt;
    opened.emplace_back(width, height);
    // The size is taken after the page was added, so the first page is texture 101 and the second
    // 102. A refused page adds nothing and uses up no number.
    return static_cast<uint32_t>(100 + opened.size());
  }
  void upload(uint32_t texture, int pageWidth, int pageHeight, int x, int y, const Bitmap& b) override {
    uploads.push_back({texture, pageWidth, pageHeight, x, y, b.width, b.height,
                       *static_cast<const uint8_t*>(b.pixels)});
  }
  std::vector<uint8_t> pixels_;
};

TEST(GlyphAtlasTest, RasterisesEachSizeAndCodePointOnceAndUploadsItToItsPlace) {
  FakeAtlas atlas;
  GlyphInfo a, a2, b, big;
  ASSERT_TRUE(atlas.glyph(20, U'A', a));
  ASSERT_TRUE(atlas.glyph(20, U'B', b));
  ASSERT_TRUE(atlas.glyph(20, U'A', a2));
  ASSERT_TRUE(atlas.glyph(40, U'A', big));

  const std::vector<std::pair<int, char32_t>> expected{{20, U'A'}, {20, U'B'}, {40, U'A'}};
  EXPECT_EQ(atlas.rasterised, expected) << "the second 'A' at 20 comes from the cache";
  EXPECT_EQ(a2.texture, a.texture);
  EXPECT_EQ(a2.u0, a.u0);
  EXPECT_EQ(a2.advance, a.advance);

  // All three share the one page, side by side with the packer's padding between them.
  const int page = rt::GlyphPacker::kPageSize, pad = rt::GlyphPacker::kPadding;
  ASSERT_EQ(atlas.opened.size(), 1u);
  ASSERT_EQ(atlas.uploads.size(), 3u);
  EXPECT_EQ(atlas.uploads[0].texture, 101u);
  EXPECT_EQ(atlas.uploads[0].pageWidth, page);
  // 'A' is 10 wide at x 0, so 'B' starts after those 10 pixels and the padding.
  EXPECT_EQ(atlas.uploads[1].x, 10 + pad);
  EXPECT_EQ(atlas.uploads[1].firstByte, 'B') << "the bitmap handed over is the one just rasterised";
  EXPECT_EQ(atlas.uploads[2].x, 10 + pad + 10 + pad);
  EXPECT_EQ(atlas.uploads[2].width, 20);
  EXPECT_EQ(atlas.uploads[2].height, 40);

  EXPECT_EQ(b.texture, 101u);
  EXPECT_EQ(b.width, 10);
  EXPECT_EQ(b.height, 20);
  EXPECT_EQ(b.advance, 10);
  // Texture coordinates are pixel positions divided by the page size. The padding lies outside
  // them: u1 ends at the glyph's own 10 pixels.
  EXPECT_FLOAT_EQ(b.u0, static_cast<float>(10 + pad) / page);
  EXPECT_FLOAT_EQ(b.u1, static_cast<float>(10 + pad + 10) / page);
  EXPECT_FLOAT_EQ(b.v1, 20.0f / page);
}

TEST(GlyphAtlasTest, SizesOutsideTheFontsRangeAreDrawnAtItsEdgeButCachedAsAsked) {
  FakeAtlas atlas;
  GlyphInfo g;
  atlas.glyph(0, U'A', g);
  atlas.glyph(-5, U'A', g);
  // A space is enough to show the upper limit, and needs no bitmap or page of that size.
  atlas.glyph(GlyphAtlas::kMaxPixelSize + 1, U' ', g);
  // Sizes 0 and -5 are both drawn at 1, yet 'A' is rasterised twice, because the cache keeps them
  // under the sizes asked for.
  const std::vector<std::pair<int, char32_t>> expected{{1, U'A'}, {1, U'A'}, {GlyphAtlas::kMaxPixelSize, U' '}};
  EXPECT_EQ(atlas.rasterised, expected);
  EXPECT_EQ(atlas.metrics(0).height, 1);
  EXPECT_EQ(atlas.metrics(GlyphAtlas::kMaxPixelSize * 4).height, GlyphAtlas::kMaxPixelSize);
}

TEST(GlyphAtlasTest, AGlyphWithoutPixelsOrPageKeepsItsAdvanceAndIsDrawnAsNothing) {
  FakeAtlas atlas;
  GlyphInfo space, nothing;
  EXPECT_TRUE(atlas.glyph(20, U' ', space)) << "a space moves the pen";
  EXPECT_EQ(space.advance, 10);
  EXPECT_EQ(space.width, 0);
  EXPECT_EQ(space.texture, rt::DrawList::kNoTexture);
  EXPECT_FALSE(atlas.glyph(20, U'x', nothing)) << "neither pixels nor advance: nothing to draw";
  EXPECT_FALSE(atlas.glyph(20, U'x', nothing)) << "and the same from the cache";
  EXPECT_TRUE(atlas.opened.empty()) << "no page is opened for glyphs without pixels";

  // No page has been opened so far, so 'A' has to ask for one and is refused.
  atlas.pagesCanBeMade = false;
  GlyphInfo a;
  EXPECT_TRUE(atlas.glyph(20, U'A', a));
  EXPECT_EQ(a.advance, 10);
  EXPECT_EQ(a.width, 0);
  EXPECT_EQ(a.texture, rt::DrawList::kNoTexture);
  EXPECT_TRUE(atlas.uploads.empty());
  // Four requests gave three entries: ' ', 'x' and 'A'. The second 'x' was answered from the
  // cache, so an empty result is remembered too.
  EXPECT_EQ(atlas.rasterised.size(), 3u) << "the space and the empty glyph once each, then the glyph without a page";
}

TEST(GlyphAtlasTest, AFontThatCannotBeReadIsAskedForAgainLater) {
  FakeAtlas atlas;
  atlas.fontReadable = false;
  GlyphInfo g;
  EXPECT_FALSE(atlas.glyph(20, U'A', g));
  atlas.fontReadable = true;
  EXPECT_TRUE(atlas.glyph(20, U'A', g)) << "a failure of the font is not cached as the glyph";
  EXPECT_EQ(g.texture, 101u);
}

// A backend that measures has its glyphs placed at layout and rasterised only when a shown quad draws them: each
// quad realises the glyph under its middle (however a clip cut it), once, uploaded to the place laid out for it.
TEST(GlyphAtlasTest, MeasuredGlyphsWaitForAQuadThatShowsThem) {
  FakeAtlas atlas;
  atlas.measuring = true;
  GlyphInfo a, b, space;
  ASSERT_TRUE(atlas.glyph(20, U'A', a));
  ASSERT_TRUE(atlas.glyph(20, U'B', b));
  ASSERT_TRUE(atlas.glyph(20, U' ', space));
  EXPECT_EQ(atlas.measured, 3);
  EXPECT_TRUE(atlas.rasterised.empty()) << "laying out rasterises nothing";
  EXPECT_TRUE(atlas.uploads.empty());
  EXPECT_EQ(b.width, 10);
  EXPECT_EQ(b.advance, 10);
  // Waiting is asked by texture, not by glyph: it holds as long as some glyph placed on that page
  // has not been realised.
  ASSERT_TRUE(atlas.waiting(b.texture));

  // The quads as a draw list holds them; B's is cut to its right half.
  auto quad = [](const GlyphInfo& g, float uFrom) {
    rt::DrawList list;
    // The clip covers the whole 100 x 100 area, so addRect() has no reason to cut the 10 x 20
    // quad. The cut is imitated through uFrom alone.
    list.reset(100, 100, {0, 0, 100, 100}, {0, 0, 0, 255});
    list.addRect(g.texture, 0, 0, static_cast<float>(g.width), static_cast<float>(g.height), {255, 255, 255, 255},
                 uFrom, g.v0, g.u1, g.v1);
    return list;
  };
  // In page pixels B runs from 10 + pad to 20 + pad. Starting at 15 + pad puts the quad's middle
  // at 17.5 + pad, still inside B, so the glyph is found although the quad's left edge is not the
  // glyph's.
  const rt::DrawList bCut = quad(b, (b.u0 + b.u1) / 2);
  atlas.realise(b.texture, bCut.vertices().data());
  const std::vector<std::pair<int, char32_t>> onlyB{{20, U'B'}};
  EXPECT_EQ(atlas.rasterised, onlyB) << "the glyph the quad shows, and no other";
  ASSERT_EQ(atlas.uploads.size(), 1u);
  EXPECT_EQ(atlas.uploads[0].x, 10 + rt::GlyphPacker::kPadding) << "at the place laid out for it";
  EXPECT_EQ(atlas.uploads[0].width, 10);
  EXPECT_EQ(atlas.uploads[0].firstByte, 'B');
  // The same quad again, as when a later frame shows the same text: B has its pixels already, so
  // nothing is rasterised.
  atlas.realise(b.texture, bCut.vertices().data());
  EXPECT_EQ(atlas.rasterised.size(), 1u) << "a glyph is realised once";
  EXPECT_TRUE(atlas.waiting(a.texture)) << "A still waits";

  // A is the last placed glyph without pixels. The space was measured too but has no size, so it
  // does not keep the page waiting.
  const rt::DrawList aWhole = quad(a, a.u0);
  atlas.realise(a.texture, aWhole.vertices().data());
  EXPECT_EQ(atlas.rasterised.size(), 2u);
  EXPECT_EQ(atlas.uploads.size(), 2u);
  // A is uploaded second but sits at x 0, because places follow the order of layout and not the
  // order of realising.
  EXPECT_EQ(atlas.uploads[1].x, 0);
  EXPECT_FALSE(atlas.waiting(a.texture)) << "nothing waits once every placed glyph is realised";
  GlyphInfo again;
  ASSERT_TRUE(atlas.glyph(20, U'A', again));
  // The count stays at the three glyphs of the layout: realising A left its cached entry in use.
  EXPECT_EQ(atlas.measured, 3) << "from the cache";
}

}  // namespace
