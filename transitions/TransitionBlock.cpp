#include "transitions/TransitionBlock.h"

#include <cmath>
#include <limits>

#include "runtime/Engine.h"
#include "runtime/Random.h"

namespace transitions {

namespace {
// Last-written values start here so that the first application always writes.
constexpr float kNeverWritten = 3.4028235e38f;
}  // namespace

void TransitionBlock::Reflect(rt::TypeBuilder<TransitionBlock>& t) {
  t.name("TransitionBlock").describe("One block of the transition grid; plays its curves when its group starts.");
  t.requires_<rt::SpriteRenderer>();
  t.field("_xScaleOverTime", &TransitionBlock::_xScaleOverTime)
      .describe("A multiplyer for the x-scale of the game object. You want this to end at 1.0 for the transition to look good.");
  t.field("_yScaleOverTime", &TransitionBlock::_yScaleOverTime)
      .describe("A multiplyer for the y-scale of the game object. You want this to end at 1.0 for the transition to look good.");
  t.field("_xPositionOverTime", &TransitionBlock::_xPositionOverTime)
      .describe("A translation for the x-position of the game object. You want this to end at 0.0 for the transition to look good.");
  t.field("_yPositionOverTime", &TransitionBlock::_yPositionOverTime)
      .describe("A translation for the y-position of the game object. You want this to end at 0.0 for the transition to look good.");
  t.field("_rotationOverTime", &TransitionBlock::_rotationOverTime)
      .describe("The rotation of the game object. A full rotation happens every 1.0 (1.0 is 360 degrees). You want this to "
                "end at any whole number (0.0, -1.0, 1.0, 25.0, etc...) to look good.");
  t.field("_alphaOverTime", &TransitionBlock::_alphaOverTime)
      .describe("The alpha of the sprite between 0.0 and 1.0 (0.0 being transparent and 1.0 being fully visible). You want "
                "this to end at 1.0 for the transition to look good.");
  t.field("_animationTime", &TransitionBlock::_animationTime).hidden();
  t.field("_transitionType", &TransitionBlock::_transitionType).hidden();
  t.field("_skipEveryXBlockUpdates", &TransitionBlock::_skipEveryXBlockUpdates).hidden();
  t.field("_useScale", &TransitionBlock::_useScale).hidden();
  t.field("_usePosition", &TransitionBlock::_usePosition).hidden();
  t.field("_useRotation", &TransitionBlock::_useRotation).hidden();
  t.field("_useAlpha", &TransitionBlock::_useAlpha).hidden();
}

void TransitionBlock::onStart() {
  if (!_startedUp) StartUp();
}

void TransitionBlock::StartUp() {
  _startedUp = true;
  _placement = &transform();
  _renderer = getComponent<rt::SpriteRenderer>();
  _baseScale = _placement->localScale();
  _basePosition = _placement->localPosition();
  _baseAngle = _placement->localEulerAngles().z;
  _lastScaleX = _lastScaleY = kNeverWritten;
  _lastPositionX = _lastPositionY = kNeverWritten;
  _lastAngle = kNeverWritten;
  _lastAlpha = kNeverWritten;
  ApplyCurves(_transitionType == TransitionType::In ? 1.0f : 0.0f);
}

void TransitionBlock::StartAnimation() {
  // The order starts groups only after the blocks' start-up; a block started
  // earlier (inactive, or driven by hand) takes its rest placement now.
  if (!_startedUp) StartUp();
  if (_skipEveryXBlockUpdates == 1) startRoutine(AnimateEveryStep());
  else startRoutine(AnimateThrottled(_skipEveryXBlockUpdates));
}

float TransitionBlock::PlayTime(float elapsed) const {
  float f = elapsed / _animationTime;
  return _transitionType == TransitionType::Out ? f : 1.0f - f;
}

rt::Routine TransitionBlock::AnimateEveryStep() {
  float elapsed = 0;
  while (elapsed < _animationTime) {
    ApplyCurves(PlayTime(elapsed));
    elapsed += rt::Time::deltaTime();
    co_await rt::NextFixedStep{};
  }
  ApplyCurves(EndTime());
}

rt::Routine TransitionBlock::AnimateThrottled(int skipEvery) {
  float elapsed = 0;
  int counter = rt::Random::range(0, skipEvery);
  while (elapsed < _animationTime) {
    if (counter < skipEvery) {
      ApplyCurves(PlayTime(elapsed));
      ++counter;
    } else {
      counter = 1;
    }
    elapsed += rt::Time::deltaTime();
    co_await rt::NextFixedStep{};
  }
  ApplyCurves(EndTime());
}

void TransitionBlock::ApplyCurves(float t) {
  if (_useScale) ApplyScale(t);
  if (_usePosition) ApplyPosition(t);
  if (_useRotation) ApplyRotation(t);
  if (_useAlpha) ApplyAlpha(t);
}

void TransitionBlock::ApplyScale(float t) {
  float sx = _baseScale.x * _xScaleOverTime.evaluate(t);
  float sy = _baseScale.y * _yScaleOverTime.evaluate(t);
  if (!IsSameValue(sx, _lastScaleX) || !IsSameValue(sy, _lastScaleY)) {
    _placement->setLocalScale({sx, sy, _baseScale.z});
    _lastScaleX = sx;
    _lastScaleY = sy;
  }
}

void TransitionBlock::ApplyPosition(float t) {
  float px = _basePosition.x + _xPositionOverTime.evaluate(t) * _baseScale.x;
  float py = _basePosition.y + _yPositionOverTime.evaluate(t) * _baseScale.y;
  if (!IsSameValue(px, _lastPositionX) || !IsSameValue(py, _lastPositionY)) {
    _placement->setLocalPosition({px, py, _basePosition.z});
    _lastPositionX = px;
    _lastPositionY = py;
  }
}

void TransitionBlock::ApplyRotation(float t) {
  float a = _baseAngle + _rotationOverTime.evaluate(t) * 360.0f;
  if (!IsSameValue(a, _lastAngle)) {
    _placement->setLocalEulerAngles({0, 0, a});
    _lastAngle = a;
  }
}

void TransitionBlock::ApplyAlpha(float t) {
  float alpha = _alphaOverTime.evaluate(t);
  if (!IsSameValue(alpha, _lastAlpha)) {
    rt::SpriteRenderer& r = *_renderer;
    rt::Color c = r.color();
    c.a = alpha;
    r.setColor(c);
    _lastAlpha = alpha;
  }
}

bool TransitionBlock::IsSameValue(float a, float b) {
  return std::fabs(a - b) < std::numeric_limits<float>::denorm_min();
}

}  // namespace transitions
