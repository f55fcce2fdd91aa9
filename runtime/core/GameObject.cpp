/*
 * Places objects in a tree and passes structural changes on to the lifecycle. World position,
 * rotation and scale are not cached: each read climbs the parent links and combines the stored
 * local values, and each world setter converts back through the parent before writing them.
 * Placement writes advance the local version, while changes to links, tags, active flags and
 * component lists are reported to the world through noteDrawChange(). Reparenting, adding
 * components and running hooks go through the lifecycle, which calls back into the members that
 * take a LifecycleKey.
 */
#include "runtime/core/GameObject.h"

#include <algorithm>

#include "runtime/core/ComponentLifecycle.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/World.h"

namespace rt {

// ---------------------------------------------------------------- Transform

void Transform::setParent(Transform* parent, bool keepWorld) {
  // A cycle would keep every upward walk, such as rotation() or activeInHierarchy(), from ending.
  RT_ASSERT(parent != this, "an object cannot be its own parent");
  for (Transform* p = parent; p; p = p->parent_)
    RT_ASSERT(p != this, "an object cannot be parented under its own child");
  // Moving a tree in or out of one being destroyed would free a live object without its final hooks, or keep
  // a destroyed one; destroy it (or create it under the parent) instead.
  RT_ASSERT(!owner_->isDestroying(), "cannot reparent an object that is being destroyed");
  RT_ASSERT(!parent || !parent->owner_->isDestroying(), "cannot parent an object under one that is being destroyed");
  if (parent == parent_) return;
  // Read before the link changes, since all three are derived through the old parent.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  owner_->lifecycle().reparent(*owner_, parent);
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
    Vec3 parentScale = parent ? parent->lossyScale() : Vec3{1, 1, 1};
    // Undoes the product in lossyScale(): a world scale of 6 under a parent of scale 2 is stored
    // as 3.
    local_->scale = Vec3::inverseScale(worldScale, parentScale);
    ++local_->version;
  }
  // The new ancestors may differ in active state, so hooks may be due; a root counts as having an
  // active parent.
  if (!owner_->dormant()) owner_->lifecycle().refresh(*owner_, parent ? parent->owner_->activeInHierarchy() : true);
}

const std::vector<Transform*>& Transform::noChildren() {
  static const std::vector<Transform*> none;
  return none;
}

Vec3 Transform::position() const {
  if (!parent_) return local_->position;
  return parent_->transformPoint(local_->position);
}

void Transform::setPosition(Vec3 world) {
  local_->position = parent_ ? parent_->inverseTransformPoint(world) : world;
  ++local_->version;
}

Quat Transform::rotation() const {
  if (!parent_) return local_->rotation;
  // The parent's rotation stands on the left, so setRotation() must apply its inverse on the left
  // too.
  return parent_->rotation() * local_->rotation;
}

void Transform::setRotation(Quat world) {
  local_->rotation = parent_ ? parent_->rotation().inverse() * world : world;
  ++local_->version;
}

void Transform::setParentLink(LifecycleKey, Transform* parent) {
  parent_ = parent;
  owner_->world().noteDrawChange();
}

// The change is noted before the caller edits the list, and the list is created even if the caller
// then adds nothing.
std::vector<Transform*>& Transform::childList(LifecycleKey) {
  owner_->world().noteDrawChange();
  if (!children_) children_ = std::make_unique<std::vector<Transform*>>();
  return *children_;
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return local_->scale;
  return Vec3::scale(parent_->lossyScale(), local_->scale);
}

// Scales, rotates, then translates. Each of the three reads climbs to the root, so the cost of a
// world position grows faster than the depth.
Vec3 Transform::transformPoint(Vec3 local) const {
  Vec3 p = rotation() * Vec3::scale(lossyScale(), local) + position();
  return p;
}

// Undoes transformPoint() in reverse order: translation, rotation, scale.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  return Vec3::inverseScale(rotation().inverse() * (world - position()), lossyScale());
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(LifecycleKey, SharedString name) : name_(std::move(name)) {}

ComponentLifecycle& GameObject::lifecycle() const { return *world().lifecycle(); }

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (!t->owner_->activeSelf_) return false;
  return true;
}

void GameObject::setTag(std::string t) {
  tag_ = std::move(t);
  world().noteDrawChange();  // the main camera is the first tagged one
}

void GameObject::shareTag(LifecycleKey, const SharedString& t) {
  tag_ = t;
  world().noteDrawChange();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world().noteDrawChange();
  // The flag is already stored, but a dormant object runs no hooks and one being destroyed gets no
  // refresh.
  if (marks_.dormant || isDestroying()) return;
  bool parentActive = !transform_.parent_ || transform_.parent_->owner_->activeInHierarchy();
  lifecycle().refresh(*this, parentActive);
}

Component& GameObject::addComponent(const TypeInfo& type) { return lifecycle().addComponent(*this, type); }

// Binding comes first, so a component in the list always knows its object and type.
Component& GameObject::attach(LifecycleKey key, std::unique_ptr<Component> c, const TypeInfo& type) {
  c->bind(key, *this, type);
  components_.push_back(std::move(c));
  world().noteDrawChange();
  return *components_.back();
}

void GameObject::detach(LifecycleKey, Component& c) {
  components_.erase(&c);
  world().noteDrawChange();
}

// Looks at direct children only and skips those being destroyed, so a replacement with the same
// name is found.
GameObject* GameObject::findChild(std::string_view n) const {
  for (Transform* t : transform_.children())
    if (!t->owner_->isDestroying() && t->owner_->name() == n) return t->owner_;
  return nullptr;
}

std::string GameObject::path() const {
  std::string p = name();
  // Prepends while climbing: "c", then "b/c", then "a/b/c".
  for (const Transform* t = transform_.parent_; t; t = t->parent_) p = t->owner_->name() + "/" + p;
  return p;
}

}  // namespace rt
