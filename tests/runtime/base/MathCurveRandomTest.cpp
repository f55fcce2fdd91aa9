// Rotations and Euler angles, keyframed curves, and the shared random generator.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/base/Curve.h"
#include "runtime/base/Error.h"
#include "runtime/base/Math.h"
#include "runtime/base/Random.h"

namespace {

using testsupport::expectNear;
using testsupport::expectSameRotation;

float wrap(float d) {
  float r = std::fmod(d, 360.0f);
  return r < 0 ? r + 360.0f : r;
}

}  // namespace

// ---------------------------------------------------------------- rotations

TEST(Quat, EulerAnglesApplyZThenXThenY) {
  // Forward pitches down under x; z turns x into y; y turns z into x.
  expectNear(rt::Quat::fromEuler({90, 0, 0}) * rt::Vec3{0, 0, 1}, {0, -1, 0});
  expectNear(rt::Quat::fromEuler({0, 0, 90}) * rt::Vec3{1, 0, 0}, {0, 1, 0});
  expectNear(rt::Quat::fromEuler({0, 90, 0}) * rt::Vec3{0, 0, 1}, {1, 0, 0});
  // z first keeps +x on the y axis, which the later turn about y leaves alone;
  // y first would have sent it to -z.
  expectNear(rt::Quat::fromEuler({0, 90, 90}) * rt::Vec3{1, 0, 0}, {0, 1, 0});
  // Composition: (a * b) rotates by b first.
  rt::Quat a = rt::Quat::fromEuler({0, 90, 0}), b = rt::Quat::fromEuler({0, 0, 90});
  expectNear((a * b) * rt::Vec3{1, 0, 0}, a * (b * rt::Vec3{1, 0, 0}));
  expectSameRotation(a * a.inverse(), rt::Quat::identity());
}

TEST(Quat, EulerAnglesRoundTrip) {
  struct Case {
    rt::Vec3 degrees;
    bool sameAngles;  // false where another triple names the same rotation (x beyond +-90, gimbal lock)
  };
  const Case cases[] = {
      {{0, 0, 0}, true},       {{0, 0, 90}, true},      {{30, 45, 60}, true},    {{-30, 200, 10}, true},
      {{89, 10, 20}, true},    {{89.5f, 30, 20}, true}, {{-89.8f, 350, 5}, true},   {{10, -720.5f, 400}, true}, {{120, 10, 20}, false},
      {{90, 30, 0}, false},    {{90, 30, 20}, false},   {{270, 15, 40}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z);
    rt::Quat q = rt::Quat::fromEuler(c.degrees);
    rt::Vec3 e = q.euler();
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    expectSameRotation(rt::Quat::fromEuler(e), q);
    if (c.sameAngles) expectNear(e, {wrap(c.degrees.x), wrap(c.degrees.y), wrap(c.degrees.z)}, 2e-2f);
  }
}

// ---------------------------------------------------------------- curves

TEST(Curve, EvaluatesCubicHermiteBetweenNeighbouringKeys) {
  // Keys given out of order; the curve sorts them by time.
  rt::Curve c({{3, 0, 0, 0}, {0, 1, 0, 2}, {2, 3, -1, 4}});
  // Segment [0, 2]: p0 = 1, p1 = 3, m0 = out(0) * dt = 2 * 2 = 4, m1 = in(2) * dt = -1 * 2 = -2.
  // At x = 0.5, s = 0.25: h00 = 2s^3 - 3s^2 + 1 = 0.84375, h10 = s^3 - 2s^2 + s = 0.140625,
  //   h01 = -2s^3 + 3s^2 = 0.15625, h11 = s^3 - s^2 = -0.046875;
  //   0.84375 * 1 + 0.140625 * 4 + 0.15625 * 3 + (-0.046875) * (-2) = 1.96875.
  // At x = 1.5, s = 0.75: h00 = 0.15625, h10 = 0.046875, h01 = 0.84375, h11 = -0.140625;
  //   0.15625 + 0.1875 + 2.53125 + 0.28125 = 3.15625.
  // Segment [2, 3]: m0 = out(2) * 1 = 4 (not its in-tangent -1), m1 = 0.
  //   At x = 2.5, s = 0.5: 0.5 * 3 + 0.125 * 4 = 2.
  struct Case {
    float t, value;
  };
  const Case cases[] = {{0.5f, 1.96875f}, {1.5f, 3.15625f}, {2.5f, 2.0f}, {0, 1}, {2, 3}, {3, 0},
                        {-1, 1},          {-1e30f, 1},      {5, 0},       {1e30f, 0}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(c.evaluate(k.t), k.value) << "t = " << k.t;
  EXPECT_EQ(c(std::numeric_limits<float>::quiet_NaN()), 1);  // a meaningless time reads the first key
}

// Finite keys give a finite value everywhere, however far apart or steep they are.
TEST(Curve, EveryCurveOfFiniteKeysEvaluatesFinite) {
  constexpr float big = 3e38f, max = std::numeric_limits<float>::max();
  const std::vector<std::vector<rt::Keyframe>> curves = {
      {{-big, 0, 0, big}, {big, 1, big, 0}},
      {{-big, -max, -big, -big}, {big, max, -big, big}},
      {{0, max, 0, rt::Curve::MaxKeyTangent}, {1, max, -rt::Curve::MaxKeyTangent, 0}},
      {{0, -max, 0, -big}, {1e-30f, max, big, 0}, {big, -max, big, big}},
  };
  for (size_t i = 0; i < curves.size(); ++i) {
    rt::Curve c(curves[i]);
    for (float t : {-big, -1e30f, -1.0f, 0.0f, 1e-31f, 0.25f, 0.5f, 1.0f, 1e20f, big * 0.5f, big})
      EXPECT_TRUE(std::isfinite(c.evaluate(t))) << "curve " << i << " at " << t << ": " << c.evaluate(t);
  }
}

TEST(Curve, CountsKeysAndRaisesOnAKeyOutOfRange) {
  rt::Curve c({{1, 5, 0, 0}, {0, 2, 0, 0}, {2, 7, 0, 0}});
  EXPECT_EQ(c.length(), 3);
  EXPECT_EQ(c.key(0).value, 2);
  EXPECT_EQ(c.key(2).value, 7);
  EXPECT_THROW(c.key(3), rt::RuntimeError);
  EXPECT_THROW(c.key(-1), rt::RuntimeError);

  rt::Curve empty;
  EXPECT_EQ(empty.length(), 0);
  EXPECT_EQ(empty.evaluate(0.5f), 0);
  EXPECT_THROW(empty.key(0), rt::RuntimeError);

  rt::Curve one = rt::Curve::constant(4);
  EXPECT_EQ(one.evaluate(-3), 4);
  EXPECT_EQ(one.evaluate(3), 4);
  rt::Curve line = rt::Curve::linear(0, 0, 2, 1);
  EXPECT_FLOAT_EQ(line.evaluate(0.5f), 0.25f);
  EXPECT_FLOAT_EQ(line.evaluate(1.5f), 0.75f);
}

// ---------------------------------------------------------------- random

TEST(Random, IntegersAreDrawnFromTheHalfOpenRangeWithoutBias) {
  rt::Random::seed(20240229);
  struct Case {
    int min, max;
  };
  for (const Case& c : {Case{0, 5}, Case{-3, 4}, Case{10, 13}}) {
    SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << ")");
    const int n = c.max - c.min, draws = 20000 * n;
    std::vector<int> seen(n);
    for (int i = 0; i < draws; ++i) {
      int v = rt::Random::range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      ++seen[v - c.min];
    }
    // Chi-square against the flat distribution. 30 lies beyond the 99.99th
    // percentile for up to 6 degrees of freedom (about 27.9), and the fixed seed
    // makes the figure the same on every run.
    double chi2 = 0;
    for (int count : seen) chi2 += (count - 20000.0) * (count - 20000.0) / 20000.0;
    EXPECT_LT(chi2, 30.0);
  }
}

TEST(Random, IntegerRangeEdges) {
  rt::Random::seed(1);
  EXPECT_EQ(rt::Random::range(7, 7), 7);
  EXPECT_EQ(rt::Random::range(7, 3), 7);
  EXPECT_EQ(rt::Random::range(-4, -3), -4);
  for (int i = 0; i < 1000; ++i) {
    int v = rt::Random::range(INT_MIN, INT_MAX);
    EXPECT_LT(v, INT_MAX);
    float f = rt::Random::range(0.25f, 0.5f);
    EXPECT_GE(f, 0.25f);
    EXPECT_LE(f, 0.5f);
  }
}

TEST(Random, ASeedGivesTheSameSequence) {
  auto drawTen = [](uint64_t seed) {
    rt::Random::seed(seed);
    std::vector<int> v;
    for (int i = 0; i < 10; ++i) v.push_back(rt::Random::range(0, 1000000));
    return v;
  };
  std::vector<int> first = drawTen(7);
  EXPECT_EQ(rt::Random::draws(), 10u);
  EXPECT_EQ(drawTen(7), first);
  EXPECT_NE(drawTen(8), first);
}

TEST(Random, HsvConvertsToRgb) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float h, s, v;
    rt::Color rgb;
  };
  const Case cases[] = {
      {0, 1, 1, {1, 0, 0, 1}},           {1.0f / 6, 1, 1, {1, 1, 0, 1}},    {1.0f / 3, 1, 1, {0, 1, 0, 1}},
      {2.0f / 3, 1, 1, {0, 0, 1, 1}},    {0.9f, 1, 1, {1, 0, 0.6f, 1}},     {1, 1, 1, {1, 0, 0, 1}},
      {0.5f, 0.5f, 1, {0.5f, 1, 1, 1}},  {0.3f, 0, 0.25f, {0.25f, 0.25f, 0.25f, 1}},
      {nan, 1, 1, {1, 0, 0, 1}},         {inf, 1, 1, {1, 0, 0, 1}},         {-inf, 1, 1, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hsv " << c.h << "," << c.s << "," << c.v);
    rt::Color got = rt::Random::hsvToRgb(c.h, c.s, c.v);
    EXPECT_NEAR(got.r, c.rgb.r, 1e-5f);
    EXPECT_NEAR(got.g, c.rgb.g, 1e-5f);
    EXPECT_NEAR(got.b, c.rgb.b, 1e-5f);
    EXPECT_EQ(got.a, 1);
  }
}

TEST(Random, ColorHsvStaysInsideItsRanges) {
  rt::Random::seed(99);
  for (int i = 0; i < 2000; ++i) {
    rt::Color c = rt::Random::colorHSV(0.2f, 0.4f, 0.5f, 0.8f, 0.3f, 0.9f, 0.25f, 0.75f);
    // Back to HSV: value is the largest channel, saturation the spread over it,
    // and with green largest (hues 1/6 to 1/2) the hue is 1/3 + (b - r) / (6 spread).
    float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    ASSERT_EQ(hi, c.g);
    float h = 1.0f / 3 + (c.b - c.r) / (6 * (hi - lo));
    EXPECT_GE(h, 0.2f - 1e-4f);
    EXPECT_LE(h, 0.4f + 1e-4f);
    EXPECT_GE((hi - lo) / hi, 0.5f - 1e-4f);
    EXPECT_LE((hi - lo) / hi, 0.8f + 1e-4f);
    EXPECT_GE(hi, 0.3f);
    EXPECT_LE(hi, 0.9f);
    EXPECT_GE(c.a, 0.25f);
    EXPECT_LE(c.a, 0.75f);
  }
}
