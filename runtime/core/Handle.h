#pragma once
// Handles: references across lifetimes. A handle is a slot index plus a
// generation (generation 0 means none) from the IdPool behind every object.
// Generations are never reused, so a handle never reaches a later object, even
// one of a later engine. A handle compares equal to none as soon as its target
// has been destroyed (or its destruction requested).
#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <vector>

#include "runtime/base/Error.h"
#include "runtime/base/IdPool.h"
#include "runtime/core/LifecycleKey.h"

namespace rt {

/// Base of everything a handle can refer to: scene objects and components.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  /// Objects come from the object arena (ObjectArena.h), so that objects made one after another lie together.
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
  /// Slot index in the pool.
  uint32_t slot() const { return slot_; }
  /// Generation of this object's slot.
  uint32_t generation() const { return generation_; }
  /// Marks the object destroyed for every handle.
  void markDestroying(LifecycleKey);

 private:
  uint32_t slot_;
  uint32_t generation_;
  bool destroying_ = false;
};

namespace detail {
/// The process-wide table behind handles: each live slot holds its object.
struct Pool {
  IdPool<Object*> ids;
  // Counts every destruction request and every free: a raw pointer cached before the count changed may now
  // reach a destroyed or freed object, one cached since may not.
  uint64_t departures = 0;

  static Pool& get();
  /// The live object at a slot with a generation, or null.
  Object* resolve(uint32_t slot, uint32_t generation) const {
    if (!ids.live(slot, generation)) return nullptr;
    Object* o = ids[slot];
    return o->isDestroying() ? nullptr : o;
  }
};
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
    Object* o = detail::Pool::get().resolve(slot_, generation_);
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
