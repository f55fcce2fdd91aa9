/*
 * At start-up onStart looks up the camera, then each onUpdate takes three random draws and the
 * saved index and passes them to backgroundColor, which turns them into a colour without keeping
 * any state.
 */
#include "app/camColor.h"

#include "app/Names.h"
#include "runtime/Engine.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"

namespace app {

rt::Color backgroundColor(int index, int r, int g, int b) {
  RT_ASSERT(index >= 0 && index < kBackgroundChoices, "a background index is 0 to 12");
  // Both random indexes must return before the lookup, as the table's rows end at 10. Grey repeats
  // r in all three channels and ignores g and b.
  if (index == kRandomGrey) return rt::Color::from8(r, r, r);
  if (index == kRandomColor) return rt::Color::from8(r, g, b);
  const auto& row = kBackgroundTable[static_cast<size_t>(index)];
  return rt::Color::from8(row[0], row[1], row[2]);
}

void camColor::Reflect(rt::TypeBuilder<camColor>& t) {
  t.name("camColor").describe("Paints the camera's background from the saved background index every frame.");
  t.field("Cam", &camColor::Cam).describe("The camera on this object (taken at start-up)");
  t.field("BGChoose_Code", &camColor::BGChoose_Code).describe("Background index read on the last frame");
}

void camColor::onStart() { Cam = getComponent<rt::Camera>(); }

void camColor::onUpdate() {
  // The three draws happen on every frame, whatever the index.
  int r = rt::Random::range(0, 255);
  int g = rt::Random::range(0, 255);
  int b = rt::Random::range(0, 255);
  BGChoose_Code = rt::Engine::current().settings().getInt(names::kBackgroundKey, 0);
  // An index outside the range, such as -1 or 13, leaves the camera's colour untouched.
  if (BGChoose_Code >= 0 && BGChoose_Code < kBackgroundChoices)
    Cam->setBackgroundColor(backgroundColor(BGChoose_Code, r, g, b));
}

}  // namespace app
