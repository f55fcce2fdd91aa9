#include "runtime/platform/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rt {

namespace {

struct Box {
  float x0, y0, x1, y1;
};

Box boundsOf(const DrawVertex* v) {
  Box b{v[0].x, v[0].y, v[0].x, v[0].y};
  for (int k = 1; k < 4; ++k) {
    b.x0 = std::min(b.x0, v[k].x), b.x1 = std::max(b.x1, v[k].x);
    b.y0 = std::min(b.y0, v[k].y), b.y1 = std::max(b.y1, v[k].y);
  }
  return b;
}

// True when the quad fills its bounds, on whole pixels, with full alpha at every corner.
bool coversItsBounds(const DrawVertex* v, const Box& b) {
  if (!(b.x1 > b.x0 && b.y1 > b.y0)) return false;
  if (b.x0 != std::floor(b.x0) || b.x1 != std::floor(b.x1) || b.y0 != std::floor(b.y0) || b.y1 != std::floor(b.y1))
    return false;
  // Each corner at a corner of the bounds, all four of them: a rectangle, not a fold or a turn.
  bool corner[2][2] = {};
  for (int k = 0; k < 4; ++k) {
    if ((v[k].x != b.x0 && v[k].x != b.x1) || (v[k].y != b.y0 && v[k].y != b.y1) || v[k].color.a != 255) return false;
    corner[v[k].x == b.x1][v[k].y == b.y1] = true;
  }
  return corner[0][0] && corner[0][1] && corner[1][0] && corner[1][1];
}

}  // namespace

const std::vector<bool>& Occlusion::hiddenQuads(const DrawList& list,
                                                const std::function<bool(uint32_t texture)>& opaque) {
  const std::vector<DrawVertex>& vertices = list.vertices();
  const size_t quads = vertices.size() / 4;
  hidden_.assign(quads, false);
  const int w = list.outputWidth(), h = list.outputHeight();
  if (w <= 0 || h <= 0 || quads == 0) return hidden_;
  textures_.assign(quads, DrawList::kNoTexture);
  for (const DrawBatch& b : list.batches())
    for (size_t q = b.firstVertex / 4; q < (b.firstVertex + b.vertexCount) / 4 && q < quads; ++q) textures_[q] = b.texture;
  covered_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The last drawn comes first: a quad is hidden by what is drawn after it.
  for (size_t q = quads; q-- > 0;) {
    const DrawVertex* v = &vertices[q * 4];
    const Box b = boundsOf(v);
    if (!std::isfinite(b.x0 + b.x1 + b.y0 + b.y1)) continue;
    // The output pixels the quad's bounds touch; a quad wholly off the output touches none and is left as it is.
    const float px0 = std::max(std::floor(b.x0), 0.0f), py0 = std::max(std::floor(b.y0), 0.0f);
    const float px1 = std::min(std::ceil(b.x1), fw), py1 = std::min(std::ceil(b.y1), fh);
    if (!(px1 > px0 && py1 > py0)) continue;
    const int x0 = static_cast<int>(px0), y0 = static_cast<int>(py0), x1 = static_cast<int>(px1), y1 = static_cast<int>(py1);
    bool all = true;
    for (int y = y0; y < y1 && all; ++y)
      all = std::memchr(&covered_[static_cast<size_t>(y) * w + x0], 0, static_cast<size_t>(x1 - x0)) == nullptr;
    hidden_[q] = all;
    if (all || !coversItsBounds(v, b) || !opaque(textures_[q])) continue;
    // A cover on whole pixels fills exactly [x0, x1) x [y0, y1) of its bounds.
    for (int y = y0; y < y1; ++y) std::memset(&covered_[static_cast<size_t>(y) * w + x0], 1, static_cast<size_t>(x1 - x0));
  }
  return hidden_;
}

}  // namespace rt
