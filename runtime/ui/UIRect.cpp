/*
 * Computes screen rectangles of UI objects from anchors, pivot, offset and size, and describes
 * those fields and the canvas settings for reflection. A rectangle is worked out afresh on each
 * call by resolving the nearest ancestor's first, so a moved parent needs no notification. Canvas
 * setters do notify the world, because they affect drawing order.
 */
#include "runtime/ui/UIRect.h"

#include <algorithm>

#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"

namespace rt {

/// A pair of floats: JSON [x, y].
template <>
struct FieldTraits<Float2> : CopyByValue<Float2> {
  static const char* kind() { return "float2"; }
  static void read(Float2& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_array() || j.size() != 2) ctx.fail("expected [x, y], got " + j.dump());
    out = {readFloat(j[0], ctx), readFloat(j[1], ctx)};
  }
  static nlohmann::json write(Float2 v) { return {v.x, v.y}; }
  static nlohmann::json schema() {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 2}};
  }
};

void UIRect::Reflect(TypeBuilder<UIRect>& t) {
  t.name("UIRect").describe("Screen-space rectangle of a UI object, in pixels with y down.");
  t.field("anchorMin", &UIRect::anchorMin_).describe("Top-left anchor as fractions of the parent rectangle");
  t.field("anchorMax", &UIRect::anchorMax_).describe("Bottom-right anchor as fractions of the parent rectangle");
  t.field("pivot", &UIRect::pivot_).describe("Pivot as fractions of the own size");
  t.field("position", &UIRect::position_).describe("Pixel offset of the pivot from its anchor point");
  t.field("size", &UIRect::size_).describe("Size in pixels, added to the anchors' span when they stretch");
}

// The drawing keeps its order while its world notes no change: each of these notes one.
void Canvas::setSortingOrder(int o) {
  sortingOrder_ = o;
  world().noteDrawChange();
}

void Canvas::setSortingLayerName(std::string n) {
  sortingLayer_ = std::move(n);
  world().noteDrawChange();
}

void Canvas::setOverlay(bool on) {
  overlay_ = on;
  world().noteDrawChange();
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.name("Canvas").describe("Root of a group of screen-space UI objects; spans the screen.");
  t.field("sortingOrder", &Canvas::sortingOrder_).range(-32768, 32767).describe("Higher draws on top within the layer");
  t.field("sortingLayer", &Canvas::sortingLayer_).describe("Sorting layer name; the canvas draws above that layer's sprites of the same order");
  t.field("overlay", &Canvas::overlay_).describe("Draws above every sorting layer, as a native view over the app");
}

void UIRect::place(float x, float y, float width, float height) {
  // With anchors and pivot at zero, position is the top-left corner itself: place(10, 20, 100, 50)
  // in a parent starting at y = 40 gives y = 40 + 20 = 60 and height 50.
  anchorMin_ = anchorMax_ = {0, 0};
  pivot_ = {0, 0};
  position_ = {x, y};
  size_ = {width, height};
}

ScreenRect UIRect::screenRect() const {
  const Stage& e = stage();
  ScreenRect screen{0, 0, static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())};
  // Returning here means the anchors, position and size of a UIRect that shares its object with a
  // Canvas have no effect.
  if (getComponent<Canvas>()) return screen;
  const Insets safe = e.safeInsets();
  // Insets larger than the screen give a zero-sized parent, not a negative one.
  ScreenRect parent{safe.left, safe.top, std::max(0.0f, screen.width - safe.left - safe.right),
                    std::max(0.0f, screen.height - safe.top - safe.bottom)};
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    const GameObject& g = t->gameObject();
    // Tested before UIRect because an ancestor may carry both: its screenRect() would be the whole
    // screen, whereas stopping here keeps the safe area as parent.
    if (g.getComponent<Canvas>()) break;
    if (const auto* r = g.getComponent<UIRect>()) {
      parent = r->screenRect();
      break;
    }
  }
  // Solves one dimension; x and y use it alike. Origin 0, span 400, anchors 0.25 and 0.75, pivot
  // 0.5, pos 10 and size -20 give lo 100, hi 300, length 180, pivotAt 210 and start 120.
  auto axis = [](float origin, float span, float aMin, float aMax, float pivot, float pos, float size, float& start,
                 float& length) {
    float lo = origin + span * aMin, hi = origin + span * aMax;
    length = (hi - lo) + size;
    float pivotAt = lo + (hi - lo) * pivot + pos;
    start = pivotAt - length * pivot;
  };
  ScreenRect r;
  axis(parent.x, parent.width, anchorMin_.x, anchorMax_.x, pivot_.x, position_.x, size_.x, r.x, r.width);
  axis(parent.y, parent.height, anchorMin_.y, anchorMax_.y, pivot_.y, position_.y, size_.y, r.y, r.height);
  return r;
}

}  // namespace rt
