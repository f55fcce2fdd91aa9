/*
 * Saves the unresolved path, which read() can load again; an empty reference becomes null.
 */
#include "runtime/sprite/SpriteField.h"

#include "runtime/sprite/Sprite.h"

namespace rt {

nlohmann::json FieldTraits<SpriteRef>::write(const SpriteRef& s) {
  return s ? nlohmann::json(s->path) : nlohmann::json(nullptr);
}

}  // namespace rt
