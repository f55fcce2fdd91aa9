#pragma once
// How each kind of field value is read from scene data, written back, described
// in the schema and copied by cloning: the JSON codec of every value kind. A new
// value type gets its own specialisation of FieldTraits; enums get theirs from
// an EnumNames specialisation (FieldValues.h). Only the reflection, the loader,
// the schema and the field codecs include this header; components include
// FieldValues.h. The asset references' codecs stand beside their assets
// (sprite/SpriteField.h, audio/ClipField.h): a source that reflects such a field
// includes the one it needs.
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/ArenaValue.h"
#include "runtime/core/Component.h"
#include "runtime/core/FieldValues.h"
#include "runtime/base/Curve.h"
#include "runtime/base/KeyCode.h"
#include "runtime/base/Math.h"
#include "runtime/base/SharedString.h"

namespace rt {

/// A bad value in scene data or on a command line; the reader adds the place.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What reading a field needs from where the value comes from (a scene file, a command line).
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  /// Refuses the value with a message.
  [[noreturn]] virtual void fail(const std::string& message) { throw FieldError(message); }
  /// Resolves a reference to an object of the same scene (null json: none).
  virtual GameObject* object(const nlohmann::json&) { fail("object references are not accepted here"); return {}; }
  /// Resolves a reference to a template.
  virtual TemplateRef templateRef(const nlohmann::json&) { fail("template references are not accepted here"); return {}; }
  /// Loads a sprite asset by path.
  virtual SpriteRef sprite(const nlohmann::json&) { fail("sprite assets are not accepted here"); return {}; }
  /// Loads a sound clip asset by path.
  virtual ClipRef clip(const nlohmann::json&) { fail("clip assets are not accepted here"); return {}; }
};

template <class V, class = void>
struct FieldTraits {
  static_assert(sizeof(V) == 0, "no FieldTraits for this field type");
};

/// Plain copy, shared by the value kinds that hold no references.
template <class V>
struct CopyByValue {
  static void copy(const V& src, V& dst, const CloneMap&) { dst = src; }
};

template <>
struct FieldTraits<bool> : CopyByValue<bool> {
  static const char* kind() { return "bool"; }
  static void read(bool& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_boolean()) ctx.fail("expected true or false, got " + j.dump());
    out = j.get<bool>();
  }
  static nlohmann::json write(bool v) { return v; }
  static nlohmann::json schema() { return {{"type", "boolean"}}; }
};

template <>
struct FieldTraits<int> : CopyByValue<int> {
  static const char* kind() { return "int"; }
  static void read(int& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_number_integer()) ctx.fail("expected an integer, got " + j.dump());
    // The parser stores every non-negative integer as unsigned.
    bool fits = j.is_number_unsigned() ? j.get<unsigned long long>() <= static_cast<unsigned long long>(INT32_MAX)
                                       : (j.get<long long>() >= INT32_MIN && j.get<long long>() <= INT32_MAX);
    if (!fits) ctx.fail("integer " + j.dump() + " does not fit");
    out = static_cast<int>(j.get<long long>());
  }
  static nlohmann::json write(int v) { return v; }
  static nlohmann::json schema() { return {{"type", "integer"}}; }
};

/// Reads a finite number.
float readFloat(const nlohmann::json& j, FieldContext& ctx);
/// The shortest decimal text that reads back as the same value (as a float when single is set): 0.05, not 0.0500000007.
std::string numberText(double v, bool single);
/// The number of characters (UTF-8 code points; a byte that is no sequence's continuation starts one) in the text.
std::size_t utf8Length(std::string_view text);
/// The bytes of the text's first `chars` characters, so that a cut never splits a character.
std::size_t utf8PrefixBytes(std::string_view text, std::size_t chars);

template <>
struct FieldTraits<float> : CopyByValue<float> {
  static const char* kind() { return "float"; }
  static void read(float& out, const nlohmann::json& j, FieldContext& ctx) { out = readFloat(j, ctx); }
  static nlohmann::json write(float v) { return v; }
  static nlohmann::json schema() { return {{"type", "number"}}; }
};

template <>
struct FieldTraits<std::string> : CopyByValue<std::string> {
  static const char* kind() { return "string"; }
  static void read(std::string& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a string, got " + j.dump());
    out = j.get<std::string>();
  }
  static nlohmann::json write(const std::string& v) { return v; }
  static nlohmann::json schema() { return {{"type", "string"}}; }
};

/// Shared text reads, writes and describes itself as text; a copy shares it.
template <>
struct FieldTraits<SharedString> : CopyByValue<SharedString> {
  static const char* kind() { return FieldTraits<std::string>::kind(); }
  static void read(SharedString& out, const nlohmann::json& j, FieldContext& ctx) {
    std::string text;
    FieldTraits<std::string>::read(text, j, ctx);
    out = std::move(text);
  }
  static nlohmann::json write(const SharedString& v) { return FieldTraits<std::string>::write(v.str()); }
  static nlohmann::json schema() { return FieldTraits<std::string>::schema(); }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E> && HasEnumNames<E>::value>> : CopyByValue<E> {
  static const char* kind() { return "enum"; }
  static void read(E& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_string()) ctx.fail("expected an enum value name, got " + j.dump());
    if (!enumFromName(j.get<std::string>(), out)) ctx.fail("'" + j.get<std::string>() + "' is not a value of " + namesText());
  }
  static nlohmann::json write(E v) { return enumName(v); }
  static nlohmann::json schema() {
    nlohmann::json names = nlohmann::json::array();
    for (const auto* n : EnumNames<E>::names) names.push_back(n);
    return {{"type", "string"}, {"enum", names}};
  }
  static std::string namesText() {
    std::string s;
    for (const auto* n : EnumNames<E>::names) s += (s.empty() ? "" : ", ") + std::string(n);
    return "{" + s + "}";
  }
};

template <>
struct FieldTraits<Color> : CopyByValue<Color> {
  static const char* kind() { return "color"; }
  static void read(Color& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json write(const Color& c) { return {c.r, c.g, c.b, c.a}; }
  static nlohmann::json schema();
};

/// A value kept in the arena's store of values reads, writes and copies as the value itself.
template <class T>
struct FieldTraits<ArenaValue<T>> {
  static const char* kind() { return FieldTraits<T>::kind(); }
  static void read(ArenaValue<T>& out, const nlohmann::json& j, FieldContext& ctx) { FieldTraits<T>::read(*out, j, ctx); }
  static nlohmann::json write(const ArenaValue<T>& v) { return FieldTraits<T>::write(*v); }
  static nlohmann::json schema() { return FieldTraits<T>::schema(); }
  static void copy(const ArenaValue<T>& src, ArenaValue<T>& dst, const CloneMap& map) {
    FieldTraits<T>::copy(*src, *dst, map);
  }
};

template <>
struct FieldTraits<Curve> : CopyByValue<Curve> {
  static const char* kind() { return "curve"; }
  static void read(Curve& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json write(const Curve& c);
  static nlohmann::json schema();
};

template <>
struct FieldTraits<KeyCode> : CopyByValue<KeyCode> {
  static const char* kind() { return "key"; }
  static void read(KeyCode& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json write(const KeyCode& k) { return keyName(k); }
  static nlohmann::json schema();
};

template <>
struct FieldTraits<TemplateRef> : CopyByValue<TemplateRef> {
  static const char* kind() { return "template"; }
  static void read(TemplateRef& out, const nlohmann::json& j, FieldContext& ctx) {
    out = j.is_null() ? TemplateRef{} : ctx.templateRef(j);
  }
  static nlohmann::json write(const TemplateRef& t) {
    return t.name.empty() ? nlohmann::json(nullptr) : nlohmann::json(t.name);
  }
  static nlohmann::json schema() { return {{"type", {"string", "null"}}, {"description", "template name"}}; }
};

/// Object reference JSON: "Path/To/Object" (or null).
template <>
struct FieldTraits<Handle<GameObject>> {
  static const char* kind() { return "object"; }
  static void read(Handle<GameObject>& out, const nlohmann::json& j, FieldContext& ctx) {
    out = j.is_null() ? nullptr : ctx.object(j);
  }
  static nlohmann::json write(const Handle<GameObject>& h);
  static nlohmann::json schema() { return {{"type", {"string", "null"}}, {"description", "object path in this scene"}}; }
  static void copy(const Handle<GameObject>& src, Handle<GameObject>& dst, const CloneMap& map) {
    Object* moved = map.find(src.get());
    dst = moved ? static_cast<GameObject*>(moved) : src.get();
  }
};

/// Component reference JSON: "Path/To/Object" (its first component of the field's type) or null.
template <class T>
struct FieldTraits<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static const char* kind() { return "component"; }
  static void read(Handle<T>& out, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    GameObject* go = ctx.object(j);
    T* c = go ? go->getComponent<T>() : nullptr;
    if (go && !c) ctx.fail("object '" + go->path() + "' has no " + demangledName(typeid(T)) + " component");
    out = c;
  }
  static nlohmann::json write(const Handle<T>& h) {
    return h ? nlohmann::json(h->gameObject().path()) : nlohmann::json(nullptr);
  }
  static nlohmann::json schema() {
    return {{"type", {"string", "null"}}, {"description", "path of an object in this scene carrying the component"}};
  }
  static void copy(const Handle<T>& src, Handle<T>& dst, const CloneMap& map) {
    Object* moved = map.find(src.get());
    dst = moved ? static_cast<T*>(moved) : src.get();
  }
};

template <class V>
struct FieldTraits<std::vector<V>> {
  static const char* kind() { return "array"; }
  static void read(std::vector<V>& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_array()) ctx.fail("expected an array, got " + j.dump());
    out.clear();
    for (size_t i = 0; i < j.size(); ++i) {
      out.emplace_back();
      try {
        FieldTraits<V>::read(out.back(), j[i], ctx);
      } catch (const FieldError& e) {
        ctx.fail("element " + std::to_string(i) + ": " + e.what());
      }
    }
  }
  static nlohmann::json write(const std::vector<V>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(FieldTraits<V>::write(e));
    return a;
  }
  static nlohmann::json schema() { return {{"type", "array"}, {"items", FieldTraits<V>::schema()}}; }
  static void copy(const std::vector<V>& src, std::vector<V>& dst, const CloneMap& map) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldTraits<V>::copy(src[i], dst[i], map);
  }
};

}  // namespace rt
