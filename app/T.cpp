/*
 * Polls three keys every frame and writes the result straight to the global time scale, with no
 * state kept.
 */
#include "app/T.h"

#include "runtime/Engine.h"
#include "runtime/core/Input.h"
#include "runtime/base/KeyCode.h"
#include "runtime/core/Reflection.h"

namespace app {

void T::Reflect(rt::TypeBuilder<T>& t) {
  t.name("T").describe("Sets the time scale while Q (0), W (0.3) or E (1) is held; the last held key wins, and the scale stays after release.");
}

void T::onUpdate() {
  // With Q and E both held, the scale becomes 0, then 1, so 1 stands.
  if (rt::Keyboard::held(rt::KeyCode::letter('q'))) rt::Time::setTimeScale(0);
  if (rt::Keyboard::held(rt::KeyCode::letter('w'))) rt::Time::setTimeScale(0.3f);
  if (rt::Keyboard::held(rt::KeyCode::letter('e'))) rt::Time::setTimeScale(1);
}

}  // namespace app
