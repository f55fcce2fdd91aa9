#pragma once
// A member value kept apart from its owner, in its world's arena of values
// (World::values; the world being built when it is made): the values of objects made one after
// another lie densely there, so a step that writes one small value of each of
// many objects (a grid's placements and tints) streams through a few cache
// lines per object instead of touching every object. It behaves as a member:
// made and freed with its owner, copying copies the value, and its address
// stays fixed for the owner's lifetime.
#include <new>
#include <type_traits>

#include "runtime/base/Error.h"
#include "runtime/core/ObjectArena.h"
#include "runtime/core/World.h"

namespace rt {

/// A T owned like a member but stored in the arena's dense store of values.
template <class T>
class ArenaValue {
  static_assert(alignof(T) <= 16, "the store of values aligns to 16 bytes");

 public:
  /// A value-initialised T.
  ArenaValue() : value_(new (allocate()) T{}) {}
  /// A copy of v.
  explicit ArenaValue(const T& v) : value_(new (allocate()) T(v)) {}
  /// A slot of its own holding a copy of the other's value.
  ArenaValue(const ArenaValue& other) : ArenaValue(*other.value_) {}
  /// Copies the value; the slot stays.
  ArenaValue& operator=(const ArenaValue& other) {
    *value_ = *other.value_;
    return *this;
  }
  ~ArenaValue() {
    value_->~T();
    ObjectArena::releaseToOwner(value_, sizeof(T));
  }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_; }
  const T* operator->() const { return value_; }

 private:
  static void* allocate() {
    World* w = World::building();
    RT_ASSERT(w != nullptr, "a value kept apart is made with its object, by the object's engine");
    return ObjectArena::allocateFrom(w->values(), sizeof(T));
  }
  T* value_;
};

}  // namespace rt
