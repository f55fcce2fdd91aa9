#pragma once
// An immutable value that its copies share, one pointer wide: copying costs one
// reference count (atomic, so copies may end on any thread), and the value goes
// with its last holder. The empty holder holds nothing and allocates nothing.
// CopyOnWrite is built on it and writes a value only while it is unshared.
#include <atomic>
#include <cstdint>
#include <utility>

namespace rt {

/// A shared immutable T, or nothing.
template <class T>
class SharedConst {
 public:
  /// Nothing.
  SharedConst() = default;
  /// A new shared copy of the value.
  explicit SharedConst(T value) : node_(new Node{std::move(value)}) {}
  SharedConst(const SharedConst& other) noexcept : node_(other.node_) {
    if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedConst(SharedConst&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  SharedConst& operator=(SharedConst other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~SharedConst() {
    if (node_ && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
  }

  /// The value, or null when it holds nothing.
  const T* get() const { return node_ ? &node_->value : nullptr; }
  /// True when it holds a value.
  explicit operator bool() const { return node_ != nullptr; }
  /// The value; it must hold one.
  const T& operator*() const { return node_->value; }
  /// The value; it must hold one.
  const T* operator->() const { return &node_->value; }
  /// True when it holds a value no other holder shares.
  bool unique() const { return node_ && node_->refs.load(std::memory_order_acquire) == 1; }

 private:
  // CopyOnWrite writes a value only while its holder is the only one (unique()).
  template <class U>
  friend class CopyOnWrite;
  T& soleValue() { return node_->value; }

  struct Node {
    T value;
    std::atomic<uint32_t> refs{1};
  };
  Node* node_ = nullptr;
};

}  // namespace rt
