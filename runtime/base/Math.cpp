#include "runtime/base/Math.h"

namespace rt {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

float wrapDegrees(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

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
  // Inverse of R = Ry * Rx * Rz. x and z come from R's middle row, which y does
  // not touch; y is then read from q * (Rx * Rz)^-1, a pure turn about y. That
  // keeps the rotation exact near x = +-90 degrees, where y and z share one
  // degree of freedom. Double precision keeps the small entries there accurate.
  double qx = x, qy = y, qz = z, qw = w;
  double sinX = 2 * (qw * qx - qy * qz);
  double m10 = 2 * (qx * qy + qw * qz), m11 = 1 - 2 * (qx * qx + qz * qz);
  double cosX = std::sqrt(m10 * m10 + m11 * m11);
  double ex = std::atan2(sinX, cosX);
  double ez = cosX > 1e-6 ? std::atan2(m10, m11) : 0;  // gimbal lock: z is folded into y
  double sx = std::sin(ex / 2), cx = std::cos(ex / 2), sz = std::sin(ez / 2), cz = std::cos(ez / 2);
  double px = sx * cz, py = -sx * sz, pz = cx * sz, pw = cx * cz;  // Rx * Rz
  double ry = -qw * py + qx * pz + qy * pw - qz * px;              // (q * conj(p)).y
  double rw = qw * pw + qx * px + qy * py + qz * pz;               // (q * conj(p)).w
  double ey = 2 * std::atan2(ry, rw);
  return {wrapDegrees(static_cast<float>(ex * kRadToDeg)), wrapDegrees(static_cast<float>(ey * kRadToDeg)),
          wrapDegrees(static_cast<float>(ez * kRadToDeg))};
}

}  // namespace rt
