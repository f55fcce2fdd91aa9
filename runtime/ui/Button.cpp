/*
 * Turns the start of a press, its end and a tap into calls of named operations on scene
 * components, and reads, writes and clones the records that name them. A binding keeps an object
 * handle and two names; the component is looked up anew at each call, so it may be replaced
 * between taps. Bindings from scene data are checked in full when read, those added from code only
 * for a registered component type. The three control events all end in call, which logs a lost
 * target and goes on.
 */
#include "runtime/ui/Button.h"

#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"

namespace rt {

using nlohmann::json;

/// A button binding: JSON {"object", "component", "operation"}, checked against the scene when read.
template <>
struct FieldTraits<ButtonBinding> {
  static const char* kind() { return "binding"; }
  static void read(ButtonBinding& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json write(const ButtonBinding& b);
  static nlohmann::json schema();
  static void copy(const ButtonBinding& src, ButtonBinding& dst, const CloneMap& map);
};

namespace {
// The first live component of the object that is of the named type, or null.
Component* findComponent(const GameObject& g, const TypeInfo& type) {
  // A component being destroyed is passed over, so one added in its place is found at once.
  for (const auto& c : g.components())
    if (!c->isDestroying() && type.isInstance(*c)) return c.get();
  return nullptr;
}
}  // namespace

void Button::Reflect(TypeBuilder<Button>& t) {
  t.name("Button").describe("Calls its bound operations when tapped; switched off, it ignores taps.").requires_<UIRect>();
  t.field("onTap", &Button::bindings_).describe("Operations called by a tap, in order");
  t.field("onPress", &Button::onPress_).describe("Operations called when a press on the button begins, in order");
  t.field("onRelease", &Button::onRelease_)
      .describe("Operations called when that press ends, wherever it is released or if it is cancelled, in order");
}

namespace {
void addTo(std::vector<ButtonBinding>& list, GameObject& object, std::string component, std::string operation) {
  // Only the type name is checked here. An object without such a component is noticed when the
  // binding is called, and logged then.
  RT_ASSERT(TypeRegistry::get().find(component) != nullptr, "a button binding names an unregistered component type");
  list.push_back({Handle<GameObject>(&object), std::move(component), std::move(operation)});
}
}  // namespace

void Button::addBinding(GameObject& object, std::string component, std::string operation) {
  addTo(bindings_, object, std::move(component), std::move(operation));
}

void Button::addPressBinding(GameObject& object, std::string component, std::string operation) {
  addTo(onPress_, object, std::move(component), std::move(operation));
}

void Button::addReleaseBinding(GameObject& object, std::string component, std::string operation) {
  addTo(onRelease_, object, std::move(component), std::move(operation));
}

void Button::tapped(float, float, const ScreenRect&) { press(); }

void Button::pressed(float, float, const ScreenRect&) {
  // Tested when the press begins; the release does not repeat the test.
  if (isActiveAndEnabled()) call(onPress_, "press");
}

// Not gated on being enabled: what the press started ends with it.
void Button::released(bool) { call(onRelease_, "release"); }

void Button::press() {
  // Tested once, before the first binding: an operation that switches this button off does not
  // stop the ones after it.
  if (isActiveAndEnabled()) call(bindings_, "tap");
}

void Button::call(const std::vector<ButtonBinding>& list, const char* why) {
  if (list.empty()) return;
  // An operation may change this button's bindings or destroy it: walk a copy.
  auto bindings = list;
  for (size_t i = 0; i < bindings.size(); ++i) {
    const ButtonBinding& b = bindings[i];
    // The list is recognised by its address, so callers must pass the member itself and not a
    // copy. The second onPress binding is logged as "onPress binding 1", counted from 0; a tap's
    // has no field name.
    const std::string field = &list == &bindings_ ? "" : &list == &onPress_ ? " onPress" : " onRelease";
    std::string where = describe() + field + " binding " + std::to_string(i) + " (" + b.component + "." + b.operation + ")";
    // Resolved inside the loop, so an object lost through an earlier binding is noticed here.
    GameObject* target = b.object.get();
    if (!target) {
      Log::error(where + ": its object is gone");
      continue;
    }
    const TypeInfo* type = TypeRegistry::get().find(b.component);
    Component* c = type ? findComponent(*target, *type) : nullptr;
    if (!c) {
      Log::error(where + ": '" + target->path() + "' has no " + b.component + " component");
      continue;
    }
    stage().callOperation(*c, b.operation, why);
  }
}

// ---------------------------------------------------------------- scene data

void FieldTraits<ButtonBinding>::read(ButtonBinding& out, const json& j, FieldContext& ctx) {
  // The checks build on each other, and the code after them uses target, type and c without
  // testing again: it relies on ctx.fail not returning.
  if (!j.is_object()) ctx.fail("expected a binding {\"object\", \"component\", \"operation\"}, got " + j.dump());
  // Runs before the test for missing members, so a misspelt "operaton" is reported by that name
  // and not as a missing "operation".
  for (const auto& [key, _] : j.items())
    if (key != "object" && key != "component" && key != "operation") ctx.fail("a binding has no member '" + key + "'");
  for (const char* key : {"object", "component", "operation"})
    if (!j.contains(key) || !j[key].is_string()) ctx.fail(std::string("a binding needs a string \"") + key + "\"");
  GameObject* target = ctx.object(j["object"]);
  if (!target) ctx.fail("binding object " + j["object"].dump() + " was not found");
  std::string component = j["component"].get<std::string>();
  std::string operation = j["operation"].get<std::string>();
  const TypeInfo* type = TypeRegistry::get().find(component);
  if (!type) ctx.fail("binding names an unknown component type '" + component + "'");
  Component* c = findComponent(*target, *type);
  if (!c) ctx.fail("binding object '" + target->path() + "' has no " + component + " component");
  // Asks the type of the component found, which may be a subtype of the one named.
  if (!c->type().op(operation)) ctx.fail("binding: " + c->type().name + " has no operation '" + operation + "'");
  out = {Handle<GameObject>(target), std::move(component), std::move(operation)};
}

json FieldTraits<ButtonBinding>::write(const ButtonBinding& b) {
  return {{"object", FieldTraits<Handle<GameObject>>::write(b.object)}, {"component", b.component}, {"operation", b.operation}};
}

json FieldTraits<ButtonBinding>::schema() {
  // In nlohmann's brace lists, a list made up only of pairs that start with a string becomes an
  // object, and other lists become arrays; "required" is therefore an array of three strings. Keep
  // the members in step with those read accepts.
  return {{"type", "object"},
          {"properties",
           {{"object", {{"type", "string"}, {"description", "object path in this scene"}}},
            {"component", {{"type", "string"}, {"description", "component type name"}}},
            {"operation", {{"type", "string"}, {"description", "operation name"}}}}},
          {"required", {"object", "component", "operation"}},
          {"additionalProperties", false}};
}

void FieldTraits<ButtonBinding>::copy(const ButtonBinding& src, ButtonBinding& dst, const CloneMap& map) {
  // The handle goes through the clone map; a plain assignment would leave the clone bound to the
  // source's object.
  FieldTraits<Handle<GameObject>>::copy(src.object, dst.object, map);
  dst.component = src.component;
  dst.operation = src.operation;
}

}  // namespace rt
