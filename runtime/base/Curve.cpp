/*
 * Sorts keys once at construction, then evaluates by finding the pair of keys around a time and
 * blending them. Keys are not changed after that, which lets copies share them.
 */
#include "runtime/base/Curve.h"

#include <algorithm>
#include <limits>

#include "runtime/base/Error.h"

namespace rt {

namespace {
const std::vector<Keyframe>& noKeys() {
  static const std::vector<Keyframe> empty;
  return empty;
}

float hermite(const Keyframe& a, const Keyframe& b, float x) {
  // Double precision: with float keys no product below can overflow, and the
  // sum is clamped back into the float range.
  double dt = static_cast<double>(b.time) - a.time;
  if (!(dt > 0)) return a.value;
  double t = (static_cast<double>(x) - a.time) / dt;
  double t2 = t * t;
  double t3 = t2 * t;
  double m0 = a.outTangent * dt;
  double m1 = b.inTangent * dt;
  // The tangents are scaled by dt because t runs from 0 to 1. For linear(0, 0, 2, 4) at time 1, t
  // is 0.5 and both scaled tangents are 4: 0 + 0.5 + 2 - 0.5 = 2.
  double v = (2 * t3 - 3 * t2 + 1) * a.value + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * b.value + (t3 - t2) * m1;
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -kMax, kMax));
}
}  // namespace

Curve::Curve(std::vector<Keyframe> keys) {
  // Stable, so keys with equal times keep their given order and form a jump: the first gives the
  // value at that time, the last starts the next stretch.
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  keys_ = SharedConst<std::vector<Keyframe>>(std::move(keys));
}

float Curve::evaluate(float t) const {
  if (!keys_ || keys_->empty()) return 0;
  const auto& k = *keys_;
  if (!(t > k.front().time)) return k.front().value;  // also NaN
  if (t >= k.back().time) return k.back().value;
  size_t i = 1;
  while (k[i].time < t) ++i;  // k.back().time > t stops it
  return hermite(k[i - 1], k[i], t);
}

const Keyframe& Curve::key(int i) const { return at(keys(), i); }

const std::vector<Keyframe>& Curve::keys() const { return keys_ ? *keys_ : noKeys(); }

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float value) { return Curve({{0, value, 0, 0}}); }

}  // namespace rt
