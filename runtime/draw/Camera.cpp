#include "runtime/draw/Camera.h"

#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"

namespace rt {

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.name("Camera").describe("Draws the scene; tag its object MainCamera to make it the main camera.");
  t.field("orthographic", &Camera::orthographic_).describe("Orthographic (true) or perspective projection");
  t.field("orthographicSize", &Camera::orthographicSize_)
      .range(MinOrthographicSize, MaxOrthographicSize)
      .describe("Half the view height in world units");
  t.field("fieldOfView", &Camera::fieldOfView_).range(MinFieldOfView, MaxFieldOfView).describe("Vertical field of view in degrees");
  t.field("aspect", &Camera::aspect_)
      .range(MinAspect, MaxAspect)
      .orZero()
      .describe("View width over height; 0 follows the screen");
  t.field("nearClipPlane", &Camera::near_).range(MinNearClipPlane, MaxNearClipPlane).describe("Near clip distance");
  t.field("farClipPlane", &Camera::far_).describe("Far clip distance");
  t.field("backgroundColor", &Camera::background_).describe("Clear colour of the view");
}

Camera* Camera::main(const Stage& stage) {
  Camera* found = nullptr;
  stage.forEachObject([&](GameObject& g) {
    if (found || g.tag() != "MainCamera") return;
    if (auto* c = g.getComponent<Camera>(); c && c->isActiveAndEnabled()) found = c;
  });
  return found;
}

float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  const Stage& e = stage();
  return e.screenHeight() > 0 ? static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) : 1.0f;
}

}  // namespace rt
