/*
 * Describes a camera's fields for scene data, finds the main camera and works out the projection
 * values that depend on the screen. A positive aspect_ fixes the shape of the view and turns
 * growth() off; otherwise aspect() and growth() both follow the stage's screen, and fieldOfView()
 * widens by that growth.
 */
#include "runtime/draw/Camera.h"

#include <cmath>

#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"

namespace rt {

namespace {
constexpr float kDegToRad = 0.017453292f;
}  // namespace

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.name("Camera").describe("Draws the scene; tag its object MainCamera to make it the main camera.");
  t.field("orthographic", &Camera::orthographic_).describe("Orthographic (true) or perspective projection");
  t.field("orthographicSize", &Camera::orthographicSize_)
      .range(MinOrthographicSize, MaxOrthographicSize)
      .describe("Half the view height in world units");
  t.field("fieldOfView", &Camera::fieldOfView_).range(MinFieldOfView, MaxFieldOfView).describe("Vertical field of view in degrees");
  // orZero() admits 0, which lies below MinAspect.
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
    // The walk visits the remaining objects even after a match, so this test keeps the first one.
    // A tagged object without an active, enabled camera does not end the search.
    if (found || g.tag() != "MainCamera") return;
    if (auto* c = g.getComponent<Camera>(); c && c->isActiveAndEnabled()) found = c;
  });
  return found;
}

float Camera::growth() const {
  if (aspect_ > 0) return 1;
  const float g = stage().screenGrowth();
  return std::isfinite(g) && g > 0 ? g : 1;
}

float Camera::fieldOfView() const {
  const float g = growth();
  if (g == 1) return fieldOfView_;
  // View height grows with the tangent of the half angle, not with the angle: 60 degrees at a
  // growth of 1.5 gives about 81.8, not 90.
  return 2 * std::atan(std::tan(fieldOfView_ * 0.5f * kDegToRad) * g) / kDegToRad;
}

float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  const Stage& e = stage();
  return e.screenHeight() > 0 ? static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight()) : 1.0f;
}

}  // namespace rt
