/*
 * Storage moves for a list of owned components that starts in an inline buffer and switches to a
 * heap block once that is full. The entries below size_ are constructed and the other slots are
 * raw memory.
 */
#include "runtime/core/ComponentList.h"

#include <utility>

#include "runtime/core/Component.h"

namespace rt {

ComponentList::~ComponentList() {
  value_type* entries = items();
  for (uint32_t i = 0; i < size_; ++i) entries[i].~value_type();
  if (onHeap()) std::allocator<value_type>().deallocate(store_.heap, capacity_);
}

void ComponentList::push_back(value_type c) {
  if (size_ == capacity_) grow();
  new (items() + size_) value_type(std::move(c));
  ++size_;
}

void ComponentList::erase(const Component* c) {
  value_type* entries = items();
  uint32_t i = 0;
  while (i < size_ && entries[i].get() != c) ++i;
  if (i == size_) return;
  // The component is freed once the list is whole again.
  value_type gone = std::move(entries[i]);
  for (; i + 1 < size_; ++i) entries[i] = std::move(entries[i + 1]);
  // After the shift the last slot holds an emptied pointer, so destroying it frees no component.
  entries[size_ - 1].~value_type();
  --size_;
}

void ComponentList::grow() {
  const uint32_t capacity = capacity_ * 2;
  value_type* moved = std::allocator<value_type>().allocate(capacity);
  value_type* entries = items();
  for (uint32_t i = 0; i < size_; ++i) {
    new (moved + i) value_type(std::move(entries[i]));
    entries[i].~value_type();
  }
  if (onHeap()) std::allocator<value_type>().deallocate(store_.heap, capacity_);
  // The heap pointer overlays the inline entries, so they must be moved out first; capacity_
  // changes last because onHeap() depends on it.
  store_.heap = moved;
  capacity_ = capacity;
}

}  // namespace rt
