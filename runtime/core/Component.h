#pragma once
// Components: behaviour attached to scene objects. The engine calls the hooks
// below in the order documented in Engine.h; a component overrides the ones it
// needs. Every component type has a static Reflect(TypeBuilder<Self>&) next to
// its class that declares its name, fields and operations (Reflection.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/GameObject.h"
#include "runtime/core/LifecycleKey.h"
#include "runtime/core/LifecycleState.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/core/Routine.h"

namespace rt {

class Engine;
class Stage;
struct TypeInfo;
namespace detail {
struct HookProbe;
}

/// The hooks the lifecycle calls, by name (the order they run in is in Engine.h).
enum class ComponentHook : uint8_t { Create, Enable, Disable, Start, Update, FixedUpdate, Destroy, ApplicationQuit };

/// Base of every component.
class Component : public Object {
 public:
  static constexpr const char* kHandleName = "component";

  /// The engine the component belongs to (the app's layers reach its facilities through it).
  Engine& engine() const;
  /// The same engine as the runtime's lower layers see it (Stage.h): their components reach it through this.
  Stage& stage() const;
  /// The object the component is attached to.
  GameObject& gameObject() const { return *object_; }
  /// The object's placement.
  Transform& transform() const { return object_->transform(); }
  /// The registered type of this component.
  const TypeInfo& type() const { return *type_; }
  /// The component's own enabled flag.
  bool enabled() const { return enabled_; }
  /// Switches the component on or off, running its enable or disable hook as the state changes.
  void setEnabled(bool enabled);
  /// True while the component is enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const { return state_.enabled(); }

  /// The first component of type T on the same object, or null.
  template <class T>
  T* getComponent() const { return object_->getComponent<T>(); }

  /// Starts a routine owned by this component; its first part runs inside this call.
  RoutineRef startRoutine(Routine routine);
  /// Ends every routine of this component.
  void stopAllRoutines();
  /// Calls one of this component's registered operations by name after seconds of scaled game time.
  void invoke(std::string_view operation, float seconds);

  /// "Type on 'object path'", for messages.
  std::string describe() const;

  // --- the runtime's bookkeeping (LifecycleKey) ---
  /// Binds a new component to its object and type, once, before it is listed.
  void bind(LifecycleKey, GameObject& object, const TypeInfo& type) {
    object_ = &object;
    type_ = &type;
  }
  /// The lifecycle phase.
  const LifecycleState& lifecycleState() const { return state_; }
  /// The lifecycle phase, to move; counts as a change to what the world draws (World::drawChanges), as the drawing
  /// skips what is not active and enabled.
  LifecycleState& lifecycleState(LifecycleKey) {
    world().noteDrawChange();
    return state_;
  }
  /// The first of the routines started here that have not been freed (a slot of the routine table, 0: none), to
  /// change; the table links them in start order.
  uint32_t& firstRoutine(LifecycleKey) { return firstRoutine_; }
  /// Runs one hook (inline, so that a call with a constant hook is a plain virtual call).
  void runHook(LifecycleKey, ComponentHook hook) {
    switch (hook) {
      case ComponentHook::Create: onCreate(); break;
      case ComponentHook::Enable: onEnable(); break;
      case ComponentHook::Disable: onDisable(); break;
      case ComponentHook::Start: onStart(); break;
      case ComponentHook::Update: onUpdate(); break;
      case ComponentHook::FixedUpdate: onFixedUpdate(); break;
      case ComponentHook::Destroy: onDestroy(); break;
      case ComponentHook::ApplicationQuit: onApplicationQuit(); break;
    }
  }

 protected:
  Component() = default;
  /// Creation hook: once, when the object first becomes active.
  virtual void onCreate() {}
  /// Runs each time the component becomes active and enabled.
  virtual void onEnable() {}
  /// Runs each time the component stops being active and enabled, and before destruction.
  virtual void onDisable() {}
  /// Start-up: once, before the component first takes part in a frame or a fixed step.
  virtual void onStart() {}
  /// Every frame.
  virtual void onUpdate() {}
  /// Every fixed-rate step.
  virtual void onFixedUpdate() {}
  /// When the component or its object is destroyed.
  virtual void onDestroy() {}
  /// When the application quits.
  virtual void onApplicationQuit() {}

 private:
  friend struct detail::HookProbe;  // reflection asks which hooks a type overrides
  // The flags and the routine list come first, where they fill the base's tail padding: a component's own state
  // takes 16 bytes beyond the base.
  bool enabled_ = true;  // the component's own flag; its lifecycle phase is state_
  LifecycleState state_;
  uint32_t firstRoutine_ = 0;  // the routine table's list of the routines started here (RoutineScheduler.h)
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
};

template <class T>
T& GameObject::addComponent() {
  return static_cast<T&>(addComponent(typeOf<T>()));
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroying()) return t;
  return nullptr;
}

template <class T>
T& GameObject::requireComponent() const {
  T* t = getComponent<T>();
  if (!t) throw RuntimeError("'" + path() + "' has no " + demangledName(typeid(T)) + " component");
  return *t;
}

}  // namespace rt
