#include "runtime/core/ComponentLifecycle.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/Scene.h"

namespace rt {

ComponentLifecycle::ComponentLifecycle(Engine& engine) : engine_(engine) {}

ComponentLifecycle::~ComponentLifecycle() = default;

void ComponentLifecycle::guard(Component* c, const char* hook, const std::function<void()>& fn) {
  engine_.guard(c, hook, fn);  // the engine's boundary opens the hook scope
}

// ---------------------------------------------------------------- objects

GameObject& ComponentLifecycle::createObject(std::string name, GameObject* parent) {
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
    if (parent->isDestroying()) markDestroying(go);  // it goes with its parent
  } else {
    Scene& s = engine_.activeScene();
    go.sceneId_ = s.id;
    s.roots.push_back(&go);
  }
  return go;
}

GameObject& ComponentLifecycle::createDormant(std::string name, Transform* parent, Scene* scene, bool asTemplate) {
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
    if (parent->owner_->isDestroying()) markDestroying(go);  // it goes with its parent
  } else if (scene) {
    go.sceneId_ = scene->id;
    scene->roots.push_back(&go);
  }
  return go;
}

void ComponentLifecycle::cloneInto(const GameObject& src, GameObject& dst, CloneMap& map) {
  map.pairs.push_back({&src, &dst});
  dst.tag_ = src.tag_;
  dst.activeSelf_ = src.activeSelf_;
  dst.transform_.local_ = src.transform_.local_;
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
    GameObject& child = createDormant(t->owner_->name_, &dst.transform_, nullptr, false);
    cloneInto(*t->owner_, child, map);
  }
}

GameObject& ComponentLifecycle::instantiate(const GameObject& original, Vec3 position, Quat rotation,
                                            Transform* parent) {
  RT_ASSERT(!original.isDestroying(), "cannot clone a destroyed object");
  // The clone is built apart and attached once whole, so a parent inside the original's own tree is not cloned
  // into itself.
  GameObject& root = createDormant(original.name_, nullptr, nullptr, false);
  CloneMap map;
  cloneInto(original, root, map);
  if (parent) {
    root.transform_.parent_ = parent;
    parent->children_.push_back(&root.transform_);
    bool doomed = parent->owner_->isDestroying();
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->sceneId_ = parent->owner_->sceneId_;
      g->isTemplate_ = parent->owner_->isTemplate_;
      for (Transform* t : g->transform_.children_) stack.push_back(t->owner_);
    }
    if (doomed) markDestroying(root);  // it goes with its parent
  } else {
    Scene& s = engine_.activeScene();
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->sceneId_ = s.id;
      for (Transform* t : g->transform_.children_) stack.push_back(t->owner_);
    }
    s.roots.push_back(&root);
  }
  // Fields are copied once the whole tree exists, so references inside it follow the clone.
  for (size_t i = 0; i < map.pairs.size(); ++i) {
    const auto* src = dynamic_cast<const Component*>(map.pairs[i].first);
    if (!src) continue;
    auto* dst = static_cast<Component*>(map.pairs[i].second);
    src->type_->copyFields(*src, *dst, map);
  }
  root.transform_.setPosition(position);
  root.transform_.setRotation(rotation);
  activate({&root});
  return root;
}

void ComponentLifecycle::activate(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> stack;
  for (GameObject* root : roots) {
    stack.push_back(root);
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (g->isTemplate_) continue;
      g->dormant_ = false;
      for (Transform* t : g->transform_.children_) stack.push_back(t->owner_);
    }
  }
  // A hook may destroy a later root; it is still allocated (nothing is freed inside a hook) and is skipped.
  for (GameObject* root : std::vector<GameObject*>(roots)) {
    if (root->isDestroying()) continue;
    Transform* p = root->transform_.parent_;
    refresh(*root, p == nullptr || p->owner_->activeInHierarchy());
  }
}

void ComponentLifecycle::discardDormant(const std::vector<GameObject*>& roots) {
  for (GameObject* root : roots) RT_ASSERT(root->dormant_, "only a dormant tree can be discarded at once");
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
    std::vector<GameObject*> all = doomed;
    for (size_t i = 0; i < all.size(); ++i)
      for (Transform* t : all[i]->transform_.children_) all.push_back(t->owner_);
    for (GameObject* g : all) g->unlinking_ = true;
    std::erase_if(destroyObjects_, [](GameObject* g) { return g->unlinking_; });
    std::erase_if(destroyComponents_, [](Component* c) { return c->object_->unlinking_; });
    for (GameObject* g : all) g->unlinking_ = false;
  }
  compactLists();
  freeObjects(doomed);
}

void ComponentLifecycle::dontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->transform_.parent_) root = root->transform_.parent_->owner_;
  if (root->survives_) return;
  SceneManager& scenes = engine_.scenes();
  Scene& surv = scenes.survivors();
  if (Scene* s = scenes.byId(root->sceneId_)) std::erase(s->roots, root);
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->survives_ = true;
    g->sceneId_ = surv.id;
    for (Transform* t : g->transform_.children_) stack.push_back(t->owner_);
  }
  surv.roots.push_back(root);
}

namespace {
GameObject* searchTree(GameObject& g, std::string_view name) {
  if (g.isDestroying()) return nullptr;
  if (g.name() == name) return &g;
  for (Transform* t : g.transform().children())
    if (GameObject* hit = searchTree(t->gameObject(), name)) return hit;
  return nullptr;
}
}  // namespace

GameObject* ComponentLifecycle::find(std::string_view name) const {
  SceneManager& scenes = engine_.scenes();
  for (const auto& s : scenes.loaded())
    for (GameObject* r : s->roots)
      if (GameObject* hit = searchTree(*r, name)) return hit;
  for (GameObject* r : scenes.survivors().roots)
    if (GameObject* hit = searchTree(*r, name)) return hit;
  return nullptr;
}

void ComponentLifecycle::forEachObject(const std::function<void(GameObject&)>& fn) const {
  // fn may add, move or destroy objects and add scenes: the walk goes by index and re-reads every length, and
  // nothing is freed while it runs (it is a hook scope), so each entry it reads is allocated.
  HookScope scope(*this);
  std::function<void(GameObject&)> walk = [&](GameObject& g) {
    if (g.isDestroying()) return;
    fn(g);
    for (size_t i = 0; i < g.transform_.children_.size(); ++i) walk(*g.transform_.children_[i]->owner_);
  };
  SceneManager& scenes = engine_.scenes();
  for (size_t s = 0; s < scenes.loaded().size(); ++s)
    for (size_t i = 0; i < scenes.loaded()[s]->roots.size(); ++i) walk(*scenes.loaded()[s]->roots[i]);
  Scene& surv = scenes.survivors();
  for (size_t i = 0; i < surv.roots.size(); ++i) walk(*surv.roots[i]);
}

// ---------------------------------------------------------------- components

bool ComponentLifecycle::findable(const Component& c) {
  return c.enabled_ && !c.isDestroying() && !c.object_->dormant_ && c.object_->activeInHierarchy();
}

Component& ComponentLifecycle::addComponent(GameObject& go, const TypeInfo& type) {
  RT_ASSERT(type.factory != nullptr, "cannot add a component of an abstract type");
  for (const auto& req : type.required) {
    const TypeInfo& r = req();
    bool present = false;
    for (const auto& c : go.components_)
      if (!c->isDestroying() && r.isInstance(*c)) present = true;
    if (!present) addComponent(go, r);
  }
  Component& ref = go.attach(type.factory(), type);
  registerComponent(ref);
  if (!go.dormant_ && !go.isDestroying()) updateState(ref, go.activeInHierarchy());
  return ref;
}

void ComponentLifecycle::registerComponent(Component& c) {
  components_.push_back(&c);
  // Components without a hook of their own stay out of that hook's walk.
  if (c.type_->hasFrameHook) frameWalk_.push_back(&c);
  if (c.type_->hasFixedHook) fixedWalk_.push_back(&c);
  if (c.object_->isDestroying()) markDestroying(c);  // it goes with its object
}

void ComponentLifecycle::updateState(Component& c, bool objectActive) {
  if (c.isDestroying()) return;
  if (objectActive && c.state_.create()) {
    guard(&c, "creation", [&c] { c.onCreate(); });
    if (c.isDestroying()) return;
    objectActive = c.object_->activeInHierarchy();
  }
  bool on = objectActive && c.enabled_;
  bool queueStart = false;
  if (on && c.state_.enable(queueStart)) {
    guard(&c, "enable", [&c] { c.onEnable(); });
    if (queueStart && !c.isDestroying()) pendingStarts_.push_back(&c);
  } else if (!on && c.state_.disable()) {
    guard(&c, "disable", [&c] { c.onDisable(); });
  }
}

void ComponentLifecycle::refresh(GameObject& go, bool parentActive) {
  if (go.dormant_ || go.isDestroying()) return;
  bool active = parentActive && go.activeSelf_;
  for (size_t i = 0; i < go.components_.size(); ++i) updateState(*go.components_[i], active);
  // A hook may reparent or add children; walk a snapshot.
  auto children = go.transform_.children_;
  for (Transform* t : children)
    if (t->parent_ == &go.transform_) refresh(t->gameObject(), active);
}

// ---------------------------------------------------------------- frame walks

void ComponentLifecycle::runPendingStarts() {
  // A start-up may create components; they are started in the same pass.
  while (!pendingStarts_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
      if (c->isDestroying() || !c->state_.start()) continue;
      guard(c, "start-up", [c] { c->onStart(); });
    }
  }
}

void ComponentLifecycle::runFixedHooks() {
  for (size_t i = 0, n = fixedWalk_.size(); i < n; ++i) {
    Component* c = fixedWalk_[i];
    if (c->state_.running() && !c->isDestroying()) guard(c, "fixed step", [c] { c->onFixedUpdate(); });
  }
}

void ComponentLifecycle::runFrameHooks() {
  for (size_t i = 0, n = frameWalk_.size(); i < n; ++i) {
    Component* c = frameWalk_[i];
    if (c->state_.running() && !c->isDestroying()) guard(c, "frame", [c] { c->onUpdate(); });
  }
}

void ComponentLifecycle::runQuitHooks() {
  for (size_t i = 0, n = components_.size(); i < n; ++i)
    if (Component* c = components_[i]; c->state_.created() && !c->isDestroying())
      guard(c, "application quit", [c] { c->onApplicationQuit(); });
}

// ---------------------------------------------------------------- destruction

void ComponentLifecycle::markDestroying(Component& c) {
  if (c.isDestroying()) return;
  c.markDestroying();
  engine_.stopRoutines(c);
  componentsDirty_ = true;
}

void ComponentLifecycle::markDestroying(GameObject& go) {
  if (go.isDestroying()) return;
  go.markDestroying();
  for (auto& c : go.components_) markDestroying(*c);
  for (Transform* t : go.transform_.children_) markDestroying(*t->owner_);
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
    if (o->transform_.parent_ == nullptr) roots.push_back(o.get());
  for (GameObject* r : roots) destroy(*r);
}

void ComponentLifecycle::finalHooks(Component& c) {
  if (c.state_.disable()) guard(&c, "disable", [&c] { c.onDisable(); });
  // Once only: a component can be listed itself and under a destroyed ancestor.
  if (c.state_.finish()) guard(&c, "destroy", [&c] { c.onDestroy(); });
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
    std::vector<GameObject*> stack;
    for (GameObject* root : objects) {
      stack.push_back(root);
      while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < g->components_.size(); ++i) finalHooks(*g->components_[i]);
        // Children in order: pushed last to first.
        for (size_t i = g->transform_.children_.size(); i-- > 0;) stack.push_back(g->transform_.children_[i]->owner_);
      }
    }
    if (componentsDirty_) compactLists();
    for (Component* c : comps) {
      auto& list = c->object_->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    freeObjects(objects);
  }
}

void ComponentLifecycle::freeObjects(const std::vector<GameObject*>& roots) {
  // Every tree leaves its parent's children or its scene's roots first, with one pass over each list touched,
  // so that tearing down n roots (or n children of one parent) is linear. Detaching all before freeing any also
  // lets a listed child be freed apart from a listed ancestor in either order.
  std::vector<GameObject*> parents;
  std::vector<uint32_t> sceneIds;
  for (GameObject* g : roots) g->unlinking_ = true;
  for (GameObject* g : roots) {
    if (Transform* p = g->transform_.parent_) {
      if (!p->owner_->childrenUnlinking_) {
        p->owner_->childrenUnlinking_ = true;
        parents.push_back(p->owner_);
      }
    } else if (std::find(sceneIds.begin(), sceneIds.end(), g->sceneId_) == sceneIds.end()) {
      sceneIds.push_back(g->sceneId_);
    }
  }
  for (GameObject* p : parents) {
    std::erase_if(p->transform_.children_, [](Transform* t) { return t->owner_->unlinking_; });
    p->childrenUnlinking_ = false;
  }
  SceneManager& scenes = engine_.scenes();
  for (uint32_t id : sceneIds)
    if (Scene* s = scenes.byId(id)) std::erase_if(s->roots, [](GameObject* g) { return g->unlinking_; });
  for (GameObject* g : roots) {
    g->transform_.parent_ = nullptr;
    freeTree(*g);
  }
}

void ComponentLifecycle::freeTree(GameObject& root) {
  // Collected depth first, parents before children.
  std::vector<GameObject*> doomed, stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    doomed.push_back(g);
    for (size_t i = g->transform_.children_.size(); i-- > 0;) stack.push_back(g->transform_.children_[i]->owner_);
  }
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) eraseObject(**it);  // children first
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
  size_t i = go.ownerIndex_;
  RT_ASSERT(i < objects_.size() && objects_[i].get() == &go, "object list out of step");
  std::swap(objects_[i], objects_.back());
  objects_[i]->ownerIndex_ = i;
  objects_.pop_back();
}

}  // namespace rt
