#pragma once
// Images and panels: a sprite (or none: a plain rectangle) tinted by a colour,
// filling the object's UIRect.
#include "runtime/core/ReflectFwd.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/ui/UIControl.h"

namespace rt {

/// A sprite or plain rectangle drawn in its rectangle.
class Image : public UIControl {
 public:
  static void Reflect(TypeBuilder<Image>& t);
  /// The sprite (none: the rectangle is filled with the colour).
  const SpriteRef& sprite() const { return sprite_; }
  /// Sets the sprite.
  void setSprite(SpriteRef s) { sprite_ = std::move(s); }
  /// The tint.
  Color color() const { return color_; }
  /// Sets the tint.
  void setColor(Color c) { color_ = c; }
  /// True when taps on it stop here (and do not reach what is beneath).
  bool catchesTaps() const override { return catchTaps_; }
  /// Sets whether taps stop here.
  void setCatchesTaps(bool on) { catchTaps_ = on; }

 protected:
  SpriteRef sprite_;
  Color color_{};
  bool catchTaps_ = true;
};

/// A backdrop for a group of controls: an image meant to hold children.
class Panel : public Image {
 public:
  static void Reflect(TypeBuilder<Panel>& t);
};

}  // namespace rt
