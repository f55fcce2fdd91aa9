#pragma once
// Component reflection: one declaration per component type, written next to
// its class as
//   static void Reflect(rt::TypeBuilder<Self>& t) {
//     t.name("Self");
//     t.field("speed", &Self::speed).range(0, 10).describe("...").header("...");
//     t.op("Jump", &Self::Jump);
//   }
// That declaration alone serves the scene loader, cloning, delayed calls and
// button bindings by operation name, command-line field overrides and the
// scene schema.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/base/CopyOnWrite.h"
#include "runtime/core/Component.h"
#include "runtime/core/FieldTraits.h"

namespace rt {

/// A registered field of a component type.
struct FieldInfo {
  std::string name;
  std::string description;
  std::string header;       // group heading shown above this field
  bool hidden = false;      // cloned, but not offered to scene files
  std::optional<double> min, max;
  bool zeroOutsideRange = false;  // 0 is accepted besides the range (a "none" value)
  std::optional<std::size_t> maxLength;  // a string field's most characters (UTF-8 code points)
  virtual ~FieldInfo() = default;
  /// The value kind ("int", "float", "curve", ...).
  virtual const char* kind() const = 0;
  /// Reads the field from scene data; refuses bad values through ctx.fail. Counts as a change to what the world draws.
  virtual void read(Component& c, const nlohmann::json& value, FieldContext& ctx) const = 0;
  /// The field's value as scene data.
  virtual nlohmann::json write(const Component& c) const = 0;
  /// JSON Schema of the field's values.
  virtual nlohmann::json schema() const = 0;
  /// Copies the value from one component to another of the same type; counts as a change to what dst's world draws.
  virtual void copy(const Component& src, Component& dst, const CloneMap& map) const = 0;
  /// Adds the root of each template the field's value refers to (a template field, or a list of them).
  virtual void templateRoots(const Component& c, std::vector<const GameObject*>& out) const = 0;

 protected:
  /// Refuses a number read from scene data outside the accepted range, through ctx.fail.
  template <class V>
  void checkRange(const V& v, FieldContext& ctx) const {
    if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
      constexpr bool single = std::is_same_v<V, float>;
      if (!(zeroOutsideRange && v == 0) && ((min && v < *min) || (max && v > *max)))
        ctx.fail("value " + numberText(static_cast<double>(v), single) + " is outside the accepted range " +
                 (min ? numberText(*min, single) : "-inf") + " to " + (max ? numberText(*max, single) : "inf") +
                 (zeroOutsideRange ? ", or 0" : ""));
    }
  }
};

/// A registered operation: no arguments, no result.
struct OpInfo {
  std::string name;
  std::function<void(Component&)> call;
};

/// Everything registered about one component type.
struct TypeInfo {
  std::string name;
  std::type_index cppType{typeid(void)};
  std::function<std::unique_ptr<Component>()> factory;
  std::vector<std::unique_ptr<FieldInfo>> fields;
  std::vector<OpInfo> ops;
  std::vector<std::function<const TypeInfo&()>> required;  // added with this type when missing
  std::function<bool(const Component&)> isInstance;        // true for this type or a subclass
  bool hasFrameHook = true;   // declares onUpdate, so the frame walk visits it
  bool hasFixedHook = true;   // declares onFixedUpdate, so the fixed-step walk visits it
  std::string description;

  /// The field of that name, or null.
  const FieldInfo* field(std::string_view n) const;
  /// The operation of that name, or null.
  const OpInfo* op(std::string_view n) const;
  /// Copies every registered field.
  void copyFields(const Component& src, Component& dst, const CloneMap& map) const {
    for (const auto& f : fields) f->copy(src, dst, map);
  }
};

namespace detail {
/// The plain type a field's value is read into: a value kept apart (ArenaValue) reads as what it holds.
template <class V>
struct KeptApart {
  using type = V;
  static constexpr bool apart = false;
};
template <class T>
struct KeptApart<ArenaValue<T>> {
  using type = T;
  static constexpr bool apart = true;
};

template <class C, class V>
struct MemberField final : FieldInfo {
  V C::*member;
  explicit MemberField(V C::*m) : member(m) {}
  const char* kind() const override { return FieldTraits<V>::kind(); }
  void read(Component& c, const nlohmann::json& value, FieldContext& ctx) const override {
    // A value kept apart is read into a plain value first: its arena slot belongs to the component, and a
    // temporary would take a slot of its own (outside any world being built, there is none to take).
    using Read = typename KeptApart<V>::type;
    Read v{};
    FieldTraits<Read>::read(v, value, ctx);
    checkRange(v, ctx);
    if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, SharedString>) {
      const std::string& text = v;
      if (maxLength && utf8Length(text) > *maxLength)
        ctx.fail("a text of " + std::to_string(utf8Length(text)) + " characters is longer than the limit of " +
                 std::to_string(*maxLength));
    }
    if constexpr (KeptApart<V>::apart) *(static_cast<C&>(c).*member) = std::move(v);
    else static_cast<C&>(c).*member = std::move(v);
    c.world().noteDrawChange();  // what a field holds may change what the component draws
  }
  nlohmann::json write(const Component& c) const override {
    return FieldTraits<V>::write(static_cast<const C&>(c).*member);
  }
  nlohmann::json schema() const override { return FieldTraits<V>::schema(); }
  void copy(const Component& src, Component& dst, const CloneMap& map) const override {
    FieldTraits<V>::copy(static_cast<const C&>(src).*member, static_cast<C&>(dst).*member, map);
    dst.world().noteDrawChange();
  }
  void templateRoots(const Component& c, std::vector<const GameObject*>& out) const override {
    if constexpr (std::is_same_v<V, TemplateRef>) {
      if (const GameObject* g = (static_cast<const C&>(c).*member).get()) out.push_back(g);
    } else if constexpr (std::is_same_v<V, std::vector<TemplateRef>>) {
      for (const TemplateRef& t : static_cast<const C&>(c).*member)
        if (const GameObject* g = t.get()) out.push_back(g);
    }
  }
};

/// A field kept in a group of settings that a component's clones share (CopyOnWrite): reading scene data into it
/// gives the component a group of its own; copying it shares the source's whole group, which is what copying every
/// field of the group one by one gives, as a clone does (TypeInfo::copyFields), at the cost of one reference count.
/// So the group's fields are plain values, which a clone copies as they are.
template <class C, class S, class V>
struct GroupField final : FieldInfo {
  static_assert(std::is_base_of_v<CopyByValue<V>, FieldTraits<V>>,
                "a shared group holds plain values: a clone shares them without remapping");
  CopyOnWrite<S> C::*group;
  V S::*member;
  GroupField(CopyOnWrite<S> C::*g, V S::*m) : group(g), member(m) {}
  const char* kind() const override { return FieldTraits<V>::kind(); }
  void read(Component& c, const nlohmann::json& value, FieldContext& ctx) const override {
    V v{};
    FieldTraits<V>::read(v, value, ctx);
    checkRange(v, ctx);
    (static_cast<C&>(c).*group).edit().*member = std::move(v);
    c.world().noteDrawChange();  // as for any field: what it holds may change what the component draws
  }
  nlohmann::json write(const Component& c) const override {
    return FieldTraits<V>::write((*(static_cast<const C&>(c).*group)).*member);
  }
  nlohmann::json schema() const override { return FieldTraits<V>::schema(); }
  void copy(const Component& src, Component& dst, const CloneMap&) const override {
    const CopyOnWrite<S>& from = static_cast<const C&>(src).*group;
    CopyOnWrite<S>& to = static_cast<C&>(dst).*group;
    if (!to.sharesWith(from)) to = from;
    dst.world().noteDrawChange();
  }
  void templateRoots(const Component&, std::vector<const GameObject*>&) const override {}
};
}  // namespace detail

namespace detail {
/// Tells whether a component type overrides a hook, so that the engine's walks skip the types that do not.
/// A hook declared out of the probe's reach (private or protected in the type itself) counts as overridden.
struct HookProbe {
  template <class C>
  static constexpr bool overridesUpdate() {
    if constexpr (requires { &C::onUpdate; }) return !std::is_same_v<decltype(&C::onUpdate), void (Component::*)()>;
    else return true;
  }
  template <class C>
  static constexpr bool overridesFixedUpdate() {
    if constexpr (requires { &C::onFixedUpdate; })
      return !std::is_same_v<decltype(&C::onFixedUpdate), void (Component::*)()>;
    else return true;
  }
};
}  // namespace detail

/// Chained settings of one field being registered.
class FieldBuilder {
 public:
  explicit FieldBuilder(FieldInfo& f) : f_(f) {}
  /// The description text shown to scene authors.
  FieldBuilder& describe(std::string text) { f_.description = std::move(text); return *this; }
  /// A group heading shown above this field.
  FieldBuilder& header(std::string text) { f_.header = std::move(text); return *this; }
  /// The accepted range; scene data outside it is refused.
  FieldBuilder& range(double lo, double hi) { f_.min = lo; f_.max = hi; return *this; }
  /// The most characters (UTF-8 code points) a string field holds; longer scene data is refused.
  FieldBuilder& maxLength(std::size_t chars) { f_.maxLength = chars; return *this; }
  /// Also accepts 0, outside the range (for a field where 0 means "none" or "automatic").
  FieldBuilder& orZero() { f_.zeroOutsideRange = true; return *this; }
  /// Cloned with the component but not offered to scene files.
  FieldBuilder& hidden() { f_.hidden = true; return *this; }

 private:
  FieldInfo& f_;
};

/// The builder a component's Reflect function fills in.
template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  /// The type's name in scene data.
  TypeBuilder& name(std::string n) { info_.name = std::move(n); return *this; }
  /// A description of the type for scene authors.
  TypeBuilder& describe(std::string text) { info_.description = std::move(text); return *this; }
  /// Registers a field (a member of C or of one of its bases).
  template <class V, class B>
    requires std::is_base_of_v<B, C>
  FieldBuilder field(std::string n, V B::*m) {
    V C::*member = m;
    auto f = std::make_unique<detail::MemberField<C, V>>(member);
    f->name = std::move(n);
    info_.fields.push_back(std::move(f));
    return FieldBuilder(*info_.fields.back());
  }
  /// Registers a field of a group of settings that the component's clones share (detail::GroupField).
  template <class V, class S, class B>
    requires std::is_base_of_v<B, C>
  FieldBuilder field(std::string n, CopyOnWrite<S> B::*group, V S::*m) {
    CopyOnWrite<S> C::*g = group;
    auto f = std::make_unique<detail::GroupField<C, S, V>>(g, m);
    f->name = std::move(n);
    info_.fields.push_back(std::move(f));
    return FieldBuilder(*info_.fields.back());
  }
  /// Registers an operation callable by name.
  template <class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& op(std::string n, void (B::*fn)()) {
    info_.ops.push_back({std::move(n), [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  /// Declares a component type that is added with this one when the object lacks it.
  template <class R>
  TypeBuilder& requires_() {
    info_.required.push_back([]() -> const TypeInfo& { return typeOf<R>(); });
    return *this;
  }

 private:
  TypeInfo& info_;
};

/// All registered component types. Process-wide on purpose, and the one such piece of the runtime besides the table
/// of live worlds (World.h): types are registered once, at start (each library's register function) or at their
/// first use, and never change after, so every engine of the process shares them safely.
class TypeRegistry {
 public:
  /// The process-wide registry.
  static TypeRegistry& get();
  /// The type's info, registering it (through C::Reflect) on first use.
  template <class C>
  const TypeInfo& ensure();
  /// A type by its scene-data name, or null.
  const TypeInfo* find(std::string_view name) const;
  /// Every registered type, in registration order.
  const std::vector<const TypeInfo*>& all() const { return ordered_; }

 private:
  std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
  std::unordered_map<std::string, const TypeInfo*> byName_;
  std::vector<const TypeInfo*> ordered_;
};

/// Emits typeOf<C> out of line in this file, so that files which see only its declaration (runtime/core/ReflectFwd.h)
/// link whatever this file's calls were inlined into. Each library's register file applies this and RT_REGISTER_TYPE
/// to its one list of types (a macro LIST(X) that names X(type) for each), the first at global scope.
#define RT_EMIT_TYPE_OF(C) template const ::rt::TypeInfo& ::rt::typeOf<C>();
/// Registers C (a statement).
#define RT_REGISTER_TYPE(C) ::rt::typeOf<C>();

template <class C>
const TypeInfo& typeOf() {
  return TypeRegistry::get().ensure<C>();
}

template <class C>
const TypeInfo& TypeRegistry::ensure() {
  static const TypeInfo* cached = nullptr;  // one lookup per type and process
  if (cached) return *cached;
  auto it = byType_.find(std::type_index(typeid(C)));
  if (it == byType_.end()) {
    auto info = std::make_unique<TypeInfo>();
    info->cppType = std::type_index(typeid(C));
    if constexpr (!std::is_abstract_v<C>) info->factory = [] { return std::unique_ptr<Component>(new C()); };
    info->isInstance = [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; };
    info->hasFrameHook = detail::HookProbe::overridesUpdate<C>();
    info->hasFixedHook = detail::HookProbe::overridesFixedUpdate<C>();
    TypeBuilder<C> builder(*info);
    C::Reflect(builder);
    RT_ASSERT(!info->name.empty(), "a component type's Reflect must set its name");
    RT_ASSERT(byName_.find(info->name) == byName_.end(), "two component types share one name");
    byName_[info->name] = info.get();
    ordered_.push_back(info.get());
    it = byType_.emplace(info->cppType, std::move(info)).first;
  }
  cached = it->second.get();
  return *cached;
}

}  // namespace rt
