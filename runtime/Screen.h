#pragma once
// The screen one engine lays out and draws for: the reference size its scenes
// are laid out for, the size in view pixels the output has now (the reference,
// or more on an output of another shape), the edges the output covers, and the
// orientation a component forces. The host sets it between frames; layout, hit
// tests and cameras read it at once.
#include "runtime/base/Error.h"
#include "runtime/base/Math.h"

namespace rt {

/// Screen orientation a component can force.
enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

/// One engine's screen.
class Screen {
 public:
  /// A screen of the reference size, with no covered edges.
  Screen(int referenceWidth, int referenceHeight)
      : referenceWidth_(referenceWidth), referenceHeight_(referenceHeight), width_(referenceWidth),
        height_(referenceHeight) {}

  /// The screen's width in view pixels: the reference width, or more on an output wider than it.
  int width() const { return width_; }
  /// The screen's height in view pixels: the reference height, or more on an output taller than it.
  int height() const { return height_; }
  /// The width the scenes are laid out for; one view pixel is the same world size at any screen size.
  int referenceWidth() const { return referenceWidth_; }
  /// The height the scenes are laid out for.
  int referenceHeight() const { return referenceHeight_; }
  /// How much taller than the reference the screen is (1 at the reference height, and for a reference of none).
  float growth() const {
    return referenceHeight_ > 0 ? static_cast<float>(height_) / static_cast<float>(referenceHeight_) : 1;
  }
  /// The edges that a notch, rounded corners or system bars cover, in view pixels.
  Insets safeInsets() const { return safe_; }
  /// Sets the size in view pixels (each side at least 1) and the covered edges, as the output changes shape.
  void set(int width, int height, Insets safe = {}) {
    RT_ASSERT(width > 0 && height > 0, "a screen has at least one pixel a side");
    width_ = width;
    height_ = height;
    safe_ = safe;
  }
  /// The forced orientation (the window backend honours it).
  Orientation orientation() const { return orientation_; }
  /// Forces an orientation.
  void setOrientation(Orientation o) { orientation_ = o; }

 private:
  int referenceWidth_, referenceHeight_;
  int width_, height_;
  Insets safe_;
  Orientation orientation_ = Orientation::Portrait;
};

}  // namespace rt
