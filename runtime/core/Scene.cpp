#include "runtime/core/Scene.h"

#include <algorithm>

#include "runtime/core/ComponentLifecycle.h"
#include "runtime/core/RoutineScheduler.h"
#include "runtime/core/World.h"
#include "runtime/base/Log.h"

namespace rt {

SceneManager::SceneManager(Engine& engine, ComponentLifecycle& lifecycle, RoutineScheduler& routines)
    : engine_(engine), lifecycle_(lifecycle), routines_(routines) {
  survivors_ = std::make_unique<Scene>();
  survivors_->id = nextId_++;
  survivors_->name = "(survivors)";
}

SceneManager::~SceneManager() = default;

Scene& SceneManager::active() {
  if (loaded_.empty()) createScene("(untitled)");
  return *loaded_.back();
}

Scene& SceneManager::createScene(std::string name, int buildIndex) {
  auto s = std::make_unique<Scene>();
  s->id = nextId_++;
  s->name = std::move(name);
  s->buildIndex = buildIndex;
  loaded_.push_back(std::move(s));
  lifecycle_.world().noteDrawChange();  // the drawing walks the scenes in load order
  return *loaded_.back();
}

World& SceneManager::world() const { return lifecycle_.world(); }

Scene* SceneManager::byId(uint32_t id) const {
  if (survivors_ && survivors_->id == id) return survivors_.get();
  for (const auto& s : loaded_)
    if (s->id == id) return s.get();
  return nullptr;
}

bool SceneManager::loadScene(int index) {
  if (!hasScene(index)) {
    Log::error("cannot load scene " + std::to_string(index) + ": the scene list has " + std::to_string(sceneCount()) +
               " scenes");
    return false;
  }
  requested_ = index;
  return true;
}

bool SceneManager::loadScene(std::string_view name) {
  int index = source_ ? source_->indexOf(name) : -1;
  if (index < 0) {
    Log::error("cannot load scene '" + std::string(name) + "': the scene list has no scene of that name");
    return false;
  }
  requested_ = index;
  return true;
}

void SceneManager::performRequestedLoad() {
  if (requested_ < 0) return;
  int index = requested_;
  requested_ = -1;
  loadSceneNow(index);
}

bool SceneManager::loadSceneNow(int index) {
  // Loading at once frees the running scene's objects, which a walk under way may be reading.
  RT_ASSERT(!lifecycle_.inHook(), "a scene cannot be loaded at once inside a hook; loadScene() loads it at the frame's scene-load step");
  if (!hasScene(index)) {
    Log::error("cannot load scene " + std::to_string(index) + ": not in the scene list");
    return false;
  }
  // Build the new scene first, apart from the loaded ones: a refused scene
  // leaves the running one untouched.
  auto staged = std::make_unique<Scene>();
  staged->id = nextId_++;
  staged->name = source_->name(index);
  staged->buildIndex = index;
  bool built;
  {
    // Whatever the source makes while it builds (objects, and the values its fields are read through) is of this
    // engine's world.
    World::Building building(lifecycle_.world());
    built = source_->build(engine_, index, *staged);
  }
  if (!built) return false;

  for (auto& s : loaded_)
    for (GameObject* root : std::vector<GameObject*>(s->roots)) lifecycle_.destroy(*root);
  lifecycle_.runDestruction();
  routines_.releaseStopped();
  loaded_.clear();

  loaded_.push_back(std::move(staged));
  lifecycle_.world().noteDrawChange();
  Scene& scene = *loaded_.back();
  lifecycle_.activate(std::vector<GameObject*>(scene.roots));
  sceneLoaded_.emit([&](const auto& call) { lifecycle_.guard(nullptr, "scene-loaded notification", call); }, scene,
                    LoadMode::Single);
  return true;
}

}  // namespace rt
