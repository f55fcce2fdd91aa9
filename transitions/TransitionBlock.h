#pragma once
// One cell of the transition grid: a sprite block that plays six curves
// (x/y scale, x/y position, rotation, alpha) over its animation time, forward
// for an Out transition and backward for an In transition. Every block of a
// grid is a clone of one configured block, so they share curves and settings;
// the curves act relative to the placement the block has at its start-up.
#include "runtime/Component.h"
#include "runtime/Curve.h"
#include "runtime/Reflection.h"
#include "runtime/Routine.h"
#include "runtime/SpriteRenderer.h"
#include "transitions/TransitionTypes.h"

namespace transitions {

/// A transition grid cell that animates its sprite along authored curves.
class TransitionBlock : public rt::Component {
 public:
  /// Registers the six curves for scene files and the seven set-up values as hidden fields.
  static void Reflect(rt::TypeBuilder<TransitionBlock>& t);

  /// Starts one play: every step for a skip count of 1, throttled otherwise; the first step runs inside this call.
  void StartAnimation();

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
  float PlayTime(float elapsed) const;
  float EndTime() const { return _transitionType == TransitionType::Out ? 1.0f : 0.0f; }
  void ApplyCurves(float t);
  void ApplyScale(float t);
  void ApplyPosition(float t);
  void ApplyRotation(float t);
  void ApplyAlpha(float t);
  static bool IsSameValue(float a, float b);
  rt::Routine AnimateEveryStep();
  rt::Routine AnimateThrottled(int skipEvery);

  bool _startedUp = false;
  rt::Transform* _placement = nullptr;  // the block's own placement: lives as long as the component
  rt::Handle<rt::SpriteRenderer> _renderer;
  rt::Vec3 _baseScale{};
  rt::Vec3 _basePosition{};
  float _baseAngle = 0;
  float _lastScaleX = 0, _lastScaleY = 0;
  float _lastPositionX = 0, _lastPositionY = 0;
  float _lastAngle = 0;
  float _lastAlpha = 0;
};

}  // namespace transitions
