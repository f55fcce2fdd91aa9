#include "runtime/Engine.h"

#include <algorithm>

#include "runtime/Assets.h"
#include "runtime/AudioSystem.h"
#include "runtime/EngineInternal.h"
#include "runtime/Log.h"
#include "runtime/Random.h"
#include "runtime/Reflection.h"
#include "runtime/Renderer.h"

namespace rt {

namespace {
Engine* g_current = nullptr;
// Tolerance for comparing accumulated double times against step and wake times.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  RT_ASSERT(g_current == nullptr, "only one engine may exist at a time");
  RT_ASSERT(config_.fixedDelta > 0, "the fixed step must be positive");
  g_current = this;
  if (config_.seed) Random::seed(*config_.seed);
  settings_ = config_.settingsFile.empty() ? std::make_unique<SettingsStore>()
                                           : std::make_unique<SettingsStore>(config_.settingsFile);
  assets_ = std::make_unique<Assets>(config_.assetsDir);
  audio_ = std::make_unique<AudioSystem>(*this);
  scenes_ = std::make_unique<SceneManager>(*this);
  routines_.reserve(1024);
  routines_.emplace_back();  // slot 0 stays unused so that a zero RoutineRef means none
}

Engine::~Engine() {
  quit();
  // Every object goes through the ordinary destruction, so disable and destroy hooks run at shutdown too.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (o->transform_.parent_ == nullptr) roots.push_back(o.get());
  for (GameObject* r : roots) destroy(*r);
  runDestruction();
  // Routines whose owners are gone have been cancelled; free any frame left.
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  settings_->flush();
  scenes_.reset();
  g_current = nullptr;
}

Engine& Engine::current() {
  RT_ASSERT(g_current != nullptr, "no engine exists");
  return *g_current;
}

Engine* Engine::currentOrNull() { return g_current; }

void Engine::setFixedDeltaTime(float seconds) {
  RT_ASSERT(seconds > 0, "the fixed step must be positive");
  config_.fixedDelta = seconds;
}

void Engine::setSortingLayers(std::vector<std::string> layers) {
  RT_ASSERT(!layers.empty(), "there must be at least one sorting layer");
  sortingLayers_ = std::move(layers);
}

// ---------------------------------------------------------------- frame loop

void Engine::step(double unscaledDelta) {
  ++frame_;
  double scaled = std::min(unscaledDelta, static_cast<double>(config_.maxDelta)) * timeScale_;
  frameDelta_ = static_cast<float>(scaled);
  time_ += scaled;

  // 1. input state; taps call their bound operations
  for (auto [x, y] : input_.beginFrame()) taps_.emit([&](const auto& call) { guard(nullptr, "tap", call); }, x, y);
  // 2. pending start-ups
  runPendingStarts();
  // 3. due fixed steps
  while (fixedTime_ + config_.fixedDelta <= time_ + kTimeEpsilon) {
    fixedTime_ += config_.fixedDelta;
    runFixedStep();
  }
  // 4. per-frame hooks
  for (size_t i = 0, n = frameWalk_.size(); i < n; ++i) {
    Component* c = frameWalk_[i];
    if (c && c->enabledState_ && c->started_ && !c->isDestroying()) guard(c, "frame", [c] { c->onUpdate(); });
  }
  // 5. timed and condition waits, delayed calls
  runTimedWork();
  // 6. end-of-frame destruction
  runDestruction();
  // 7. a requested scene load
  scenes_->performRequestedLoad();
  // 8. settings flush
  if (settings_->dirty()) settings_->flush();
  // 9. start-ups, then drawing
  runPendingStarts();
  if (renderer_) renderer_->draw(*this);
  // 10. audio
  audio_->endFrame(unscaledDelta);
}

void Engine::runFixedStep() {
  ++fixedSteps_;
  inFixedStep_ = true;
  runPendingStarts();
  for (size_t i = 0, n = fixedWalk_.size(); i < n; ++i) {
    Component* c = fixedWalk_[i];
    if (c && c->enabledState_ && c->started_ && !c->isDestroying()) guard(c, "fixed step", [c] { c->onFixedUpdate(); });
  }
  // Routines that wait again during this pass go to the fresh list: the next step.
  std::swap(fixedWaiters_, fixedSpare_);
  for (RoutineRef r : fixedSpare_)
    if (routineRunning(r)) resume(r.slot());
  fixedSpare_.clear();
  inFixedStep_ = false;
}

void Engine::runTimedWork() {
  std::swap(timed_, timedSpare_);
  std::vector<RoutineRef> due;
  for (auto& w : timedSpare_) {
    if (!routineRunning(w.routine)) continue;
    if (w.frame < frame_ && time_ + kTimeEpsilon >= w.wake) due.push_back(w.routine);
    else timed_.push_back(w);
  }
  timedSpare_.clear();
  for (RoutineRef r : due)
    if (routineRunning(r)) resume(r.slot());

  // Conditions are tested one after another, each right before its routine would
  // resume, so a routine that takes a shared flag is seen by the next test.
  std::swap(conditions_, conditionsSpare_);
  for (auto& w : conditionsSpare_) {
    if (!routineRunning(w.routine)) continue;
    if (w.frame >= frame_) {
      conditions_.push_back(std::move(w));
      continue;
    }
    bool holds = false, raised = true;
    RoutineSlot& slot = routines_[w.routine.slot()];
    guard(slot.owner, "routine condition", [&] {
      holds = w.condition();
      raised = false;
    });
    if (raised) stopRoutine(w.routine);  // an error in its condition ends the routine, logged once
    else if (holds) resume(w.routine.slot());
    else conditions_.push_back(std::move(w));
  }
  conditionsSpare_.clear();

  std::swap(calls_, callsSpare_);
  for (auto& call : callsSpare_) {
    Component* c = call.target.get();
    if (!c) continue;  // dropped: the component is gone
    if (call.frame < frame_ && time_ + kTimeEpsilon >= call.due) {
      const OpInfo* op = call.op;
      guard(c, op->name.c_str(), [c, op] { op->call(*c); });
    } else {
      calls_.push_back(call);
    }
  }
  callsSpare_.clear();
}

void Engine::guard(Component* component, const char* hook, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    std::string where = component ? component->describe() : std::string("engine");
    Log::error(where + " in " + hook + ": " + e.what());
  }
}

bool Engine::callOperation(Component& component, std::string_view operation, const char* boundary) {
  const OpInfo* op = component.type().op(operation);
  if (!op) {
    Log::error(component.describe() + " has no operation '" + std::string(operation) + "'");
    return false;
  }
  std::string hook = std::string(boundary) + " " + op->name;
  guard(&component, hook.c_str(), [&] { op->call(component); });
  return true;
}

void Engine::quit() {
  if (quitDone_) return;
  quitDone_ = true;
  for (size_t i = 0, n = components_.size(); i < n; ++i)
    if (Component* c = components_[i]; c && c->created_ && !c->isDestroying())
      guard(c, "application quit", [c] { c->onApplicationQuit(); });
}

// ---------------------------------------------------------------- lifecycle

void Engine::runPendingStarts() {
  // A start-up may create components; they are started in the same pass.
  while (!pendingStarts_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
      c->startQueued_ = false;
      if (c->isDestroying() || c->started_ || !c->enabledState_) continue;
      c->started_ = true;
      guard(c, "start-up", [c] { c->onStart(); });
    }
  }
}

void Engine::updateState(Component& c, bool objectActive) {
  if (c.isDestroying()) return;
  if (objectActive && !c.created_) {
    c.created_ = true;
    guard(&c, "creation", [&c] { c.onCreate(); });
    if (c.isDestroying()) return;
    objectActive = c.object_->activeInHierarchy();
  }
  bool on = objectActive && c.enabled_;
  if (on && !c.enabledState_) {
    c.enabledState_ = true;
    guard(&c, "enable", [&c] { c.onEnable(); });
    if (!c.started_ && !c.startQueued_ && !c.isDestroying()) {
      c.startQueued_ = true;
      pendingStarts_.push_back(&c);
    }
  } else if (!on && c.enabledState_) {
    c.enabledState_ = false;
    guard(&c, "disable", [&c] { c.onDisable(); });
  }
}

void Engine::refresh(GameObject& go, bool parentActive) {
  if (go.dormant_ || go.isDestroying()) return;
  bool active = parentActive && go.activeSelf_;
  for (size_t i = 0; i < go.components_.size(); ++i) updateState(*go.components_[i], active);
  // A hook may reparent or add children; walk a snapshot.
  auto children = go.transform_.children_;
  for (Transform* t : children)
    if (t->parent_ == &go.transform_) refresh(t->gameObject(), active);
}

GameObject& Engine::createObject(std::string name, GameObject* parent) {
  auto obj = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& go = *obj;
  go.ownerIndex_ = objects_.size();
  objects_.push_back(std::move(obj));
  if (parent) {
    go.sceneId_ = parent->sceneId_;
    go.transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&go.transform_);
    go.dormant_ = parent->dormant_;
    go.isTemplate_ = parent->isTemplate_;
  } else {
    Scene& s = activeScene();
    go.sceneId_ = s.id;
    s.roots.push_back(&go);
  }
  return go;
}

GameObject& Engine::createDormant(std::string name, Transform* parent, Scene* scene, bool asTemplate) {
  auto obj = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& go = *obj;
  go.ownerIndex_ = objects_.size();
  objects_.push_back(std::move(obj));
  go.dormant_ = true;
  go.isTemplate_ = asTemplate || (parent && parent->owner_->isTemplate_);
  if (parent) {
    go.sceneId_ = parent->owner_->sceneId_;
    go.transform_.parent_ = parent;
    parent->children_.push_back(&go.transform_);
  } else if (scene) {
    go.sceneId_ = scene->id;
    scene->roots.push_back(&go);
  }
  return go;
}

void Engine::activate(const std::vector<GameObject*>& roots) {
  std::function<void(GameObject&)> wake = [&](GameObject& g) {
    if (g.isTemplate_) return;
    g.dormant_ = false;
    for (Transform* t : g.transform_.children_) wake(t->gameObject());
  };
  for (GameObject* root : roots) wake(*root);
  for (GameObject* root : roots) {
    if (root->isDestroying()) continue;
    Transform* p = root->transform_.parent_;
    refresh(*root, p == nullptr || p->owner_->activeInHierarchy());
  }
}

void Engine::discardDormant(const std::vector<GameObject*>& roots) {
  for (GameObject* root : roots) {
    RT_ASSERT(root->dormant_, "only a dormant tree can be discarded at once");
    markDestroying(*root);
  }
  compactLists();
  for (GameObject* root : roots) freeTree(*root);
}

Component& Engine::addComponentTo(GameObject& go, const TypeInfo& type) {
  RT_ASSERT(type.factory != nullptr, "cannot add a component of an abstract type");
  for (const auto& req : type.required) {
    const TypeInfo& r = req();
    bool present = false;
    for (const auto& c : go.components_)
      if (!c->isDestroying() && r.isInstance(*c)) present = true;
    if (!present) addComponentTo(go, r);
  }
  auto c = type.factory();
  Component& ref = go.attach(std::move(c), type);
  registerComponent(ref);
  if (!go.dormant_ && !go.isDestroying()) updateState(ref, go.activeInHierarchy());
  return ref;
}

void Engine::registerComponent(Component& c) {
  components_.push_back(&c);
  // Components without a hook of their own stay out of that hook's walk.
  if (c.type_->hasFrameHook) frameWalk_.push_back(&c);
  if (c.type_->hasFixedHook) fixedWalk_.push_back(&c);
}

void Engine::cloneInto(const GameObject& src, GameObject& dst, CloneMap& map) {
  map.pairs.push_back({&src, &dst});
  dst.tag_ = src.tag_;
  dst.activeSelf_ = src.activeSelf_;
  dst.transform_.localPosition_ = src.transform_.localPosition_;
  dst.transform_.localRotation_ = src.transform_.localRotation_;
  dst.transform_.localScale_ = src.transform_.localScale_;
  dst.components_.reserve(src.components_.size());
  for (const auto& c : src.components_) {
    if (c->isDestroying()) continue;
    Component& copy = dst.attach(c->type_->factory(), *c->type_);
    copy.enabled_ = c->enabled_;
    registerComponent(copy);
    map.pairs.push_back({c.get(), &copy});
  }
  for (Transform* t : src.transform_.children_) {
    if (t->owner_->isDestroying()) continue;
    GameObject& child = createDormant(t->owner_->name_, &dst.transform_, nullptr);
    cloneInto(*t->owner_, child, map);
  }
}

GameObject& Engine::instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
  RT_ASSERT(!original.isDestroying(), "cannot clone a destroyed object");
  GameObject& root = createDormant(original.name_, parent, parent ? nullptr : &activeScene());
  CloneMap map;
  cloneInto(original, root, map);
  // Fields are copied once the whole tree exists, so references inside it follow the clone.
  for (size_t i = 0; i < map.pairs.size(); ++i) {
    const auto* src = dynamic_cast<const Component*>(map.pairs[i].first);
    if (!src) continue;
    auto* dst = static_cast<Component*>(map.pairs[i].second);
    src->type_->copyFields(*src, *dst, map);
  }
  root.transform_.setPosition(position);
  root.transform_.setRotation(rotation);
  activate(root);
  return root;
}

void Engine::dontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->transform_.parent_) root = root->transform_.parent_->owner_;
  if (root->survives_) return;
  Scene& surv = scenes_->survivors();
  if (Scene* s = scenes_->byId(root->sceneId_)) std::erase(s->roots, root);
  std::function<void(GameObject&)> move = [&](GameObject& g) {
    g.survives_ = true;
    g.sceneId_ = surv.id;
    for (Transform* t : g.transform_.children_) move(*t->owner_);
  };
  move(*root);
  surv.roots.push_back(root);
}

GameObject* Engine::find(std::string_view name) const {
  std::function<GameObject*(GameObject&)> search = [&](GameObject& g) -> GameObject* {
    if (g.isDestroying()) return nullptr;
    if (g.name_ == name) return &g;
    for (Transform* t : g.transform_.children_)
      if (GameObject* hit = search(*t->owner_)) return hit;
    return nullptr;
  };
  for (const auto& s : scenes_->loaded())
    for (GameObject* r : s->roots)
      if (GameObject* hit = search(*r)) return hit;
  for (GameObject* r : scenes_->survivors().roots)
    if (GameObject* hit = search(*r)) return hit;
  return nullptr;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
  std::function<void(GameObject&)> walk = [&](GameObject& g) {
    if (g.isDestroying()) return;
    fn(g);
    for (Transform* t : g.transform_.children_) walk(*t->owner_);
  };
  for (const auto& s : scenes_->loaded())
    for (GameObject* r : s->roots) walk(*r);
  for (GameObject* r : scenes_->survivors().roots) walk(*r);
}

Scene& Engine::activeScene() { return scenes_->active(); }

// ---------------------------------------------------------------- destruction

void Engine::markDestroying(Component& c) {
  if (c.isDestroying()) return;
  c.markDestroying();
  stopRoutines(c);
  componentsDirty_ = true;
}

void Engine::markDestroying(GameObject& go) {
  if (go.isDestroying()) return;
  go.markDestroying();
  for (auto& c : go.components_) markDestroying(*c);
  for (Transform* t : go.transform_.children_) markDestroying(*t->owner_);
}

void Engine::destroy(GameObject& object) {
  if (object.isDestroying()) return;
  markDestroying(object);
  destroyObjects_.push_back(&object);
}

void Engine::destroy(Component& component) {
  if (component.isDestroying()) return;
  markDestroying(component);
  destroyComponents_.push_back(&component);
}

void Engine::runDestruction() {
  // Hooks run before anything is freed, so every hook still sees a whole tree.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<GameObject*> objects;
    objects.swap(destroyObjects_);
    std::vector<Component*> comps;
    comps.swap(destroyComponents_);
    auto finalHooks = [&](Component& c) {
      if (c.enabledState_) {
        c.enabledState_ = false;
        guard(&c, "disable", [&c] { c.onDisable(); });
      }
      // Once only: a component can be listed itself and under a destroyed ancestor.
      if (c.created_) {
        c.created_ = false;
        guard(&c, "destroy", [&c] { c.onDestroy(); });
      }
    };
    std::function<void(GameObject&)> hooks = [&](GameObject& g) {
      for (auto& c : g.components_) finalHooks(*c);
      for (Transform* t : g.transform_.children_) hooks(*t->owner_);
    };
    for (Component* c : comps) finalHooks(*c);
    for (GameObject* g : objects) hooks(*g);
    if (componentsDirty_) compactLists();
    for (Component* c : comps) {
      auto& list = c->object_->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    // A child destroyed on its own is listed before its ancestor (destroying the
    // ancestor first would have made the child's request a no-op), so it is
    // detached and freed before the ancestor's tree is walked.
    for (GameObject* g : objects) freeTree(*g);
  }
  for (uint32_t slot : cancelledRoutines_) {
    RoutineSlot& r = routines_[slot];
    if (r.handle && !r.running) releaseRoutine(slot);
  }
  cancelledRoutines_.clear();
}

void Engine::freeTree(GameObject& root) {
  std::vector<GameObject*> doomed;
  std::function<void(GameObject&)> collect = [&](GameObject& g) {
    doomed.push_back(&g);
    for (Transform* t : g.transform_.children_) collect(*t->owner_);
  };
  collect(root);
  if (Transform* p = root.transform_.parent_) std::erase(p->children_, &root.transform_);
  if (Scene* s = scenes_->byId(root.sceneId_)) std::erase(s->roots, &root);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) eraseObject(**it);  // children first
}

void Engine::compactLists() {
  // Runs while every destroyed component is still allocated.
  std::erase_if(components_, [](Component* c) { return c->isDestroying(); });
  std::erase_if(frameWalk_, [](Component* c) { return c->isDestroying(); });
  std::erase_if(fixedWalk_, [](Component* c) { return c->isDestroying(); });
  std::erase_if(pendingStarts_, [](Component* c) { return c->isDestroying(); });
  componentsDirty_ = false;
}

void Engine::eraseObject(GameObject& go) {
  size_t i = go.ownerIndex_;
  RT_ASSERT(i < objects_.size() && objects_[i].get() == &go, "object list out of step");
  std::swap(objects_[i], objects_.back());
  objects_[i]->ownerIndex_ = i;
  objects_.pop_back();
}

}  // namespace rt
