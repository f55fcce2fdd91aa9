#include "runtime/platform/FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rt {

namespace {
// Growing the rectangle to the quads it touches takes a pass per step of a chain of overlapping quads that runs
// against the list's order; past this many the view is drawn whole.
constexpr int kMaxGrowth = 8;

bool empty(PixelRect r) { return r.width <= 0 || r.height <= 0; }

PixelRect unite(PixelRect a, PixelRect b) {
  if (empty(a)) return b;
  if (empty(b)) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

bool overlaps(PixelRect a, PixelRect b) {
  return !empty(a) && !empty(b) && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

bool contains(PixelRect outer, PixelRect inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// The whole pixels the corners touch, with one more on each side (a rasteriser's rounding), inside view; false
// when a corner is not finite.
bool boundsOf(const DrawVertex (&corners)[4], PixelRect view, PixelRect& out) {
  float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (const DrawVertex& v : corners) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    x0 = std::min(x0, v.x);
    y0 = std::min(y0, v.y);
    x1 = std::max(x1, v.x);
    y1 = std::max(y1, v.y);
  }
  // Clamped before the conversion, so that no value outside int's range is converted.
  auto clamp = [](float v, int lo, int hi) {
    return static_cast<int>(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
  };
  const int left = clamp(std::floor(x0) - 1, view.x, view.x + view.width);
  const int top = clamp(std::floor(y0) - 1, view.y, view.y + view.height);
  const int right = clamp(std::ceil(x1) + 1, view.x, view.x + view.width);
  const int bottom = clamp(std::ceil(y1) + 1, view.y, view.y + view.height);
  out = left < right && top < bottom ? PixelRect{left, top, right - left, bottom - top} : PixelRect{};
  return true;
}
}  // namespace

bool FrameDamage::quadsOf(const DrawList& list, std::vector<Quad>& out) {
  out.clear();
  const auto& vertices = list.vertices();
  for (const DrawBatch& b : list.batches()) {
    if (b.firstVertex % 4 != 0 || b.vertexCount % 4 != 0 || b.indexCount != b.vertexCount / 4 * 6) return false;
    for (uint32_t k = 0; k < b.vertexCount; k += 4) {
      Quad q{b.texture, {}};
      std::memcpy(q.corners, vertices.data() + b.firstVertex + k, sizeof q.corners);
      out.push_back(q);
    }
  }
  return true;
}

PixelRect FrameDamage::whole(const DrawList& list) {
  touched_.assign(list.quadCount(), true);
  return {0, 0, list.outputWidth(), list.outputHeight()};
}

PixelRect FrameDamage::update(const DrawList& list, uint64_t contentEpoch) {
  const bool comparable = valid_ && list.outputWidth() == outputWidth_ && list.outputHeight() == outputHeight_ &&
                          list.view() == view_ && list.background() == background_ && contentEpoch == epoch_;
  valid_ = quadsOf(list, next_);
  outputWidth_ = list.outputWidth();
  outputHeight_ = list.outputHeight();
  view_ = list.view();
  background_ = list.background();
  epoch_ = contentEpoch;
  std::swap(quads_, next_);
  if (!comparable || !valid_) return whole(list);
  const std::vector<Quad>& before = next_;
  const std::vector<Quad>& after = quads_;
  bounds_.resize(after.size());
  for (size_t i = 0; i < after.size(); ++i)
    if (!boundsOf(after[i].corners, view_, bounds_[i])) return whole(list);

  // What differs, old and new.
  auto equal = [](const Quad& a, const Quad& b) {
    return a.texture == b.texture && std::memcmp(a.corners, b.corners, sizeof a.corners) == 0;
  };
  PixelRect region;
  bool finite = true;
  auto addBefore = [&](size_t i) {
    PixelRect r;
    finite = boundsOf(before[i].corners, view_, r) && finite;
    region = unite(region, r);
  };
  if (before.size() == after.size()) {
    for (size_t i = 0; i < after.size(); ++i)
      if (!equal(before[i], after[i])) {
        addBefore(i);
        region = unite(region, bounds_[i]);
      }
  } else {
    size_t start = 0, end = 0;
    const size_t shorter = std::min(before.size(), after.size());
    while (start < shorter && equal(before[start], after[start])) ++start;
    while (end < shorter - start && equal(before[before.size() - 1 - end], after[after.size() - 1 - end])) ++end;
    for (size_t i = start; i < before.size() - end; ++i) addBefore(i);
    for (size_t i = start; i < after.size() - end; ++i) region = unite(region, bounds_[i]);
  }
  if (!finite) return whole(list);

  // Grown until it holds every quad it touches, so that no quad drawn again reaches out of it.
  for (int pass = 0, grown = 1; grown && !empty(region); ++pass) {
    if (pass == kMaxGrowth || region == view_) return whole(list);
    grown = 0;
    for (const PixelRect& r : bounds_)
      if (overlaps(r, region) && !contains(region, r)) {
        region = unite(region, r);
        grown = 1;
      }
  }
  if (region == view_) return whole(list);
  touched_.resize(after.size());
  for (size_t i = 0; i < after.size(); ++i) touched_[i] = overlaps(bounds_[i], region);
  return region;
}

}  // namespace rt
