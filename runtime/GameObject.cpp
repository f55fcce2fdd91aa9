/*
 * Keeps the object tree and passes changes in it on to the engine. Transforms store local values
 * only, and world values are worked out by walking up the parents on each call. Changes of parent,
 * active flag or enabled flag are stored first and then reported to the engine, except for dormant
 * objects and those being destroyed. Components reach the engine through their object, so they
 * must be attached before they use routines or scheduled calls.
 */
#include "runtime/GameObject.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Reflection.h"

namespace rt {

// ---------------------------------------------------------------- Transform

void Transform::setParent(Transform* parent, bool keepWorld) {
  RT_ASSERT(parent != this, "an object cannot be its own parent");
  // Walks from the new parent up to its root; meeting this object there would close a loop, and
  // the upward walks in this file would then not end.
  for (Transform* p = parent; p; p = p->parent_)
    RT_ASSERT(p != this, "an object cannot be parented under its own child");
  if (parent == parent_) return;
  // The world pose must be read before the links change, since it is computed through the old
  // parent.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  Engine& engine = owner_->engine_;
  // An object is listed in one place: its parent's children, or its scene's roots when it has no
  // parent.
  if (parent_) {
    std::erase(parent_->children_, this);
  } else if (Scene* s = engine.scenes().byId(owner_->sceneId_)) {
    std::erase(s->roots, owner_);
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    // The object joins its parent's scene (and its survival mark).
    std::vector<GameObject*> stack{owner_};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->sceneId_ = parent->owner_->sceneId_;
      g->survives_ = parent->owner_->survives_;
      for (Transform* t : g->transform_.children_) stack.push_back(t->owner_);
    }
  } else if (Scene* s = engine.scenes().byId(owner_->sceneId_)) {
    s->roots.push_back(owner_);
  }
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
    // World scale is the product along the chain, so a world scale of 2 under a parent scale of 4
    // needs a local scale of 0.5.
    Vec3 parentScale = parent ? parent->lossyScale() : Vec3{1, 1, 1};
    localScale_ = Vec3::inverseScale(worldScale, parentScale);
  }
  // A root counts as having an active parent, so its own flag decides.
  if (!owner_->dormant_ && !owner_->isDestroying()) engine.refresh(*owner_, parent ? parent->owner_->activeInHierarchy() : true);
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->transformPoint(localPosition_);
}

void Transform::setPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  // The right-hand factor acts first: the local turn, then the parent's.
  return parent_->rotation() * localRotation_;
}

void Transform::setRotation(Quat world) {
  localRotation_ = parent_ ? parent_->rotation().inverse() * world : world;
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  return Vec3::scale(parent_->lossyScale(), localScale_);
}

Vec3 Transform::transformPoint(Vec3 local) const {
  // Scale, then rotate, then move. With scale 2, a 90 degree turn about z and position (5, 0, 0),
  // the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and finally (5, 2, 0).
  Vec3 p = rotation() * Vec3::scale(lossyScale(), local) + position();
  return p;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  // Undoes the steps of transformPoint in reverse order.
  return Vec3::inverseScale(rotation().inverse() * (world - position()), lossyScale());
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (!t->owner_->activeSelf_) return false;
  return true;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (dormant_ || isDestroying()) return;
  bool parentActive = !transform_.parent_ || transform_.parent_->owner_->activeInHierarchy();
  engine_.refresh(*this, parentActive);
}

Component& GameObject::addComponent(const TypeInfo& type) { return engine_.addComponentTo(*this, type); }

// Takes ownership and sets the back pointers that the component's other methods dereference. The
// returned reference survives growth of the list, because only the owning pointers move.
Component& GameObject::attach(std::unique_ptr<Component> c, const TypeInfo& type) {
  c->object_ = this;
  c->type_ = &type;
  components_.push_back(std::move(c));
  return *components_.back();
}

GameObject* GameObject::findChild(std::string_view n) const {
  // Looks at direct children only and skips dying ones, so a replacement of the same name is
  // found.
  for (Transform* t : transform_.children_)
    if (!t->owner_->isDestroying() && t->owner_->name_ == n) return t->owner_;
  return nullptr;
}

std::string GameObject::path() const {
  std::string p = name_;
  for (const Transform* t = transform_.parent_; t; t = t->parent_) p = t->owner_->name_ + "/" + p;
  return p;
}

// ---------------------------------------------------------------- Component

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_->dormant_ || isDestroying()) return;
  object_->engine_.updateState(*this, object_->activeInHierarchy());
}

RoutineRef Component::startRoutine(Routine routine) { return object_->engine_.startRoutine(*this, std::move(routine)); }

void Component::stopAllRoutines() { object_->engine_.stopRoutines(*this); }

void Component::invoke(std::string_view operation, float seconds) {
  // An unknown name is logged and dropped; the caller gets no error.
  const OpInfo* op = type_->op(operation);
  if (!op) {
    Log::error(describe() + " cannot schedule '" + std::string(operation) + "': no such operation");
    return;
  }
  object_->engine_.scheduleCall(*this, *op, seconds);
}

std::string Component::describe() const {
  // Also works before attach has set the pointers, giving "component on '?'".
  return (type_ ? type_->name : std::string("component")) + " on '" + (object_ ? object_->path() : std::string("?")) + "'";
}

}  // namespace rt
