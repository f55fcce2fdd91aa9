#pragma once
// Resolves a direction setting of Random to a concrete value drawn from the
// runtime's shared generator. A concrete value is left alone and draws nothing.
#include "transitions/TransitionTypes.h"

namespace transitions {

/// Static utility: one ResolveRandom overload per direction enum.
class TransitionEnumRandomizer {
 public:
  TransitionEnumRandomizer() = delete;
  /// Random becomes TopLeft, TopRight, BottomLeft or BottomRight (one draw from [0, 4)).
  static void ResolveRandom(TransitionStartCorner& value);
  /// Random becomes Top, Left, Bottom or Right (one draw from [0, 4)).
  static void ResolveRandom(TransitionStartSide& value);
  /// Random becomes Horizontal or Vertical (one draw from [0, 2)).
  static void ResolveRandom(TransitionDirection& value);
  /// Random becomes Inward or Outward (one draw from [0, 2)).
  static void ResolveRandom(DiamondDirection& value);
  /// Random becomes Clockwise or CounterClockwise (one draw from [0, 2)).
  static void ResolveRandom(SpiralDirection& value);
};

}  // namespace transitions
