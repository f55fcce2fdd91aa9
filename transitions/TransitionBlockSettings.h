#pragma once
// What a transition block plays: its six curves, authored on the block
// template, and the seven values the transition setup writes into the
// configured block. Every block of a grid is a clone of that one block, so
// the grid's blocks and their plays share one copy of these (CopyOnWrite).
#include "runtime/base/Curve.h"
#include "transitions/TransitionTypes.h"

namespace transitions {

/// The curves and settings of a transition block.
struct TransitionBlockSettings {
  // Authored on the block template.
  rt::Curve _xScaleOverTime;     // factor on the base x scale
  rt::Curve _yScaleOverTime;     // factor on the base y scale
  rt::Curve _xPositionOverTime;  // x offset in base x scales
  rt::Curve _yPositionOverTime;  // y offset in base y scales
  rt::Curve _rotationOverTime;   // turns about the view axis added to the base angle
  rt::Curve _alphaOverTime;      // sprite alpha

  // Written by the transition setup into the configured block, copied to every clone.
  float _animationTime = 0;
  TransitionType _transitionType = TransitionType::In;
  int _skipEveryXBlockUpdates = 1;
  bool _useScale = true;
  bool _usePosition = true;
  bool _useRotation = true;
  bool _useAlpha = true;
};

}  // namespace transitions
