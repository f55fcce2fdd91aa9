#pragma once
// Loaded scenes, the app's scene list and scene loading. Loading replaces the
// loaded scenes: objects marked to survive stay, with their routines.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/Event.h"

namespace rt {

class ComponentLifecycle;
class Engine;
class GameObject;
class RoutineScheduler;
class World;

/// How a scene was loaded.
enum class LoadMode { Single, Additive };

/// A loaded scene: its identity and its root objects in order.
struct Scene {
  uint32_t id = 0;
  std::string name;
  int buildIndex = -1;
  std::vector<GameObject*> roots;
};

/// Where the app's scenes come from: the scene list and the scene files.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  /// Number of scenes in the list.
  virtual int count() const = 0;
  /// The name of the scene at a build index ("" when there is none).
  virtual std::string name(int index) const = 0;
  /// The build index of a scene name, or -1.
  virtual int indexOf(std::string_view name) const = 0;
  /// Builds the scene's objects, dormant, into scene; on refusal logs one error, leaves nothing behind and returns false.
  virtual bool build(Engine& engine, int index, Scene& scene) = 0;
};

/// Scene list, loading and the scene-loaded notification.
class SceneManager {
 public:
  /// Scenes of the objects lifecycle owns; engine is handed to the scene source as it builds.
  SceneManager(Engine& engine, ComponentLifecycle& lifecycle, RoutineScheduler& routines);
  ~SceneManager();
  /// Sets where scenes come from.
  void setSource(std::unique_ptr<SceneSource> source) { source_ = std::move(source); }
  /// The scene source, or null.
  SceneSource* source() const { return source_.get(); }
  /// Number of scenes in the app's list (0 without a source).
  int sceneCount() const { return source_ ? source_->count() : 0; }
  /// True when the list has this build index.
  bool hasScene(int index) const { return index >= 0 && index < sceneCount(); }
  /// True when the list has a scene of this name.
  bool hasScene(std::string_view name) const { return source_ && source_->indexOf(name) >= 0; }

  /// Requests a load by build index, carried out at the frame's scene-load step; an unknown index logs an error and returns false.
  bool loadScene(int index);
  /// Requests a load by name; an unknown name logs an error and returns false.
  bool loadScene(std::string_view name);
  /// Loads at once (outside the frame: start-up and tests); false when refused. Refused (assert) inside a hook.
  bool loadSceneNow(int index);
  /// Carries out a requested load (the frame's scene-load step); refused (assert) inside a hook when one is requested.
  void performRequestedLoad();

  /// Notification after a scene has loaded and its creation and enable hooks have run.
  Event<const Scene&, LoadMode>& sceneLoaded() { return sceneLoaded_; }
  /// The loaded scenes, in load order (the objects marked to survive are kept apart).
  const std::vector<std::unique_ptr<Scene>>& loaded() const { return loaded_; }
  /// The scene holding the objects marked to survive scene loads.
  Scene& survivors() { return *survivors_; }
  /// The scene new objects go to: the last loaded one (an empty one is made when none is loaded).
  Scene& active();
  /// Adds an empty scene of its own (tests and tools build scenes in code).
  Scene& createScene(std::string name, int buildIndex = -1);
  /// The loaded scene of an id (the survivors' included), or null.
  Scene* byId(uint32_t id) const;
  /// The world the scenes' objects belong to.
  World& world() const;

 private:
  Engine& engine_;  // only handed on to the source
  ComponentLifecycle& lifecycle_;
  RoutineScheduler& routines_;
  std::unique_ptr<SceneSource> source_;
  std::vector<std::unique_ptr<Scene>> loaded_;
  std::unique_ptr<Scene> survivors_;
  Event<const Scene&, LoadMode> sceneLoaded_;
  int requested_ = -1;
  uint32_t nextId_ = 1;
};

}  // namespace rt
