#pragma once
// The field codec of sprite asset references: a sprite is written as its asset
// path and read through the field context, which loads it (null: none).
#include <nlohmann/json.hpp>

#include "runtime/core/FieldTraits.h"

namespace rt {

template <>
struct FieldTraits<SpriteRef> : CopyByValue<SpriteRef> {
  static const char* kind() { return "sprite"; }
  static void read(SpriteRef& out, const nlohmann::json& j, FieldContext& ctx) {
    out = j.is_null() ? nullptr : ctx.sprite(j);
  }
  static nlohmann::json write(const SpriteRef& s);
  static nlohmann::json schema() { return {{"type", {"string", "null"}}, {"description", "sprite asset path"}}; }
};

}  // namespace rt
