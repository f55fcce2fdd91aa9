#pragma once
// A member value kept apart from its owner, in the object arena's store of
// values (ObjectArena::allocateValue): the values of objects made one after
// another lie densely there, so a step that writes one small value of each of
// many objects (a grid's placements and tints) streams through a few cache
// lines per object instead of touching every object. It behaves as a member:
// made and freed with its owner, copying copies the value, and its address
// stays fixed for the owner's lifetime.
#include <new>
#include <type_traits>

#include "runtime/core/ObjectArena.h"

namespace rt {

/// A T owned like a member but stored in the arena's dense store of values.
template <class T>
class ArenaValue {
  static_assert(alignof(T) <= 16, "the store of values aligns to 16 bytes");

 public:
  /// A value-initialised T.
  ArenaValue() : value_(new (ObjectArena::allocateValue(sizeof(T))) T{}) {}
  /// A copy of v.
  explicit ArenaValue(const T& v) : value_(new (ObjectArena::allocateValue(sizeof(T))) T(v)) {}
  /// A slot of its own holding a copy of the other's value.
  ArenaValue(const ArenaValue& other) : ArenaValue(*other.value_) {}
  /// Copies the value; the slot stays.
  ArenaValue& operator=(const ArenaValue& other) {
    *value_ = *other.value_;
    return *this;
  }
  ~ArenaValue() {
    value_->~T();
    ObjectArena::releaseValue(value_, sizeof(T));
  }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_; }
  const T* operator->() const { return value_; }

 private:
  T* value_;
};

}  // namespace rt
