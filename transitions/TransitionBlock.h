#pragma once
// One cell of the transition grid: a sprite block that plays six curves
// (x/y scale, x/y position, rotation, alpha) over its animation time, forward
// for an Out transition and backward for an In transition. Every block of a
// grid is a clone of one configured block, so they share curves and settings;
// the curves act relative to the placement the block has at its start-up.
// A block's state and plays are kept by a TransitionBlockPlayer: its grid's,
// or one of its own for a block outside any grid.
#include <memory>

#include "runtime/core/Component.h"
#include "runtime/base/Curve.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/core/Routine.h"
#include "runtime/draw/SpriteRenderer.h"
#include "transitions/TransitionBlockPlayer.h"
#include "transitions/TransitionTypes.h"

namespace transitions {

/// A transition grid cell that animates its sprite along authored curves.
class TransitionBlock : public rt::Component {
 public:
  /// Registers the six curves for scene files and the seven set-up values as hidden fields.
  static void Reflect(rt::TypeBuilder<TransitionBlock>& t);

  /// Starts one play: every step for a skip count of 1, throttled otherwise; the first step runs inside this call.
  void StartAnimation();
  /// Keeps the block's state in a grid's record; the grid's order calls this as it builds the block, before its start-up.
  void AttachToPlayer(std::shared_ptr<TransitionBlockPlayer> player, uint32_t record);
  /// The block's record in its player (its place in the order the grid was built).
  uint32_t record() const { return _record; }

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

 protected:
  /// Captures the rest placement and shows the start pose.
  void onStart() override;

 private:
  void StartUp();
  TransitionBlockPlayer::Settings CurrentSettings() const;

  bool _startedUp = false;
  uint32_t _record = 0;  // before the player, where it fills the padding after the flags: a block takes 128 bytes
  // The block's rest placement, last written values and plays live in its record there.
  std::shared_ptr<TransitionBlockPlayer> _player;
};

}  // namespace transitions
