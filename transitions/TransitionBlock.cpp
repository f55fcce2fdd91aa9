/*
 * Ties a grid cell to the player that does its animating: the cell holds the settings, a record
 * index and a start-up flag, and passes itself along on each call. Start-up runs once, from
 * onStart or the first StartAnimation, whichever comes first. A grid must attach its player before
 * that, or the block makes its own.
 */
#include "transitions/TransitionBlock.h"

#include "runtime/base/Error.h"
#include "runtime/core/Reflection.h"

namespace transitions {

void TransitionBlock::Reflect(rt::TypeBuilder<TransitionBlock>& t) {
  t.name("TransitionBlock").describe("One block of the transition grid; plays its curves when its group starts.");
  // The player writes alpha into this renderer's colour; with _useAlpha on and no renderer,
  // applying a pose raises a missing-component error.
  t.requires_<rt::SpriteRenderer>();
  t.field("_xScaleOverTime", &TransitionBlock::_settings, &TransitionBlockSettings::_xScaleOverTime)
      .describe("A multiplyer for the x-scale of the game object. You want this to end at 1.0 for the transition to look good.");
  t.field("_yScaleOverTime", &TransitionBlock::_settings, &TransitionBlockSettings::_yScaleOverTime)
      .describe("A multiplyer for the y-scale of the game object. You want this to end at 1.0 for the transition to look good.");
  // The player multiplies the offset by the rest scale: rest x 3, scale 2 and curve value 0.5 give
  // 4.
  t.field("_xPositionOverTime", &TransitionBlock::_settings, &TransitionBlockSettings::_xPositionOverTime)
      .describe("A translation for the x-position of the game object. You want this to end at 0.0 for the transition to look good.");
  t.field("_yPositionOverTime", &TransitionBlock::_settings, &TransitionBlockSettings::_yPositionOverTime)
      .describe("A translation for the y-position of the game object. You want this to end at 0.0 for the transition to look good.");
  t.field("_rotationOverTime", &TransitionBlock::_settings, &TransitionBlockSettings::_rotationOverTime)
      .describe("The rotation of the game object. A full rotation happens every 1.0 (1.0 is 360 degrees). You want this to "
                "end at any whole number (0.0, -1.0, 1.0, 25.0, etc...) to look good.");
  t.field("_alphaOverTime", &TransitionBlock::_settings, &TransitionBlockSettings::_alphaOverTime)
      .describe("The alpha of the sprite between 0.0 and 1.0 (0.0 being transparent and 1.0 being fully visible). You want "
                "this to end at 1.0 for the transition to look good.");
  t.field("_animationTime", &TransitionBlock::_settings, &TransitionBlockSettings::_animationTime).hidden();
  t.field("_transitionType", &TransitionBlock::_settings, &TransitionBlockSettings::_transitionType).hidden();
  // At 3, a play settles into two applied steps and one skipped; the end pose is applied
  // regardless.
  t.field("_skipEveryXBlockUpdates", &TransitionBlock::_settings, &TransitionBlockSettings::_skipEveryXBlockUpdates)
      .hidden();
  t.field("_useScale", &TransitionBlock::_settings, &TransitionBlockSettings::_useScale).hidden();
  t.field("_usePosition", &TransitionBlock::_settings, &TransitionBlockSettings::_usePosition).hidden();
  t.field("_useRotation", &TransitionBlock::_settings, &TransitionBlockSettings::_useRotation).hidden();
  t.field("_useAlpha", &TransitionBlock::_settings, &TransitionBlockSettings::_useAlpha).hidden();
}

// A second start-up would capture a pose already animated as the rest placement.
void TransitionBlock::onStart() {
  if (!_startedUp) StartUp();
}

void TransitionBlock::AttachToPlayer(TransitionBlockPlayer::Ref player, uint32_t record) {
  RT_ASSERT(!_startedUp, "a block joins its grid's player before its start-up");
  RT_ASSERT(player && record < player->recordCount(), "a block joins a player through one of its records");
  _player = std::move(player);
  _record = record;
}

void TransitionBlock::StartUp() {
  _startedUp = true;
  if (!_player) {
    _player = TransitionBlockPlayer::Make();
    _record = _player->AddRecord();
  }
  // In plays run the curves from 1 down to 0, Out plays from 0 up to 1, so this shows the first
  // pose of the coming play.
  _player->StartUp(_record, *this, _settings, _settings->_transitionType == TransitionType::In ? 1.0f : 0.0f);
}

void TransitionBlock::StartAnimation() {
  // The order starts groups only after the blocks' start-up; a block started
  // earlier (inactive, or driven by hand) takes its rest placement now.
  if (!_startedUp) StartUp();
  // The player reference goes along because a running cohort keeps it, so the player outlasts the
  // block if need be.
  _player->StartPlay(_player, _record, *this, _settings);
}

}  // namespace transitions
