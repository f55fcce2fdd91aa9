/*
 * Quaternion products, vector rotation and conversion to and from Euler angles in degrees. In a
 * product the right-hand turn acts first, so fromEuler turns about z, then x, then y, and euler
 * undoes that same order.
 */
#include "runtime/Math.h"

namespace rt {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

float wrapDegrees(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which must become 0 to stay below
  // 360.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// The axis must have unit length, or the result is no pure rotation.
Quat axisAngle(float ax, float ay, float az, float degrees) {
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {ax * s, ay * s, az * s, std::cos(half)};
}
}  // namespace

Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 operator*(Quat q, Vec3 v) {
  // v' = v + 2w(q x v) + 2 q x (q x v)
  float tx = 2 * (q.y * v.z - q.z * v.y);
  float ty = 2 * (q.z * v.x - q.x * v.z);
  float tz = 2 * (q.x * v.y - q.y * v.x);
  return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
          v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

Quat Quat::fromEuler(Vec3 d) {
  if (d.x == 0 && d.y == 0) return axisAngle(0, 0, 1, d.z);  // the common 2D case
  return axisAngle(0, 1, 0, d.y) * axisAngle(1, 0, 0, d.x) * axisAngle(0, 0, 1, d.z);
}

Vec3 Quat::euler() const {
  // Inverse of R = Ry * Rx * Rz.
  float sinX = 2 * (w * x - y * z);
  // Rounding can push the value just past 1, where asin would return NaN.
  if (sinX > 1) sinX = 1;
  if (sinX < -1) sinX = -1;
  float ex = std::asin(sinX), ey, ez;
  if (std::fabs(sinX) > 0.9999f) {  // gimbal lock: z is folded into y
    // At x = 90 only y - z matters: y = 30 and z = 10 come back as y = 20 and z = 0.
    ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
    ez = 0;
  } else {
    ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
    ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
  }
  return {wrapDegrees(ex * kRadToDeg), wrapDegrees(ey * kRadToDeg), wrapDegrees(ez * kRadToDeg)};
}

}  // namespace rt
