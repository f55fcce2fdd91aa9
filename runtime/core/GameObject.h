#pragma once
// Scene objects and their placement. Objects are owned by the Engine; the
// parent/child links below are internal to one lifetime domain (a parent's
// destruction destroys its children), everything else refers to objects
// through Handle.
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/ArenaValue.h"
#include "runtime/core/ComponentList.h"
#include "runtime/core/Handle.h"
#include "runtime/core/LifecycleKey.h"
#include "runtime/base/Math.h"
#include "runtime/base/SharedString.h"

namespace rt {

class Component;
class ComponentLifecycle;
class GameObject;
struct TypeInfo;

/// Local and world placement of a scene object, derived through the hierarchy.
class Transform {
 public:
  /// The local placement as stored: kept apart from the object, densely with those of the objects made next to it.
  struct Local {
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    // Advanced by every write of the values above, so that a drawer that composed them before tells by it alone
    // whether it must again. It fills the slot's padding (40 bytes of values, a 48-byte slot): no memory of its own.
    uint32_t version = 0;
  };

  /// The object this placement belongs to.
  GameObject& gameObject() const { return *owner_; }
  /// The parent's placement, or null for a root object.
  Transform* parent() const { return parent_; }
  /// The children, in order.
  const std::vector<Transform*>& children() const { return children_ ? *children_ : noChildren(); }
  /// Makes this a child of parent (null: a root of its scene); with keepWorld the world placement is kept.
  void setParent(Transform* parent, bool keepWorld = true);

  /// Position relative to the parent.
  Vec3 localPosition() const { return local_->position; }
  /// Sets the position relative to the parent.
  void setLocalPosition(Vec3 p) {
    local_->position = p;
    ++local_->version;
  }
  /// Rotation relative to the parent.
  Quat localRotation() const { return local_->rotation; }
  /// Sets the rotation relative to the parent.
  void setLocalRotation(Quat q) {
    local_->rotation = q;
    ++local_->version;
  }
  /// Scale relative to the parent.
  Vec3 localScale() const { return local_->scale; }
  /// Sets the scale relative to the parent.
  void setLocalScale(Vec3 s) {
    local_->scale = s;
    ++local_->version;
  }
  /// Local rotation as Euler angles in degrees.
  Vec3 localEulerAngles() const { return local_->rotation.euler(); }
  /// Sets the local rotation from Euler angles in degrees.
  void setLocalEulerAngles(Vec3 d) {
    local_->rotation = Quat::fromEuler(d);
    ++local_->version;
  }

  /// World position.
  Vec3 position() const;
  /// Sets the world position.
  void setPosition(Vec3 world);
  /// World rotation.
  Quat rotation() const;
  /// Sets the world rotation.
  void setRotation(Quat world);
  /// World rotation as Euler angles in degrees.
  Vec3 eulerAngles() const { return rotation().euler(); }
  /// World scale, ignoring any skew the hierarchy's rotations introduce.
  Vec3 lossyScale() const;
  /// The world direction of the local +z axis.
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  /// Maps a point from this object's local frame to the world.
  Vec3 transformPoint(Vec3 local) const;
  /// Maps a world point into this object's local frame.
  Vec3 inverseTransformPoint(Vec3 world) const;
  /// The stored local placement, for a walk that writes many objects' placements in one pass without reading the
  /// objects themselves; writing it equals the setters above when the writer advances its version with each write.
  /// Its address is fixed while the object lives.
  Local& localStorage() { return *local_; }

  /// Sets the parent link alone; the lifecycle keeps the parent's list of children in step.
  void setParentLink(LifecycleKey, Transform* parent);
  /// The list of children, to change (the lifecycle keeps each child's parent link in step); counts as a change to
  /// what the world draws (World::drawChanges), as the drawing follows the children's order.
  std::vector<Transform*>& childList(LifecycleKey);

 private:
  friend class GameObject;  // it makes its own placement
  explicit Transform(GameObject* owner) : owner_(owner) {}
  static const std::vector<Transform*>& noChildren();
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::unique_ptr<std::vector<Transform*>> children_;  // made at the first child: most objects (a grid's blocks) have none
  ArenaValue<Local> local_;
};

/// A scene object: a name, an active flag, a placement and components.
class GameObject : public Object {
 public:
  static constexpr const char* kHandleName = "scene object";
  ~GameObject() override;

  /// The object's name.
  const std::string& name() const { return name_.str(); }
  /// Renames the object.
  void setName(std::string n) { name_ = std::move(n); }
  /// The object's tag ("MainCamera" marks the main camera's object).
  const std::string& tag() const { return tag_.str(); }
  /// Sets the tag.
  void setTag(std::string t);
  /// The object's own active flag.
  bool activeSelf() const { return activeSelf_; }
  /// True when this object and all its ancestors are active.
  bool activeInHierarchy() const;
  /// Shows (true) or hides (false) the object, running enable or disable hooks as the state changes.
  void setActive(bool active);
  /// The placement.
  Transform& transform() { return transform_; }
  /// The placement.
  const Transform& transform() const { return transform_; }
  /// The id of the scene the object belongs to.
  uint32_t sceneId() const { return marks_.sceneId; }
  /// True for a template: an object tree that exists only to be cloned and never runs hooks.
  bool isTemplate() const { return marks_.isTemplate; }
  /// True while built but not yet activated (a scene being loaded, a clone, a template): it runs no hooks.
  bool dormant() const { return marks_.dormant; }
  /// True when it survives scene loads (it is in the survivors' scene).
  bool survives() const { return marks_.survives; }
  /// The lifecycle that owns the object and runs its hooks (its world's).
  ComponentLifecycle& lifecycle() const;

  /// Adds a component of type T (and first any component T requires that is missing).
  template <class T>
  T& addComponent();
  /// Adds a component by its registered type.
  Component& addComponent(const TypeInfo& type);
  /// The first component of type T (or derived from it), or null.
  template <class T>
  T* getComponent() const;
  /// The first component of type T, raising the runtime's error when there is none.
  template <class T>
  T& requireComponent() const;
  /// The components in order.
  const ComponentList& components() const { return components_; }
  /// The first child with the given name, or null.
  GameObject* findChild(std::string_view name) const;
  /// "Parent/Child" path from the scene root, for messages.
  std::string path() const;

  // --- the lifecycle's bookkeeping (LifecycleKey) ---
  /// What the component lifecycle keeps on each object; only it changes these.
  struct Marks {
    uint32_t sceneId = 0;
    uint32_t ownerIndex = 0;             // position in the lifecycle's object list
    bool dormant : 1 = false;            // built but not yet activated (scene load, clone); no hooks run
    bool isTemplate : 1 = false;         // permanently dormant
    bool survives : 1 = false;           // in the survivors' scene
    bool unlinking : 1 = false;          // being freed: leaves its parent's children or its scene's roots
    bool childrenUnlinking : 1 = false;  // some children are being freed: their entries go in one pass
  };
  /// Made by the lifecycle only, which owns every object, in the world it belongs to.
  GameObject(LifecycleKey, SharedString name);
  /// The name and tag as stored, for a clone to share them.
  const SharedString& sharedName(LifecycleKey) const { return name_; }
  /// The tag as stored, for a clone to share it.
  const SharedString& sharedTag(LifecycleKey) const { return tag_; }
  /// Sets the tag to one that other objects share.
  void shareTag(LifecycleKey, const SharedString& t);
  /// The lifecycle's marks, to change.
  Marks& marks(LifecycleKey) { return marks_; }
  /// Appends a component, bound to this object and its type.
  Component& attach(LifecycleKey key, std::unique_ptr<Component> c, const TypeInfo& type);
  /// Removes a component from the list and frees it.
  void detach(LifecycleKey, Component& c);

 private:
  // Every block of a grid is one of these: the members are laid out to fit 112 bytes (the arena's slot), with the
  // flag and the lifecycle's marks first so that they fill the base's tail padding, the texts shared with the
  // object's template, and the placement's list of children made only for an object that has some.
  bool activeSelf_ = true;
  Marks marks_;
  SharedString name_;
  SharedString tag_;
  Transform transform_{this};
  ComponentList components_;
};

}  // namespace rt
