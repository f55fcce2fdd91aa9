/*
 * Draws the main camera's background colour once in onStart, from the full range of hues but with
 * saturation held to 0.5-0.7 and value to 0.7-0.8.
 */
#include "app/RandomCameraColor.h"

#include "runtime/draw/Camera.h"
#include "runtime/core/Handle.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"

namespace app {

void RandomCameraColor::Reflect(rt::TypeBuilder<RandomCameraColor>& t) {
  t.name("RandomCameraColor").describe("Gives the main camera one random colour at start-up.");
}

void RandomCameraColor::onStart() {
  rt::Handle<rt::Camera> cam = rt::Camera::main(stage());
  cam->setBackgroundColor(rt::Random::colorHSV(0, 1, 0.5f, 0.7f, 0.7f, 0.8f, 1, 1));
}

}  // namespace app
