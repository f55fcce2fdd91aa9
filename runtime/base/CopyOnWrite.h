#pragma once
// A value that its copies share until one of them is written, one pointer
// wide: copying costs one reference count, and a write to a shared value first
// gives the writer a copy of its own, so no holder ever sees another's writes.
// The clones of one template (a grid's blocks) thus keep one set of settings
// between them. An empty holder reads as a value-initialised T and allocates
// nothing until it is first written.
#include <utility>

#include "runtime/base/SharedConst.h"

namespace rt {

/// A T shared by its copies until one is written.
template <class T>
class CopyOnWrite {
 public:
  /// A value-initialised T (nothing allocated).
  CopyOnWrite() = default;
  /// Holds a copy of value.
  explicit CopyOnWrite(T value) : shared_(std::move(value)) {}

  /// The value; the reference stays valid until this holder is written or assigned.
  const T& operator*() const { return shared_ ? *shared_ : none(); }
  /// The value's members.
  const T* operator->() const { return &**this; }
  /// The value to change: this holder's own, copied first when another holder shares it.
  T& edit() {
    if (!shared_) {
      shared_ = SharedConst<T>(T{});
    } else if (!shared_.unique()) {
      shared_ = SharedConst<T>(T(*shared_));
    }
    return shared_.soleValue();
  }
  /// True when both holders read the very same value (a copy of one another, with neither written since).
  bool sharesWith(const CopyOnWrite& other) const { return shared_.get() == other.shared_.get(); }

 private:
  static const T& none() {
    static const T value{};
    return value;
  }
  SharedConst<T> shared_;
};

}  // namespace rt
