#pragma once
// Handles: references across lifetimes. A handle is a slot plus a generation
// (generation 0 means none) from the table of its object's world (World.h); the
// slot carries the world's index. Generations are never reused within a world's
// index, so a handle never reaches a later object, nor one of another engine.
// A handle compares equal to none as soon as its target has been destroyed (or
// its destruction requested), and once its world has ended.
#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <vector>

#include "runtime/base/Error.h"
#include "runtime/core/LifecycleKey.h"
#include "runtime/core/World.h"

namespace rt {

/// Base of everything a handle can refer to: scene objects and components.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  /// Objects come from the object arena of the world being built (World::Building), so that objects made one after
  /// another lie together; made outside any, it is refused (assert).
  static void* operator new(std::size_t size);
  /// Gives an object's memory back to the arena.
  static void operator delete(void* p, std::size_t size);
  /// An over-aligned object comes from the global heap.
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  /// Gives an over-aligned object's memory back to the global heap. The unsized form: clang 14 declares the sized
  /// global deletes only under -fsized-deallocation.
  static void operator delete(void* p, std::size_t, std::align_val_t align) { ::operator delete(p, align); }

  /// True once destruction has been requested; the memory goes at the end of the frame.
  bool isDestroying() const { return destroying_; }
  /// Slot in its world's table, with the world's index in its top bits. The object takes it at the first call (as
  /// the first handle to it is made), so that one nothing refers to by handle holds no entry in the table.
  uint32_t slot() const {
    if (generation_ == 0) takeSlot();
    return slot_;
  }
  /// Generation of this object's slot (taken as slot() does).
  uint32_t generation() const {
    if (generation_ == 0) takeSlot();
    return generation_;
  }
  /// Marks the object destroyed for every handle.
  void markDestroying(LifecycleKey);
  /// The world the object belongs to.
  World& world() const { return *World::at(world_); }

 private:
  void takeSlot() const;
  // Taken at the first handle: a grid block's object and renderer, which no handle names, keep no table entry.
  mutable uint32_t slot_ = 0;
  mutable uint32_t generation_ = 0;  // 0 until the slot is taken
  bool destroying_ = false;
  uint8_t world_;  // its world's index (World.h: below 2^8), in the padding after the flag
};

namespace detail {
/// The live object of a handle's slot and generation, or null (its world ended, it was freed or is being destroyed).
inline Object* resolve(uint32_t slot, uint32_t generation) {
  World* w = World::at(World::indexOf(slot));
  if (!w) return nullptr;
  const uint32_t index = World::slotOf(slot);
  if (!w->handles().live(index, generation)) return nullptr;
  Object* o = w->handles()[index];
  return o->isDestroying() ? nullptr : o;
}
}  // namespace detail

/// A reference to an Object of type T that knows when its target is gone.
template <class T>
class Handle {
 public:
  /// The empty handle.
  Handle() = default;
  /// The empty handle.
  Handle(std::nullptr_t) {}
  /// A handle on a live object (null gives the empty handle).
  Handle(T* target) {
    if (target) {
      slot_ = target->slot();
      generation_ = target->generation();
    }
  }
  /// Converts from a handle of a derived type.
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.get())) {}

  /// The target, or null when the handle is empty or its target destroyed.
  T* get() const {
    Object* o = detail::resolve(slot_, generation_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  /// The target; raises the runtime's error when there is none.
  T* operator->() const { return require(); }
  /// The target; raises the runtime's error when there is none.
  T& operator*() const { return *require(); }
  /// The target; raises the runtime's error (naming the target's kind) when there is none.
  T* require() const {
    T* t = get();
    if (!t) raiseMissingReference(typeName());
    return t;
  }
  /// True while the target lives.
  explicit operator bool() const { return get() != nullptr; }
  /// True when the handle refers to nothing live.
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  /// Two handles are equal when they reach the same live target, or both reach none.
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  /// Forgets the target.
  void reset() { slot_ = generation_ = 0; }

 private:
  static const char* typeName() { return T::kHandleName; }
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace rt
