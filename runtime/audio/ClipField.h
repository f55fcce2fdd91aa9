#pragma once
// The field codec of sound clip asset references: a clip is written as its
// asset path and read through the field context, which loads it (null: none).
#include <nlohmann/json.hpp>

#include "runtime/core/FieldTraits.h"

namespace rt {

template <>
struct FieldTraits<ClipRef> : CopyByValue<ClipRef> {
  static const char* kind() { return "clip"; }
  static void read(ClipRef& out, const nlohmann::json& j, FieldContext& ctx) {
    out = j.is_null() ? nullptr : ctx.clip(j);
  }
  static nlohmann::json write(const ClipRef& c);
  /// Says the clip limits too, in a comment that a field's own description does not replace.
  static nlohmann::json schema();
};

}  // namespace rt
