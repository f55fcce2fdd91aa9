#pragma once
// The value kinds a component's fields may hold, without the JSON codec that
// reads them (FieldTraits.h, which only the reflection, the loader, the schema
// and the codecs' own sources include): numbers, text, the math types, curves
// and key codes, values kept in the arena's store, asset and template
// references, the originals and clones of one clone operation, and the value
// names of enums.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/base/Curve.h"
#include "runtime/base/KeyCode.h"
#include "runtime/base/Math.h"
#include "runtime/core/ArenaValue.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"

namespace rt {

struct Sprite;
class AudioClip;

/// A sprite asset reference (none when empty).
using SpriteRef = std::shared_ptr<const Sprite>;
/// A sound clip asset reference (none when empty).
using ClipRef = std::shared_ptr<const AudioClip>;

/// A reference to a template: an object tree kept for cloning.
struct TemplateRef {
  Handle<GameObject> root;
  std::string name;
  /// The template's root object, or null when none.
  GameObject* get() const { return root.get(); }
  explicit operator bool() const { return root.get() != nullptr; }
};

/// Originals and their clones within one clone operation, so references inside the cloned tree follow it.
struct CloneMap {
  std::vector<std::pair<const Object*, Object*>> pairs;
  /// The clone of an original, or null when the original is outside the cloned tree.
  Object* find(const Object* original) const {
    for (const auto& [o, c] : pairs)
      if (o == original) return c;
    return nullptr;
  }
};

/// Value names of an enum, in order from 0; specialise with `static constexpr std::array names{...}`.
template <class E>
struct EnumNames;

template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::names)>> : std::true_type {};

/// The value name of an enum value, or its number when it has none.
template <class E>
std::string enumName(E value) {
  auto i = static_cast<long long>(value);
  const auto& names = EnumNames<E>::names;
  if (i >= 0 && i < static_cast<long long>(names.size())) return names[static_cast<size_t>(i)];
  return std::to_string(i);
}

/// The enum value of a name; false when the name is none of them.
template <class E>
bool enumFromName(std::string_view name, E& out) {
  const auto& names = EnumNames<E>::names;
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  return false;
}

}  // namespace rt
