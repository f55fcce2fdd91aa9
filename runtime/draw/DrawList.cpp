/*
 * Collects a frame's quads into shared vertex and index arrays, split into batches by texture, and
 * compares whole frames. reset() must come before a frame's first quad, or the quads join those of
 * the previous frame. addRect() passes through addQuad(), which keeps the batch counts in step
 * with the arrays.
 */
#include "runtime/draw/DrawList.h"

#include <cmath>
#include <cstring>

namespace rt {

namespace {
uint8_t toByte(float v) {
  // The two range tests keep the cast below within a byte; 0.5 becomes 127.5 and then 128.
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  // lround of the float product without the library call: for a positive value below 256 the half added in
  // double is exact, so truncation rounds half away from zero as lround does.
  return static_cast<uint8_t>(static_cast<double>(v * 255.0f) + 0.5);
}
}  // namespace

Rgba8 toRgba8(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

namespace {
template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  // The empty test keeps memcmp from being given a null data(). Comparing bytes makes 0.0 and -0.0
  // differ, and NaNs with the same bits equal.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
static_assert(sizeof(DrawVertex) == 5 * 4 && sizeof(DrawBatch) == 5 * 4, "vertices and batches compare as bytes: no padding");
}  // namespace

bool operator==(const DrawList& a, const DrawList& b) {
  return a.outputWidth_ == b.outputWidth_ && a.outputHeight_ == b.outputHeight_ && a.view_ == b.view_ &&
         a.background_ == b.background_ && sameBytes(a.batches_, b.batches_) && sameBytes(a.indices_, b.indices_) &&
         sameBytes(a.vertices_, b.vertices_);
}

void DrawList::reset(int outputWidth, int outputHeight, PixelRect view, Rgba8 background) {
  outputWidth_ = outputWidth;
  outputHeight_ = outputHeight;
  view_ = view;
  background_ = background;
  // clear() keeps the capacity, so later frames can reuse the memory.
  vertices_.clear();
  indices_.clear();
  batches_.clear();
}

void DrawList::addQuad(uint32_t texture, const float (&xy)[8], const float (&uv)[8], Rgba8 color) {
  if (batches_.empty() || batches_.back().texture != texture)
    batches_.push_back({texture, static_cast<uint32_t>(vertices_.size()), 0, static_cast<uint32_t>(indices_.size()), 0});
  DrawBatch& b = batches_.back();
  // Indices count from the batch's first vertex: a batch's second quad has base 4 and adds 4, 5,
  // 6, 4, 6, 7, while a new batch starts again at 0.
  int base = static_cast<int>(b.vertexCount);
  for (int i = 0; i < 4; ++i) vertices_.push_back({xy[2 * i], xy[2 * i + 1], color, uv[2 * i], uv[2 * i + 1]});
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
  b.vertexCount += 4;
  b.indexCount += 6;
}

void DrawList::addRect(uint32_t texture, float x, float y, float width, float height, Rgba8 color, float u0, float v0,
                       float u1, float v1) {
  const float xy[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
  const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
  addQuad(texture, xy, uv, color);
}

}  // namespace rt
