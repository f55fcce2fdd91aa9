/*
 * Registers the image and the panel with reflection, so that scene data can set their sprite,
 * their tint and whether they stop taps.
 */
#include "runtime/ui/Image.h"

#include "runtime/core/Reflection.h"
#include "runtime/sprite/SpriteField.h"

namespace rt {

void Image::Reflect(TypeBuilder<Image>& t) {
  t.name("Image").describe("A sprite, or a plain rectangle, tinted by a colour.").requires_<UIRect>();
  t.field("sprite", &Image::sprite_).describe("Sprite asset path; none fills the rectangle with the colour");
  t.field("color", &Image::color_).describe("Tint");
  t.field("catchTaps", &Image::catchTaps_).describe("Taps on it stop here instead of reaching what is beneath");
}

void Panel::Reflect(TypeBuilder<Panel>& t) {
  t.name("Panel").describe("Backdrop of a group of controls: an image holding children.").requires_<UIRect>();
  // Panel declares no data of its own: these are Image's members, reachable here because Image
  // keeps them protected and not private.
  t.field("sprite", &Panel::sprite_).describe("Sprite asset path; none fills the rectangle with the colour");
  t.field("color", &Panel::color_).describe("Tint");
  t.field("catchTaps", &Panel::catchTaps_).describe("Taps on it stop here instead of reaching what is beneath");
}

}  // namespace rt
