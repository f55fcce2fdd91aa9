#pragma once
// The transition system's shared enums. Each is an int enum counted from 0;
// a direction enum's last value, Random, is replaced by a drawn concrete value
// when an order builds its groups. Their EnumNames let scene files and command
// lines use the value names.
#include <array>

#include "runtime/core/FieldValues.h"

namespace transitions {

/// Out covers the view (curves played forward, 0 to 1); In uncovers it (1 to 0).
enum class TransitionType { In = 0, Out = 1 };

/// The corner a corner wipe, lines or spiral order starts from.
enum class TransitionStartCorner { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3, Random = 4 };

/// The side a side wipe starts from.
enum class TransitionStartSide { Top = 0, Left = 1, Bottom = 2, Right = 3, Random = 4 };

/// Along rows (Horizontal) or along columns (Vertical).
enum class TransitionDirection { Horizontal = 0, Vertical = 1, Random = 2 };

/// Inward: outermost ring first; Outward: centre first.
enum class DiamondDirection { Inward = 0, Outward = 1, Random = 2 };

/// The spiral's turning sense as seen on screen.
enum class SpiralDirection { Clockwise = 0, CounterClockwise = 1, Random = 2 };

}  // namespace transitions

namespace rt {

template <>
struct EnumNames<transitions::TransitionType> {
  static constexpr std::array names{"In", "Out"};
};
template <>
struct EnumNames<transitions::TransitionStartCorner> {
  static constexpr std::array names{"TopLeft", "TopRight", "BottomLeft", "BottomRight", "Random"};
};
template <>
struct EnumNames<transitions::TransitionStartSide> {
  static constexpr std::array names{"Top", "Left", "Bottom", "Right", "Random"};
};
template <>
struct EnumNames<transitions::TransitionDirection> {
  static constexpr std::array names{"Horizontal", "Vertical", "Random"};
};
template <>
struct EnumNames<transitions::DiamondDirection> {
  static constexpr std::array names{"Inward", "Outward", "Random"};
};
template <>
struct EnumNames<transitions::SpiralDirection> {
  static constexpr std::array names{"Clockwise", "CounterClockwise", "Random"};
};

}  // namespace rt
