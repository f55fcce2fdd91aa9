#pragma once
// Six block curves of three keys each, every one changing at every curve time, so that a step writes every
// value of every block: shared by the block player's tests and the transitions bench.
#include "runtime/base/Curve.h"

namespace testsupport {

struct BlockCurves {
  rt::Curve xScale{{{0, 0, 1, 1}, {0.5f, 1.2f, 0.3f, 0.3f}, {1, 1, 0, 0}}};
  rt::Curve yScale{{{0, 0.1f, 2, 2}, {0.4f, 0.9f, 0.5f, 0.5f}, {1, 1, 0, 0}}};
  rt::Curve xPosition{{{0, 1, -2, -2}, {0.5f, -0.3f, 0.1f, 0.1f}, {1, 0, 0, 0}}};
  rt::Curve yPosition{{{0, -1, 2, 2}, {0.6f, 0.2f, -0.1f, -0.1f}, {1, 0, 0, 0}}};
  rt::Curve rotation{{{0, 0, 3, 3}, {0.5f, 0.75f, 1, 1}, {1, 1, 0, 0}}};
  rt::Curve alpha{{{0, 0, 1.5f, 1.5f}, {0.3f, 0.6f, 0.8f, 0.8f}, {1, 1, 0, 0}}};
};

}  // namespace testsupport
