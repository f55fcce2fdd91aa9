#pragma once
// Sprite drawing data: which sprite, its tint, and where it sorts.
#include <cstdint>
#include <string>

#include "runtime/base/SharedString.h"
#include "runtime/core/ArenaValue.h"
#include "runtime/core/Component.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/sprite/Sprite.h"

namespace rt {

/// Draws a sprite at its object's placement.
class SpriteRenderer : public Component {
 public:
  static void Reflect(TypeBuilder<SpriteRenderer>& t);
  /// The sprite (none: nothing is drawn).
  const SpriteRef& sprite() const { return sprite_; }
  /// Sets the sprite.
  void setSprite(SpriteRef s);
  /// The tint.
  Color color() const { return *color_; }
  /// Sets the tint.
  void setColor(Color c) { *color_ = c; }
  /// The stored tint, for a walk that writes many renderers' tints in one pass without reading the renderers
  /// themselves; writing it equals setColor. Its address is fixed while the renderer lives.
  Color& colorStorage() { return *color_; }
  /// The sorting layer's name.
  const std::string& sortingLayerName() const { return sortingLayer_.str(); }
  /// Sets the sorting layer by name.
  void setSortingLayerName(std::string n);
  /// Order within the layer; higher draws later.
  int sortingOrder() const { return sortingOrder_; }
  /// Sets the order within the layer.
  void setSortingOrder(int o);
  /// Rank of creation among all sprite renderers (clones included); ties of layer and order draw in this order.
  uint64_t creationRank() const { return creationRank_; }

 private:
  SpriteRef sprite_;
  ArenaValue<Color> color_;  // apart from the renderer: tints of renderers made together lie densely
  SharedString sortingLayer_ = defaultLayer();  // shared with the renderers it was cloned from or with
  int sortingOrder_ = 0;
  uint64_t creationRank_ = nextRank();
  static uint64_t nextRank();
  static const SharedString& defaultLayer();
};

}  // namespace rt
