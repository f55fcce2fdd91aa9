#include "runtime/draw/GlyphAtlas.h"

#include <algorithm>

#include "runtime/base/Error.h"

namespace rt {

FontMetrics GlyphAtlas::metrics(int pixelSize) { return fontMetrics(std::clamp(pixelSize, 1, kMaxPixelSize)); }

bool GlyphAtlas::glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) {
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(pixelSize)) << 32) | codePoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    out = it->second;
    return out.advance > 0 || out.width > 0;
  }
  const int size = std::clamp(pixelSize, 1, kMaxPixelSize);
  const bool later = measures();
  Bitmap bitmap;
  if (!(later ? measure(size, codePoint, bitmap) : rasterise(size, codePoint, bitmap))) return false;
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
      if (later)
        waiting_[page.texture].push_back({at->x, at->y, bitmap.width, bitmap.height, size, codePoint});
      else
        upload(page.texture, page.width, page.height, at->x, at->y, bitmap);
      g.texture = page.texture;
      packer_.describe(*at, bitmap.width, bitmap.height, g);
    }
  }
  glyphs_[key] = g;
  out = g;
  return g.advance > 0 || g.width > 0;
}

void GlyphAtlas::realise(uint32_t texture, const DrawVertex* quad) {
  auto it = waiting_.find(texture);
  if (it == waiting_.end()) return;
  const auto page = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.texture == texture; });
  RT_ASSERT(page != pages_.end(), "glyphs wait on a page the atlas has not opened");
  // The quad's middle in page pixels lies inside the glyph it draws, however a clip has cut the quad.
  const float u = (quad[0].u + quad[2].u) / 2 * static_cast<float>(page->width);
  const float v = (quad[0].v + quad[2].v) / 2 * static_cast<float>(page->height);
  std::vector<Waiting>& list = it->second;
  const auto glyph = std::find_if(list.begin(), list.end(), [&](const Waiting& w) {
    return u >= static_cast<float>(w.x) && u < static_cast<float>(w.x + w.width) && v >= static_cast<float>(w.y) &&
           v < static_cast<float>(w.y + w.height);
  });
  if (glyph == list.end()) return;
  const Waiting w = *glyph;
  list.erase(glyph);
  if (list.empty()) waiting_.erase(it);
  Bitmap bitmap;
  if (!rasterise(w.pixelSize, w.codePoint, bitmap) || !bitmap.pixels) return;
  // The place was made for what measure() said; a bitmap of another size is cut to it, never spilling onto a
  // neighbour.
  bitmap.width = std::min(bitmap.width, w.width);
  bitmap.height = std::min(bitmap.height, w.height);
  if (bitmap.width > 0 && bitmap.height > 0) upload(texture, page->width, page->height, w.x, w.y, bitmap);
}

}  // namespace rt
