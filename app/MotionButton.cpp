/*
 * Flips the saved reduced-motion setting on a tap and keeps the mark in step with the engine's
 * answer. Both methods ask the engine rather than keep a flag here, so a change made elsewhere
 * shows on the next update.
 */
#include "app/MotionButton.h"

#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"

namespace app {

void MotionButton::Reflect(rt::TypeBuilder<MotionButton>& t) {
  t.name("MotionButton").describe("Turns reduced motion on and off; its mark shows while motion is reduced.");
  t.field("Mark", &MotionButton::Mark).describe("Shown while motion is reduced");
  t.op("ClickButton", &MotionButton::ClickButton);
}

void MotionButton::ClickButton() {
  rt::Engine& e = rt::Engine::current();
  e.settings().setInt(rt::kReducedMotionKey, e.reducedMotion() ? 0 : 1);
}

void MotionButton::onUpdate() {
  rt::GameObject* mark = Mark.get();
  if (!mark) return;
  bool reduced = rt::Engine::current().reducedMotion();
  if (mark->activeSelf() != reduced) mark->setActive(reduced);
}

}  // namespace app
