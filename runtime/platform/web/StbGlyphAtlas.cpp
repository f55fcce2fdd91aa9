/*
 * Rasterises glyphs of a single font file on demand. Metrics and glyph requests both pass through
 * ready(), which loads the font at the first of them and remembers the outcome. A glyph is drawn
 * as coverage, widened to RGBA in one reused buffer, and reaches a texture page through the
 * callback given at construction.
 */
#include "runtime/platform/web/StbGlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

#include "runtime/base/Log.h"

namespace rt::platform {

// stb_truetype keeps a pointer to the font bytes instead of copying them, so data_ must stay
// unchanged for as long as info is used.
struct StbGlyphAtlas::Font {
  stbtt_fontinfo info;
};

StbGlyphAtlas::StbGlyphAtlas(std::string fontFile, Upload upload)
    : fontFile_(std::move(fontFile)), upload_(std::move(upload)) {}

StbGlyphAtlas::~StbGlyphAtlas() { delete font_; }

// Loads at most once: a failure is remembered too, so later calls return false without touching
// the file. The emptiness test comes first, so stb_truetype is not handed a null pointer.
bool StbGlyphAtlas::ready() {
  if (tried_) return !failed_;
  tried_ = true;
  std::ifstream in(fontFile_, std::ios::binary);
  data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  font_ = new Font;
  if (data_.empty() || !stbtt_InitFont(&font_->info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
    failed_ = true;  // one message, not one per frame
    Log::error("text cannot be drawn: font " + fontFile_ + " cannot be read");
  }
  return !failed_;
}

FontMetrics StbGlyphAtlas::fontMetrics(int pixelSize) {
  if (!ready()) return {};
  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &lineGap);
  // The pixel size is the font's em height, as the desktop's text library takes it.
  const float scale = stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(pixelSize));
  // Descent is negative below the baseline, and each edge is rounded outwards so no row is lost.
  // With a scale of 0.016, ascent 900, descent -200 and no gap, the height is 15 - (-4) = 19,
  // while the line skip rounds 17.6 to 18 and is then raised to 19 so that lines do not overlap.
  const int height = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale)) -
                     static_cast<int>(std::floor(static_cast<float>(descent) * scale));
  const int skip = static_cast<int>(std::lround(static_cast<float>(ascent - descent + lineGap) * scale));
  return {height, std::max(skip, height)};
}

std::optional<uint32_t> StbGlyphAtlas::openPage(int width, int height) {
  std::vector<uint8_t> clear(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  // Id 0 asks the callback for a new texture, and an id of 0 coming back means it failed. The page
  // starts fully transparent.
  const uint32_t id = upload_(0, 0, 0, width, height, clear.data(), width, height);
  if (!id) return std::nullopt;
  return id;
}

void StbGlyphAtlas::upload(uint32_t texture, int pageWidth, int pageHeight, int x, int y, const Bitmap& bitmap) {
  upload_(texture, x, y, bitmap.width, bitmap.height, static_cast<const uint8_t*>(bitmap.pixels), pageWidth,
          pageHeight);
}

bool StbGlyphAtlas::rasterise(int pixelSize, char32_t codePoint, Bitmap& out) {
  if (!ready()) return false;
  const float scale = stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(pixelSize));
  int index = stbtt_FindGlyphIndex(&font_->info, static_cast<int>(codePoint));
  // Index 0 means the font lacks the character. The replacement character is tried, then the
  // question mark; if both are missing, the font's own glyph 0 is drawn.
  if (index == 0) index = stbtt_FindGlyphIndex(&font_->info, 0xFFFD);
  if (index == 0) index = stbtt_FindGlyphIndex(&font_->info, '?');
  int advance, bearing;
  stbtt_GetGlyphHMetrics(&font_->info, index, &advance, &bearing);
  out.advance = static_cast<int>(std::lround(static_cast<float>(advance) * scale));
  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &lineGap);
  // Rounded up exactly as in fontMetrics, so the baseline row fits the box height taken from
  // there.
  const int baseline = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&font_->info, index, scale, scale, &x0, &y0, &x1, &y1);
  // The quad spans the pen's advance and the line's glyph box, as the desktop's glyphs do; the outline is
  // drawn into it at its bearing and under the baseline.
  const int boxW = std::max(out.advance, x1), boxH = fontMetrics(pixelSize).height;
  const int w = x1 - x0, h = y1 - y0;
  if (boxW <= 0 || boxH <= 0 || w <= 0 || h <= 0) return true;  // nothing to draw: the advance alone
  std::vector<uint8_t> coverage(static_cast<size_t>(boxW) * static_cast<size_t>(boxH), 0);
  // The glyph box has y growing downwards from the baseline: with the baseline at 15 and y0 at
  // -11, drawing starts in row 4. Negative offsets are held at 0 and the extents cut to the box,
  // which keeps the rasteriser inside coverage.
  const int ox = std::max(0, x0), oy = std::max(0, baseline + y0);
  const int cw = std::min(w, boxW - ox), chh = std::min(h, boxH - oy);
  if (cw > 0 && chh > 0)
    stbtt_MakeGlyphBitmap(&font_->info, coverage.data() + static_cast<size_t>(oy) * boxW + ox, cw, chh, boxW, scale,
                          scale, index);
  rgba_.resize(coverage.size() * 4);
  for (size_t i = 0; i < coverage.size(); ++i) {
    rgba_[4 * i] = rgba_[4 * i + 1] = rgba_[4 * i + 2] = 255;
    rgba_[4 * i + 3] = coverage[i];
  }
  out.width = boxW;
  out.height = boxH;
  // Points into the member buffer, so the pixels must be uploaded before the next rasterise call
  // overwrites them.
  out.pixels = rgba_.data();
  out.pitch = boxW * 4;
  return true;
}

}  // namespace rt::platform
