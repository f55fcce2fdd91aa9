#pragma once
// Screen-space layout of UI controls. Coordinates are pixels of the engine's
// screen, x to the right and y down from the top-left corner.
//
// A UIRect places its object's rectangle inside its parent rectangle: the
// rectangle of the nearest ancestor carrying a UIRect, or the screen's safe
// area (the screen less the edges a notch, rounded corners or system bars
// cover, Engine::safeInsets) when there is none or a Canvas comes first. An
// object carrying a Canvas always spans the whole screen, so what it draws
// itself (a dimming panel) reaches every edge while its controls stay clear. Anchors are fractions of the parent rectangle:
// with anchorMin == anchorMax the rectangle has `size` and its pivot sits at
// `position` from the anchor point; with anchorMin != anchorMax it stretches
// over the anchors' span, plus `size`. The pivot is a fraction of the
// rectangle's own size.
#include <string>

#include "runtime/core/Component.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/ReflectFwd.h"

namespace rt {

/// Two floats: a pixel offset, a size or a fraction pair.
struct Float2 {
  float x = 0, y = 0;
  friend bool operator==(Float2, Float2) = default;
};

/// An axis-aligned rectangle in screen pixels (y down).
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  /// True when (px, py) lies inside: [x, x + width) by [y, y + height).
  bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  friend bool operator==(ScreenRect, ScreenRect) = default;
};

/// The screen-space rectangle of a UI object.
class UIRect : public Component {
 public:
  static void Reflect(TypeBuilder<UIRect>& t);
  /// The rectangle on screen, derived through the parents.
  ScreenRect screenRect() const;

  /// Anchor corner nearest the top-left, as fractions of the parent rectangle.
  Float2 anchorMin() const { return anchorMin_; }
  /// Anchor corner nearest the bottom-right, as fractions of the parent rectangle.
  Float2 anchorMax() const { return anchorMax_; }
  /// The pivot, as a fraction of the rectangle's size.
  Float2 pivot() const { return pivot_; }
  /// Pixel offset of the pivot from its anchor point.
  Float2 position() const { return position_; }
  /// Size in pixels (added to the anchors' span when they stretch).
  Float2 size() const { return size_; }
  /// Sets both anchors.
  void setAnchors(Float2 min, Float2 max) { anchorMin_ = min; anchorMax_ = max; }
  /// Sets the pivot.
  void setPivot(Float2 p) { pivot_ = p; }
  /// Sets the pivot's offset from its anchor point.
  void setPosition(Float2 p) { position_ = p; }
  /// Sets the size.
  void setSize(Float2 s) { size_ = s; }
  /// Places a fixed-size rectangle with its top-left corner at (x, y) of the parent rectangle.
  void place(float x, float y, float width, float height);

 private:
  Float2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Float2 position_{0, 0}, size_{100, 100};
};

/// The root of a group of UI objects drawn together; spans the screen. It sorts with the sprites by its
/// sorting layer and order (above sprites of the same layer and order); an overlay canvas draws above
/// every sorting layer, as a native view over the app would.
class Canvas : public Component {
 public:
  static void Reflect(TypeBuilder<Canvas>& t);
  /// Drawing order within its sorting layer; higher draws later (on top).
  int sortingOrder() const { return sortingOrder_; }
  /// Sets the drawing order.
  void setSortingOrder(int o);
  /// The sorting layer's name (an unknown name counts as the first layer).
  const std::string& sortingLayerName() const { return sortingLayer_; }
  /// Sets the sorting layer by name.
  void setSortingLayerName(std::string n);
  /// True when the canvas draws above every sorting layer.
  bool overlay() const { return overlay_; }
  /// Makes the canvas draw above every sorting layer, or back in its layer.
  void setOverlay(bool on);

 private:
  int sortingOrder_ = 0;
  std::string sortingLayer_ = "Default";
  bool overlay_ = false;
};

}  // namespace rt
