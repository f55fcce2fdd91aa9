#pragma once
// One cell of the transition grid: a sprite block that plays six curves
// (x/y scale, x/y position, rotation, alpha) over its animation time, forward
// for an Out transition and backward for an In transition. Every block of a
// grid is a clone of one configured block, so they share curves and settings;
// the curves act relative to the placement the block has at its start-up.
// A block's state and plays are kept by a TransitionBlockPlayer: its grid's,
// or one of its own for a block outside any grid.
#include <memory>

#include "runtime/base/CopyOnWrite.h"
#include "runtime/core/Component.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/core/Routine.h"
#include "runtime/draw/SpriteRenderer.h"
#include "transitions/TransitionBlockPlayer.h"
#include "transitions/TransitionBlockSettings.h"

namespace transitions {

/// A transition grid cell that animates its sprite along authored curves.
class TransitionBlock : public rt::Component {
 public:
  /// Registers the six curves for scene files and the seven set-up values as hidden fields.
  static void Reflect(rt::TypeBuilder<TransitionBlock>& t);

  /// Starts one play: every step for a skip count of 1, throttled otherwise; the first step runs inside this call.
  void StartAnimation();
  /// Keeps the block's state in a grid's record; the grid's order calls this as it builds the block, before its start-up.
  void AttachToPlayer(TransitionBlockPlayer::Ref player, uint32_t record);
  /// The block's record in its player (its place in the order the grid was built).
  uint32_t record() const { return _record; }

  /// The curves and settings, shared with the block this one was cloned from until either is changed.
  const TransitionBlockSettings& settings() const { return *_settings; }
  /// The curves and settings, to change: this block's own from now on (before its start-up, as a play reads them
  /// when it starts).
  TransitionBlockSettings& editSettings() { return _settings.edit(); }

 protected:
  /// Captures the rest placement and shows the start pose.
  void onStart() override;

 private:
  void StartUp();

  // With the base, these fill the arena's 64-byte slot: every block of a grid is one.
  rt::CopyOnWrite<TransitionBlockSettings> _settings;
  bool _startedUp = false;
  uint32_t _record = 0;
  // The block's rest placement, last written values and plays live in its record there.
  TransitionBlockPlayer::Ref _player;
};

}  // namespace transitions
