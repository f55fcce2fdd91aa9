#pragma once
// The components of one object, in order, owned. Most objects have one or two
// (a grid block: its renderer and its block), so up to two are kept in the list
// itself and making such an object allocates nothing for its list; more move to
// the heap, growing as a vector does. Like a vector's, a change may move the
// entries: a walk that adds components goes by index and re-reads the size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "runtime/base/Error.h"

namespace rt {

class Component;

/// An object's components: owned, in order, the first two without a heap block.
class ComponentList {
 public:
  using value_type = std::unique_ptr<Component>;

  ComponentList() = default;
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;
  /// Frees the components, first to last.
  ~ComponentList();

  /// The entries in order.
  const value_type* begin() const { return data(); }
  /// Past the last entry.
  const value_type* end() const { return data() + size_; }
  /// Number of components.
  size_t size() const { return size_; }
  /// True without components.
  bool empty() const { return size_ == 0; }
  /// Entry i; it must exist.
  const value_type& operator[](size_t i) const {
    RT_ASSERT(i < size_, "a component index lies outside the object's list");
    return data()[i];
  }
  /// The last entry; the list must not be empty.
  const value_type& back() const { return (*this)[size_ - 1]; }
  /// The first entry's address (its storage is the object's own while it has two components or fewer).
  const value_type* data() const {
    return onHeap() ? store_.heap : reinterpret_cast<const value_type*>(store_.local);
  }

  /// Appends a component.
  void push_back(value_type c);
  /// Removes and frees the entry of c, if listed; the entries after it move up.
  void erase(const Component* c);

 private:
  static constexpr uint32_t kInline = 2;
  bool onHeap() const { return capacity_ > kInline; }
  value_type* items() { return onHeap() ? store_.heap : reinterpret_cast<value_type*>(store_.local); }
  void grow();

  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
  union Store {
    alignas(value_type) unsigned char local[kInline * sizeof(value_type)];  // entries made as they are appended
    value_type* heap;
  } store_{};
};

}  // namespace rt
