#pragma once
// A value that its copies share until one of them is written, one pointer
// wide: copying costs one reference count, and a write to a shared value first
// gives the writer a copy of its own, so no holder ever sees another's writes.
// The clones of one template (a grid's blocks) thus keep one set of settings
// between them. An empty holder reads as a value-initialised T and allocates
// nothing until it is first written.
#include <atomic>
#include <cstdint>
#include <utility>

namespace rt {

/// A T shared by its copies until one is written.
template <class T>
class CopyOnWrite {
 public:
  /// A value-initialised T (nothing allocated).
  CopyOnWrite() = default;
  /// Holds a copy of value.
  explicit CopyOnWrite(T value) : node_(new Node{std::move(value)}) {}
  CopyOnWrite(const CopyOnWrite& other) noexcept : node_(other.node_) {
    if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  CopyOnWrite(CopyOnWrite&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  CopyOnWrite& operator=(CopyOnWrite other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~CopyOnWrite() { drop(node_); }

  /// The value; the reference stays valid until this holder is written or assigned.
  const T& operator*() const { return node_ ? node_->value : none(); }
  /// The value's members.
  const T* operator->() const { return &**this; }
  /// The value to change: this holder's own, copied first when another holder shares it.
  T& edit() {
    if (!node_) {
      node_ = new Node{};
    } else if (node_->refs.load(std::memory_order_acquire) != 1) {
      Node* own = new Node{node_->value};
      drop(std::exchange(node_, own));
    }
    return node_->value;
  }
  /// True when both holders read the very same value (a copy of one another, with neither written since).
  bool sharesWith(const CopyOnWrite& other) const { return node_ == other.node_; }

 private:
  struct Node {
    T value{};
    std::atomic<uint32_t> refs{1};
  };
  static void drop(Node* n) {
    if (n && n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete n;
  }
  static const T& none() {
    static const T value{};
    return value;
  }
  Node* node_ = nullptr;
};

}  // namespace rt
