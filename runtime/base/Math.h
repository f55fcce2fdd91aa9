#pragma once
// Single-precision vector, quaternion and colour types of the runtime.
// Conventions: left-handed, y up, a camera looks along +z; Euler angles are
// degrees, applied z first, then x, then y.
#include <cmath>

namespace rt {

/// Three floats: a position, a direction or a scale.
struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return a * s; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
  /// Component-wise product.
  static Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  /// Component-wise quotient; a zero divisor component gives 0.
  static Vec3 inverseScale(Vec3 a, Vec3 b) {
    return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0, b.z != 0 ? a.z / b.z : 0};
  }
};

/// A unit quaternion (x, y, z, w) for rotations.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(Quat a, Quat b) = default;
  /// The identity rotation.
  static Quat identity() { return {}; }
  /// The rotation of Euler angles in degrees (z, then x, then y).
  static Quat fromEuler(Vec3 degrees);
  /// Euler angles in degrees, each in [0, 360), such that fromEuler gives this rotation back.
  Vec3 euler() const;
  /// The inverse rotation (the conjugate of a unit quaternion).
  Quat inverse() const { return {-x, -y, -z, w}; }
  /// Composition: (a * b) rotates by b first, then by a.
  friend Quat operator*(Quat a, Quat b);
  /// Rotates a vector.
  friend Vec3 operator*(Quat q, Vec3 v);
};

/// A colour as four floats from 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color a, Color b) = default;
  /// A colour from 8-bit components, each divided by 255.
  static Color from8(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
};

/// Widths of the four edges of a rectangle that are kept clear (a notch, rounded corners, a home bar).
struct Insets {
  float top = 0, right = 0, bottom = 0, left = 0;
  friend bool operator==(Insets, Insets) = default;
};

}  // namespace rt
