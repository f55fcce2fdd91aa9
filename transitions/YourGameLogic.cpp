/*
 * Turns four key presses into requests to the shared Transitioner. Each press looks the manager up
 * again through Instance, so no pointer to it is kept between frames, and without a manager the
 * press has no effect beyond the error Instance logs.
 */
#include "transitions/YourGameLogic.h"

#include "runtime/Engine.h"
#include "runtime/core/Input.h"
#include "runtime/core/Reflection.h"
#include "transitions/Transitioner.h"

namespace transitions {

void YourGameLogic::Reflect(rt::TypeBuilder<YourGameLogic>& t) {
  t.name("YourGameLogic").describe("Drives the shared Transitioner from the keyboard.");
  t.field("levelToLoad", &YourGameLogic::levelToLoad).describe("Name of the scene the transition-out key changes to");
  t.field("_transitionOutKey", &YourGameLogic::_transitionOutKey)
      .describe("Changes to levelToLoad behind a transition");
  t.field("_transitionInKey", &YourGameLogic::_transitionInKey).describe("Lets a held in-transition go on");
  t.field("_transitionOutNoSceneSwitchKey", &YourGameLogic::_transitionOutNoSceneSwitchKey)
      .describe("Covers the screen without changing scene");
  t.field("_transitionInNoSceneSwitchKey", &YourGameLogic::_transitionInNoSceneSwitchKey)
      .describe("Uncovers the screen without changing scene");
}

// The order of the branches is the priority: if two settings share a key, only the earlier one
// acts.
void YourGameLogic::onUpdate() {
  // Only the first key that went down counts in a frame; the ones after it are not looked at.
  if (rt::Keyboard::wentDown(_transitionOutKey)) {
    // Passing false drops a press made while a transition is running instead of queuing another
    // scene change.
    if (Transitioner* t = Transitioner::Instance()) t->TransitionToScene(levelToLoad, false);
  } else if (rt::Keyboard::wentDown(_transitionInKey)) {
    // The request is remembered, so pressing this before the hold begins also releases it, unless
    // a new scene arrives in between.
    if (Transitioner* t = Transitioner::Instance()) t->FinishTransition();
  } else if (rt::Keyboard::wentDown(_transitionOutNoSceneSwitchKey)) {
    if (Transitioner* t = Transitioner::Instance()) t->TransitionOutNoSceneSwitch();
  } else if (rt::Keyboard::wentDown(_transitionInNoSceneSwitchKey)) {
    if (Transitioner* t = Transitioner::Instance()) t->TransitionInNoSceneSwitch();
  }
}

}  // namespace transitions
