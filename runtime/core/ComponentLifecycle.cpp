#include "runtime/core/ComponentLifecycle.h"

#include <algorithm>

#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/RoutineScheduler.h"
#include "runtime/core/Scene.h"
#include "runtime/core/TreeWalk.h"
#include "runtime/core/World.h"

namespace rt {

ComponentLifecycle::ComponentLifecycle(Engine& engine, Stage& stage, World& world, const GameClock& clock,
                                       SceneManager& scenes, RoutineScheduler& routines)
    : engine_(engine), stage_(stage), world_(world), clock_(clock), scenes_(scenes), routines_(routines) {
  world.setLifecycle(this);
}

// The world keeps pointing here while the objects' members go below, whose destructors may still reach it.
ComponentLifecycle::~ComponentLifecycle() = default;

void ComponentLifecycle::guard(Component* component, const char* hook, const std::function<void()>& fn) const {
  HookScope scope(*this);
  try {
    fn();
  } catch (const std::exception& e) {
    std::string where = component ? component->describe() : std::string("engine");
    Log::error(where + " in " + hook + ": " + e.what());
  }
}

template <ComponentHook H>
void ComponentLifecycle::runHook(Component& c, const char* name) {
  guard(&c, name, [&c] { c.runHook(key(), H); });
}

// ---------------------------------------------------------------- objects

std::unique_ptr<Component> ComponentLifecycle::make(const TypeInfo& type) {
  World::Building building(world_);
  return type.factory();
}

GameObject& ComponentLifecycle::newObject(SharedString name, Transform* parent) {
  std::unique_ptr<GameObject> obj;
  {
    World::Building building(world_);
    obj = std::make_unique<GameObject>(key(), std::move(name));
  }
  GameObject& go = *obj;
  go.marks(key()).ownerIndex = static_cast<uint32_t>(objects_.size());
  objects_.push_back(std::move(obj));
  if (parent) {
    GameObject& p = parent->gameObject();
    GameObject::Marks& m = go.marks(key());
    m.sceneId = p.sceneId();
    m.dormant = p.dormant();
    m.isTemplate = p.isTemplate();
    link(go, *parent);
    if (p.isDestroying()) markDestroying(go);  // it goes with its parent
  }
  return go;
}

void ComponentLifecycle::link(GameObject& child, Transform& parent) {
  child.transform().setParentLink(key(), &parent);
  parent.childList(key()).push_back(&child.transform());
}

void ComponentLifecycle::placeTree(GameObject& root, uint32_t sceneId, const bool* survives, const bool* isTemplate) {
  walkTree(root, [&](GameObject& g) {
    GameObject::Marks& m = g.marks(key());
    m.sceneId = sceneId;
    if (survives) m.survives = *survives;
    if (isTemplate) m.isTemplate = *isTemplate;
    return Walk::Descend;
  });
}

GameObject& ComponentLifecycle::createObject(std::string name, GameObject* parent) {
  GameObject& go = newObject(std::move(name), parent ? &parent->transform() : nullptr);
  if (!parent) {
    Scene& s = scenes_.active();
    go.marks(key()).sceneId = s.id;
    s.roots.push_back(&go);
  }
  return go;
}

GameObject& ComponentLifecycle::createDormant(std::string name, Transform* parent, Scene* scene, bool asTemplate) {
  return makeDormant(std::move(name), parent, scene, asTemplate);
}

GameObject& ComponentLifecycle::makeDormant(SharedString name, Transform* parent, Scene* scene, bool asTemplate) {
  GameObject& go = newObject(std::move(name), parent);
  GameObject::Marks& m = go.marks(key());
  m.dormant = true;
  m.isTemplate = m.isTemplate || asTemplate;
  if (!parent && scene) {
    m.sceneId = scene->id;
    scene->roots.push_back(&go);
  }
  return go;
}

void ComponentLifecycle::cloneInto(const GameObject& src, GameObject& dst, CloneMap& map) {
  // dst is dormant: its flags change without hooks.
  map.pairs.push_back({&src, &dst});
  dst.shareTag(key(), src.sharedTag(key()));
  dst.setActive(src.activeSelf());
  dst.transform().setLocalPosition(src.transform().localPosition());
  dst.transform().setLocalRotation(src.transform().localRotation());
  dst.transform().setLocalScale(src.transform().localScale());
  for (const auto& c : src.components()) {
    if (c->isDestroying()) continue;
    Component& copy = dst.attach(key(), make(c->type()), c->type());
    copy.setEnabled(c->enabled());
    registerComponent(copy);
    map.pairs.push_back({c.get(), &copy});
  }
  for (Transform* t : src.transform().children()) {
    if (t->gameObject().isDestroying()) continue;
    GameObject& child = makeDormant(t->gameObject().sharedName(key()), &dst.transform(), nullptr, false);
    cloneInto(t->gameObject(), child, map);
  }
}

GameObject& ComponentLifecycle::instantiate(const GameObject& original, Vec3 position, Quat rotation,
                                            Transform* parent) {
  RT_ASSERT(!original.isDestroying(), "cannot clone a destroyed object");
  // The clone is built apart and attached once whole, so a parent inside the original's own tree is not cloned
  // into itself.
  GameObject& root = makeDormant(original.sharedName(key()), nullptr, nullptr, false);
  CloneMap map;
  cloneInto(original, root, map);
  if (parent) {
    GameObject& p = parent->gameObject();
    link(root, *parent);
    bool isTemplate = p.isTemplate();
    placeTree(root, p.sceneId(), nullptr, &isTemplate);
    if (p.isDestroying()) markDestroying(root);  // it goes with its parent
  } else {
    Scene& s = scenes_.active();
    placeTree(root, s.id, nullptr, nullptr);
    s.roots.push_back(&root);
  }
  // Fields are copied once the whole tree exists, so references inside it follow the clone.
  for (size_t i = 0; i < map.pairs.size(); ++i) {
    const auto* src = dynamic_cast<const Component*>(map.pairs[i].first);
    if (!src) continue;
    auto* dst = static_cast<Component*>(map.pairs[i].second);
    src->type().copyFields(*src, *dst, map);
  }
  root.transform().setPosition(position);
  root.transform().setRotation(rotation);
  activate({&root});
  return root;
}

void ComponentLifecycle::activate(const std::vector<GameObject*>& roots) {
  for (GameObject* root : roots)
    walkTree(*root, [](GameObject& g) {
      if (g.isTemplate()) return Walk::Prune;
      g.marks(key()).dormant = false;
      return Walk::Descend;
    });
  // A hook may destroy a later root; it is still allocated (nothing is freed inside a hook) and is skipped.
  for (GameObject* root : std::vector<GameObject*>(roots)) {
    if (root->isDestroying()) continue;
    Transform* p = root->transform().parent();
    refresh(*root, p == nullptr || p->gameObject().activeInHierarchy());
  }
}

void ComponentLifecycle::discardDormant(const std::vector<GameObject*>& roots) {
  for (GameObject* root : roots) RT_ASSERT(root->dormant(), "only a dormant tree can be discarded at once");
  if (inHook()) {
    // A walk is under way: freeing now would pull its entries from under it. No hook ever ran on these trees, so the
    // end-of-frame destruction frees them without running any.
    for (GameObject* root : roots) destroy(*root);
    return;
  }
  std::vector<GameObject*> doomed;
  for (GameObject* root : roots)
    if (!root->isDestroying()) {
      markDestroying(*root);
      doomed.push_back(root);
    }
  // A part of these trees may be listed for the end-of-frame destruction already (its own destruction was
  // requested); it goes now with its tree, so its entry must go too.
  if (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    auto markAll = [](GameObject& root, bool on) {
      walkTree(root, [on](GameObject& g) {
        g.marks(key()).unlinking = on;
        return Walk::Descend;
      });
    };
    for (GameObject* g : doomed) markAll(*g, true);
    std::erase_if(destroyObjects_, [](GameObject* g) { return g->marks(key()).unlinking; });
    std::erase_if(destroyComponents_, [](Component* c) { return c->gameObject().marks(key()).unlinking; });
    for (GameObject* g : doomed) markAll(*g, false);
  }
  compactLists();
  freeObjects(doomed);
}

void ComponentLifecycle::reparent(GameObject& go, Transform* parent) {
  Transform& t = go.transform();
  SceneManager& scenes = scenes_;
  if (Transform* old = t.parent()) {
    std::erase(old->childList(key()), &t);
  } else if (Scene* s = scenes.byId(go.sceneId())) {
    std::erase(s->roots, &go);
  }
  t.setParentLink(key(), nullptr);
  if (parent) {
    link(go, *parent);
    // The object joins its parent's scene (and its survival mark).
    bool survives = parent->gameObject().survives();
    placeTree(go, parent->gameObject().sceneId(), &survives, nullptr);
  } else if (Scene* s = scenes.byId(go.sceneId())) {
    s->roots.push_back(&go);
  }
}

void ComponentLifecycle::dontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (Transform* p = root->transform().parent()) root = &p->gameObject();
  if (root->survives()) return;
  SceneManager& scenes = scenes_;
  Scene& surv = scenes.survivors();
  if (Scene* s = scenes.byId(root->sceneId())) std::erase(s->roots, root);
  bool survives = true;
  placeTree(*root, surv.id, &survives, nullptr);
  surv.roots.push_back(root);
  world_.noteDrawChange();  // the drawing walks the survivors after the loaded scenes
}

GameObject* ComponentLifecycle::find(std::string_view name) const {
  GameObject* hit = nullptr;
  auto search = [&](GameObject& root) {
    return !walkTree(root, [&](GameObject& g) {
      if (g.isDestroying()) return Walk::Prune;
      if (g.name() != name) return Walk::Descend;
      hit = &g;
      return Walk::Stop;
    });
  };
  SceneManager& scenes = scenes_;
  for (const auto& s : scenes.loaded())
    for (GameObject* r : s->roots)
      if (search(*r)) return hit;
  for (GameObject* r : scenes.survivors().roots)
    if (search(*r)) return hit;
  return nullptr;
}

void ComponentLifecycle::forEachObject(const std::function<void(GameObject&)>& fn) const {
  // fn may add, move or destroy objects and add scenes: the scenes and their roots go by index and re-read every
  // length, and nothing is freed while it runs (it is a hook scope), so each entry it reads is allocated.
  HookScope scope(*this);
  auto visit = [&fn](GameObject& g) {
    if (g.isDestroying()) return Walk::Prune;
    fn(g);
    return Walk::Descend;
  };
  SceneManager& scenes = scenes_;
  for (size_t s = 0; s < scenes.loaded().size(); ++s)
    for (size_t i = 0; i < scenes.loaded()[s]->roots.size(); ++i) walkTree(*scenes.loaded()[s]->roots[i], visit);
  Scene& surv = scenes.survivors();
  for (size_t i = 0; i < surv.roots.size(); ++i) walkTree(*surv.roots[i], visit);
}

// ---------------------------------------------------------------- components

bool ComponentLifecycle::findable(const Component& c) {
  return c.enabled() && !c.isDestroying() && !c.gameObject().dormant() && c.gameObject().activeInHierarchy();
}

Component& ComponentLifecycle::addComponent(GameObject& go, const TypeInfo& type) {
  RT_ASSERT(type.factory != nullptr, "cannot add a component of an abstract type");
  for (const auto& req : type.required) {
    const TypeInfo& r = req();
    bool present = false;
    for (const auto& c : go.components())
      if (!c->isDestroying() && r.isInstance(*c)) present = true;
    if (!present) addComponent(go, r);
  }
  Component& ref = go.attach(key(), make(type), type);
  registerComponent(ref);
  if (!go.dormant() && !go.isDestroying()) updateState(ref, go.activeInHierarchy());
  return ref;
}

void ComponentLifecycle::registerComponent(Component& c) {
  components_.push_back(&c);
  // Components without a hook of their own stay out of that hook's walk.
  if (c.type().hasFrameHook) frameWalk_.push_back(&c);
  if (c.type().hasFixedHook) fixedWalk_.push_back(&c);
  if (c.gameObject().isDestroying()) markDestroying(c);  // it goes with its object
}

void ComponentLifecycle::updateState(Component& c, bool objectActive) {
  if (c.isDestroying()) return;
  LifecycleState& state = c.lifecycleState(key());
  if (objectActive && state.create()) {
    runHook<ComponentHook::Create>(c, "creation");
    if (c.isDestroying()) return;
    objectActive = c.gameObject().activeInHierarchy();
  }
  bool on = objectActive && c.enabled();
  bool queueStart = false;
  if (on && state.enable(queueStart)) {
    runHook<ComponentHook::Enable>(c, "enable");
    if (queueStart && !c.isDestroying()) pendingStarts_.push_back(&c);
  } else if (!on && state.disable()) {
    runHook<ComponentHook::Disable>(c, "disable");
  }
}

void ComponentLifecycle::refresh(GameObject& go, bool parentActive) {
  // The walk hands each object's active state down to its children; a hook may reparent or add children, and a
  // child moved away meanwhile is refreshed by the move itself.
  walkTree(go, parentActive, [this](GameObject& g, bool& active) {
    if (g.dormant() || g.isDestroying()) return Walk::Prune;
    active = active && g.activeSelf();
    for (size_t i = 0; i < g.components().size(); ++i) updateState(*g.components()[i], active);
    return Walk::Descend;
  });
}

// ---------------------------------------------------------------- frame walks

void ComponentLifecycle::runPendingStarts() {
  // A start-up may create components; they are started in the same pass.
  while (!pendingStarts_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
      if (c->isDestroying() || !c->lifecycleState(key()).start()) continue;
      runHook<ComponentHook::Start>(*c, "start-up");
    }
  }
}

void ComponentLifecycle::runFixedHooks() {
  for (size_t i = 0, n = fixedWalk_.size(); i < n; ++i) {
    Component* c = fixedWalk_[i];
    if (c->lifecycleState().running() && !c->isDestroying()) runHook<ComponentHook::FixedUpdate>(*c, "fixed step");
  }
}

void ComponentLifecycle::runFrameHooks() {
  for (size_t i = 0, n = frameWalk_.size(); i < n; ++i) {
    Component* c = frameWalk_[i];
    if (c->lifecycleState().running() && !c->isDestroying()) runHook<ComponentHook::Update>(*c, "frame");
  }
}

void ComponentLifecycle::runQuitHooks() {
  for (size_t i = 0, n = components_.size(); i < n; ++i)
    if (Component* c = components_[i]; c->lifecycleState().created() && !c->isDestroying())
      runHook<ComponentHook::ApplicationQuit>(*c, "application quit");
}

// ---------------------------------------------------------------- destruction

void ComponentLifecycle::markDestroying(Component& c) {
  if (c.isDestroying()) return;
  c.markDestroying(key());
  routines_.stopAll(c);
  componentsDirty_ = true;
}

void ComponentLifecycle::markDestroying(GameObject& go) {
  walkTree(go, [this](GameObject& g) {
    if (g.isDestroying()) return Walk::Prune;
    g.markDestroying(key());
    for (auto& c : g.components()) markDestroying(*c);
    return Walk::Descend;
  });
}

void ComponentLifecycle::destroy(GameObject& object) {
  if (object.isDestroying()) return;
  markDestroying(object);
  destroyObjects_.push_back(&object);
}

void ComponentLifecycle::destroy(Component& component) {
  if (component.isDestroying()) return;
  markDestroying(component);
  destroyComponents_.push_back(&component);
}

void ComponentLifecycle::destroyAll() {
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (o->transform().parent() == nullptr) roots.push_back(o.get());
  for (GameObject* r : roots) destroy(*r);
}

void ComponentLifecycle::finalHooks(Component& c) {
  LifecycleState& state = c.lifecycleState(key());
  if (state.disable()) runHook<ComponentHook::Disable>(c, "disable");
  // Once only: a component can be listed itself and under a destroyed ancestor.
  if (state.finish()) runHook<ComponentHook::Destroy>(c, "destroy");
}

void ComponentLifecycle::runDestruction() {
  RT_ASSERT(!inHook(), "the end-of-frame destruction cannot run inside a hook");
  // Hooks run before anything is freed, so every hook still sees a whole tree. Hooks may request more
  // destruction (the next round) or add components and children under what is destroyed (destroyed with it);
  // the walks go by index and re-read lengths for that.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<GameObject*> objects;
    objects.swap(destroyObjects_);
    std::vector<Component*> comps;
    comps.swap(destroyComponents_);
    for (Component* c : comps) finalHooks(*c);
    for (GameObject* root : objects)
      walkTree(*root, [this](GameObject& g) {
        for (size_t i = 0; i < g.components().size(); ++i) finalHooks(*g.components()[i]);
        return Walk::Descend;
      });
    if (componentsDirty_) compactLists();
    for (Component* c : comps) c->gameObject().detach(key(), *c);
    freeObjects(objects);
  }
}

void ComponentLifecycle::freeObjects(const std::vector<GameObject*>& roots) {
  // Every tree leaves its parent's children or its scene's roots first, with one pass over each list touched,
  // so that tearing down n roots (or n children of one parent) is linear. Detaching all before freeing any also
  // lets a listed child be freed apart from a listed ancestor in either order.
  std::vector<GameObject*> parents;
  std::vector<uint32_t> sceneIds;
  for (GameObject* g : roots) g->marks(key()).unlinking = true;
  for (GameObject* g : roots) {
    if (Transform* p = g->transform().parent()) {
      GameObject::Marks& pm = p->gameObject().marks(key());
      if (!pm.childrenUnlinking) {
        pm.childrenUnlinking = true;
        parents.push_back(&p->gameObject());
      }
    } else if (std::find(sceneIds.begin(), sceneIds.end(), g->sceneId()) == sceneIds.end()) {
      sceneIds.push_back(g->sceneId());
    }
  }
  for (GameObject* p : parents) {
    std::erase_if(p->transform().childList(key()), [](Transform* t) { return t->gameObject().marks(key()).unlinking; });
    p->marks(key()).childrenUnlinking = false;
  }
  SceneManager& scenes = scenes_;
  for (uint32_t id : sceneIds)
    if (Scene* s = scenes.byId(id)) std::erase_if(s->roots, [](GameObject* g) { return g->marks(key()).unlinking; });
  for (GameObject* g : roots) {
    g->transform().setParentLink(key(), nullptr);
    freeTree(*g);
  }
}

void ComponentLifecycle::freeTree(GameObject& root) {
  // Collected parents before children, freed children first.
  std::vector<GameObject*> doomed;
  walkTree(root, [&doomed](GameObject& g) {
    doomed.push_back(&g);
    return Walk::Descend;
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) eraseObject(**it);
}

void ComponentLifecycle::compactLists() {
  // Runs while every destroyed component is still allocated.
  std::erase_if(components_, [](Component* c) { return c->isDestroying(); });
  std::erase_if(frameWalk_, [](Component* c) { return c->isDestroying(); });
  std::erase_if(fixedWalk_, [](Component* c) { return c->isDestroying(); });
  std::erase_if(pendingStarts_, [](Component* c) { return c->isDestroying(); });
  componentsDirty_ = false;
}

void ComponentLifecycle::eraseObject(GameObject& go) {
  uint32_t i = go.marks(key()).ownerIndex;
  RT_ASSERT(i < objects_.size() && objects_[i].get() == &go, "object list out of step");
  std::swap(objects_[i], objects_.back());
  objects_[i]->marks(key()).ownerIndex = i;
  objects_.pop_back();
}

}  // namespace rt
