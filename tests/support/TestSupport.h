#pragma once
// Small helpers several test folders share.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/Engine.h"
#include "runtime/base/Math.h"

namespace testsupport {

/// Expects two vectors to agree component by component within tol.
inline void expectNear(rt::Vec3 a, rt::Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

/// Expects two rotations to agree: they move every axis alike (q and -q count as one).
inline void expectSameRotation(rt::Quat a, rt::Quat b) {
  for (rt::Vec3 axis : {rt::Vec3{1, 0, 0}, rt::Vec3{0, 1, 0}, rt::Vec3{0, 0, 1}}) expectNear(a * axis, b * axis);
}

/// An engine configuration with a seeded shared generator.
inline rt::EngineConfig seeded(uint64_t seed) {
  rt::EngineConfig c;
  c.seed = seed;
  return c;
}

}  // namespace testsupport
