#pragma once
// The engine's objects and components: ownership, the lists the frame walks,
// pending start-ups, each component's lifecycle state and the end-of-frame
// destruction. Engine.h documents the lifecycle and the frame; this unit keeps
// its walks safe by construction:
//   - every hook runs inside a HookScope, so the unit knows when a walk is under way;
//   - nothing is freed and no walked list is compacted or reordered while a hook
//     runs: lists only grow then, and walks cover the length they had when they
//     began; freeing happens in runDestruction, which no hook can reach;
//   - an object or component added under something being destroyed is destroyed with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/Component.h"
#include "runtime/core/GameObject.h"

namespace rt {

class Engine;
class RoutineScheduler;
class Stage;
class SceneManager;
class World;
struct GameClock;
struct Scene;
struct TypeInfo;
struct CloneMap;

/// Owns every object and component of an engine and runs their hooks.
class ComponentLifecycle {
 public:
  /// A lifecycle whose objects belong to world, for the engine's scenes and routine table (they may be constructed
  /// after it; it uses neither before its first object is made); stage is the same engine as its lower layers see it.
  ComponentLifecycle(Engine& engine, Stage& stage, World& world, const GameClock& clock, SceneManager& scenes,
                     RoutineScheduler& routines);
  ~ComponentLifecycle();
  ComponentLifecycle(const ComponentLifecycle&) = delete;
  ComponentLifecycle& operator=(const ComponentLifecycle&) = delete;

  /// Marks the extent of one hook, tap, routine step, delayed call, drawing or other callback.
  class HookScope {
   public:
    explicit HookScope(const ComponentLifecycle& l) : l_(l) { ++l_.hookDepth_; }
    ~HookScope() { --l_.hookDepth_; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

   private:
    const ComponentLifecycle& l_;
  };
  /// True while any hook or other engine callback runs (a walk is under way).
  bool inHook() const { return hookDepth_ > 0; }
  /// The engine this lifecycle belongs to (for the components of the top layers; this unit uses none of it).
  Engine& engine() const { return engine_; }
  /// The same engine as the layers below it see it (for their components; this unit uses none of it).
  Stage& stage() const { return stage_; }
  /// The engine's game clock.
  const GameClock& clock() const { return clock_; }
  /// The world the objects belong to.
  World& world() const { return world_; }
  /// The routine table of the same engine.
  RoutineScheduler& routines() const { return routines_; }
  /// Runs fn as one boundary: a runtime error it raises is logged with the component and hook and ends only fn.
  void guard(Component* component, const char* hook, const std::function<void()>& fn) const;

  // --- objects ---
  /// Creates an active object, optionally under a parent (else a root of the active scene).
  GameObject& createObject(std::string name, GameObject* parent);
  /// Creates an object that runs no hooks until activate().
  GameObject& createDormant(std::string name, Transform* parent, Scene* scene, bool asTemplate);
  /// Clones an object tree with its registered component settings, then activates the clone.
  GameObject& instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent);
  /// Wakes dormant trees together, then runs their hooks tree by tree.
  void activate(const std::vector<GameObject*>& roots);
  /// Destroys dormant trees: at once outside hooks, at the end-of-frame destruction inside one.
  void discardDormant(const std::vector<GameObject*>& roots);
  /// Moves a tree to the survivors' scene.
  void dontDestroyOnLoad(GameObject& object);
  /// The first live object of that name in the loaded scenes, or null.
  GameObject* find(std::string_view name) const;
  /// Calls fn on every live object; objects added or moved meanwhile may or may not be visited.
  void forEachObject(const std::function<void(GameObject&)>& fn) const;
  /// Number of objects owned, the ones awaiting the end-of-frame destruction included.
  size_t objectCount() const { return objects_.size(); }

  // --- components ---
  /// Adds a component (and first any it requires that is missing) and brings it up to its object's state.
  Component& addComponent(GameObject& go, const TypeInfo& type);
  /// Every component, in creation order (destroyed ones stay until the end-of-frame destruction).
  const std::vector<Component*>& components() const { return components_; }
  /// True when findObjectOfType may return it: enabled, not destroyed, its object awake and active.
  static bool findable(const Component& c);
  /// Runs the creation, enable or disable hooks a change of the component's state calls for.
  void updateState(Component& c, bool objectActive);
  /// Brings an object's components and its children up to the object's active state.
  void refresh(GameObject& go, bool parentActive);
  /// Moves an object's tree under parent (null: a root of its scene), into the parent's scene; runs no hooks.
  void reparent(GameObject& go, Transform* parent);

  // --- frame walks ---
  /// Runs pending start-ups, and those that start-ups queue.
  void runPendingStarts();
  /// Runs the fixed-step hooks of the running components.
  void runFixedHooks();
  /// Runs the per-frame hooks of the running components.
  void runFrameHooks();
  /// Runs the application-quit hooks of the created components.
  void runQuitHooks();

  // --- destruction ---
  /// Requests an object tree's destruction at the end of the frame; handles to it are none at once.
  void destroy(GameObject& object);
  /// Requests a component's destruction at the end of the frame.
  void destroy(Component& component);
  /// Runs the final hooks of everything requested, then frees it; never from inside a hook.
  void runDestruction();
  /// Requests the destruction of every root object (shutdown).
  void destroyAll();

 private:
  static LifecycleKey key() { return {}; }  // this unit's pass to the objects' bookkeeping (LifecycleKey.h)
  std::unique_ptr<Component> make(const TypeInfo& type);  // a new component of this lifecycle's world
  GameObject& newObject(SharedString name, Transform* parent);  // listed, linked under parent, its marks inherited
  GameObject& makeDormant(SharedString name, Transform* parent, Scene* scene, bool asTemplate);
  static void link(GameObject& child, Transform& parent);
  // Sets the scene of every object of the tree, and where given its survival and template marks.
  static void placeTree(GameObject& root, uint32_t sceneId, const bool* survives, const bool* isTemplate);
  template <ComponentHook H>
  void runHook(Component& c, const char* name);
  void markDestroying(GameObject& go);
  void markDestroying(Component& c);
  void finalHooks(Component& c);
  void freeObjects(const std::vector<GameObject*>& roots);
  void freeTree(GameObject& root);
  void eraseObject(GameObject& go);
  void compactLists();
  void registerComponent(Component& c);
  void cloneInto(const GameObject& src, GameObject& dst, CloneMap& map);

  Engine& engine_;
  Stage& stage_;
  World& world_;
  const GameClock& clock_;
  SceneManager& scenes_;
  RoutineScheduler& routines_;
  mutable int hookDepth_ = 0;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;           // creation order; every entry is allocated
  std::vector<Component*> frameWalk_, fixedWalk_;  // the components whose type has that hook, creation order
  std::vector<Component*> pendingStarts_;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  bool componentsDirty_ = false;  // some listed components are destroyed and await compaction
};

}  // namespace rt
