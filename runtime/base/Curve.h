#pragma once
// Keyframed curves evaluated by cubic Hermite interpolation between
// neighbouring keys, clamped to the first and last key outside their range.
// Evaluation is done in double precision and clamped to the float range, so
// any curve of finite keys yields a finite value.
// The keys are immutable and shared, so copying a curve (as cloning does for
// every block of a grid) costs one reference count, and a curve is one
// pointer wide.
#include <vector>

#include "runtime/base/SharedConst.h"

namespace rt {

/// One key of a curve: time, value and the tangents on either side.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// A keyframed curve.
class Curve {
 public:
  /// The largest key time magnitude scene data may give.
  static constexpr float MaxKeyTime = 1e6f;
  /// The largest tangent magnitude scene data may give.
  static constexpr float MaxKeyTangent = 1e6f;

  /// A curve without keys (evaluates to 0).
  Curve() = default;
  /// A curve of the given keys, sorted by time.
  explicit Curve(std::vector<Keyframe> keys);
  /// The value at time t.
  float evaluate(float t) const;
  /// The value at time t.
  float operator()(float t) const { return evaluate(t); }
  /// Number of keys.
  int length() const { return keys_ ? static_cast<int>(keys_->size()) : 0; }
  /// Key i; raises the runtime's error when i is out of range.
  const Keyframe& key(int i) const;
  /// All keys.
  const std::vector<Keyframe>& keys() const;
  /// A straight line from (t0, v0) to (t1, v1).
  static Curve linear(float t0, float v0, float t1, float v1);
  /// A flat curve of one key.
  static Curve constant(float value);
  friend bool operator==(const Curve& a, const Curve& b) { return a.keys() == b.keys(); }

 private:
  SharedConst<std::vector<Keyframe>> keys_;
};

}  // namespace rt
