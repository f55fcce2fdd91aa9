#include "runtime/platform/web/StbGlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

#include "runtime/base/Log.h"

namespace rt::platform {

namespace {
constexpr int kMaxPixelSize = 1024;
}  // namespace

struct StbGlyphAtlas::Font {
  stbtt_fontinfo info;
};

StbGlyphAtlas::StbGlyphAtlas(std::string fontFile, Upload upload)
    : fontFile_(std::move(fontFile)), upload_(std::move(upload)) {}

StbGlyphAtlas::~StbGlyphAtlas() { delete font_; }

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

FontMetrics StbGlyphAtlas::metrics(int pixelSize) {
  if (!ready()) return {};
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &lineGap);
  // The pixel size is the font's em height, as the desktop's text library takes it.
  const float scale = stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(pixelSize));
  const int height = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale)) -
                     static_cast<int>(std::floor(static_cast<float>(descent) * scale));
  const int skip = static_cast<int>(std::lround(static_cast<float>(ascent - descent + lineGap) * scale));
  return {height, std::max(skip, height)};
}

bool StbGlyphAtlas::openPage(int width, int height) {
  std::vector<uint8_t> clear(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  const uint32_t id = upload_(0, 0, 0, width, height, clear.data(), width, height);
  if (!id) return false;
  pages_.push_back({id, width, height});
  return true;
}

bool StbGlyphAtlas::glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) {
  uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codePoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    out = it->second;
    return out.advance > 0 || out.width > 0;
  }
  if (!ready()) return false;
  const int size = std::clamp(pixelSize, 1, kMaxPixelSize);
  const float scale = stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(size));
  int index = stbtt_FindGlyphIndex(&font_->info, static_cast<int>(codePoint));
  if (index == 0) index = stbtt_FindGlyphIndex(&font_->info, 0xFFFD);
  if (index == 0) index = stbtt_FindGlyphIndex(&font_->info, '?');
  GlyphInfo g;
  int advance, bearing;
  stbtt_GetGlyphHMetrics(&font_->info, index, &advance, &bearing);
  g.advance = static_cast<int>(std::lround(static_cast<float>(advance) * scale));
  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &lineGap);
  const int baseline = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&font_->info, index, scale, scale, &x0, &y0, &x1, &y1);
  // The quad spans the pen's advance and the line's glyph box, as the desktop's glyphs do; the outline is
  // drawn into it at its bearing and under the baseline.
  const int boxW = std::max(g.advance, x1), boxH = metrics(size).height;
  const int w = x1 - x0, h = y1 - y0;
  if (boxW > 0 && boxH > 0 && w > 0 && h > 0) {
    std::vector<uint8_t> coverage(static_cast<size_t>(boxW) * static_cast<size_t>(boxH), 0);
    const int ox = std::max(0, x0), oy = std::max(0, baseline + y0);
    const int cw = std::min(w, boxW - ox), chh = std::min(h, boxH - oy);
    if (cw > 0 && chh > 0)
      stbtt_MakeGlyphBitmap(&font_->info, coverage.data() + static_cast<size_t>(oy) * boxW + ox, cw, chh, boxW, scale,
                            scale, index);
    std::vector<uint8_t> rgba(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
      rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255;
      rgba[4 * i + 3] = coverage[i];
    }
    if (auto at = packer_.place(boxW, boxH, [this](int pw, int ph) { return openPage(pw, ph); })) {
      const Page& page = pages_[at->page];
      upload_(page.id, at->x, at->y, boxW, boxH, rgba.data(), page.width, page.height);
      g.texture = page.id;
      packer_.describe(*at, boxW, boxH, g);
    }
  }
  glyphs_[key] = g;
  out = g;
  return g.advance > 0 || g.width > 0;
}

}  // namespace rt::platform
