#pragma once
// A counted reference to an object that keeps its own count, one pointer wide
// where a shared pointer takes two: every block of a grid keeps one to its
// grid's player, and every playing block's routine frame one to its cohort.
// The object goes with its last reference. Counted on the engine's thread
// only, where blocks and their plays are made and freed.
#include <cstdint>
#include <utility>

namespace transitions {

/// Base of an object reached through CountedRef: its count of references.
class RefCounted {
 protected:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

 private:
  template <class T>
  friend class CountedRef;
  uint32_t refs_ = 0;
};

/// A counted reference to a T derived from RefCounted, or none.
template <class T>
class CountedRef {
 public:
  /// None.
  CountedRef() = default;
  /// The first reference to a new object, or none for null.
  explicit CountedRef(T* p) : p_(p) {
    if (p_) ++count();
  }
  /// Another reference to the same object.
  CountedRef(const CountedRef& other) : p_(other.p_) {
    if (p_) ++count();
  }
  /// Takes over the other's reference, leaving it empty.
  CountedRef(CountedRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  /// Refers to the other's object instead.
  CountedRef& operator=(CountedRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  /// Frees the object when this was its last reference.
  ~CountedRef() {
    if (p_ && --count() == 0) delete p_;
  }
  /// The object, or null.
  T* get() const { return p_; }
  /// The object; there must be one.
  T* operator->() const { return p_; }
  /// The object; there must be one.
  T& operator*() const { return *p_; }
  /// True when it refers to an object.
  explicit operator bool() const { return p_ != nullptr; }

 private:
  uint32_t& count() const { return static_cast<RefCounted*>(p_)->refs_; }
  T* p_ = nullptr;
};

}  // namespace transitions
