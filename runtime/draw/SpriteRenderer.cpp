#include "runtime/draw/SpriteRenderer.h"

#include "runtime/core/Reflection.h"
#include "runtime/sprite/SpriteField.h"

namespace rt {

uint64_t SpriteRenderer::nextRank() {
  static uint64_t next = 0;
  return next++;
}

// One text for every renderer that keeps the default layer, so that making a renderer allocates none.
const SharedString& SpriteRenderer::defaultLayer() {
  static const SharedString layer("Default");
  return layer;
}

// The drawing keeps what it drew while its world notes no change: each of these notes one when it changes
// something (an animator sets its frame's sprite every frame, mostly the one already set).
void SpriteRenderer::setSprite(SpriteRef s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  world().noteDrawChange();
}

void SpriteRenderer::setSortingLayerName(std::string n) {
  sortingLayer_ = std::move(n);
  world().noteDrawChange();
}

void SpriteRenderer::setSortingOrder(int o) {
  sortingOrder_ = o;
  world().noteDrawChange();
}

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
  t.name("SpriteRenderer").describe("Draws a sprite one world unit across at scale 1.");
  t.field("sprite", &SpriteRenderer::sprite_).describe("Sprite asset path");
  t.field("color", &SpriteRenderer::color_).describe("Tint");
  t.field("sortingLayer", &SpriteRenderer::sortingLayer_).describe("Sorting layer name");
  t.field("sortingOrder", &SpriteRenderer::sortingOrder_).range(-32768, 32767).describe("Order within the layer");
}

}  // namespace rt
