#include "runtime/draw/GlyphAtlas.h"

#include <algorithm>

namespace rt {

FontMetrics GlyphAtlas::metrics(int pixelSize) { return fontMetrics(std::clamp(pixelSize, 1, kMaxPixelSize)); }

bool GlyphAtlas::glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) {
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(pixelSize)) << 32) | codePoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    out = it->second;
    return out.advance > 0 || out.width > 0;
  }
  Bitmap bitmap;
  if (!rasterise(std::clamp(pixelSize, 1, kMaxPixelSize), codePoint, bitmap)) return false;
  GlyphInfo g;
  g.advance = bitmap.advance;
  if (bitmap.width > 0 && bitmap.height > 0) {
    // A glyph whose page cannot be made keeps its advance and is drawn as nothing.
    const auto at = packer_.place(bitmap.width, bitmap.height, [this](int w, int h) {
      const auto texture = openPage(w, h);
      if (texture) pages_.push_back({*texture, w, h});
      return texture.has_value();
    });
    if (at) {
      const Page& page = pages_[at->page];
      upload(page.texture, page.width, page.height, at->x, at->y, bitmap);
      g.texture = page.texture;
      packer_.describe(*at, bitmap.width, bitmap.height, g);
    }
  }
  glyphs_[key] = g;
  out = g;
  return g.advance > 0 || g.width > 0;
}

}  // namespace rt
