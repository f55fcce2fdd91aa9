#pragma once
// Slot and generation table behind handles and routine references. An id is a
// slot index plus the generation the slot had when it was handed out; a freed
// slot is reused with a fresh generation. Generations come from a counter that
// the pool draws from (its own, or one it is given to share, such as its world's:
// World.h) and are never 0 (0 means none), so a stale id never reaches a later
// holder of its slot, nor one of another pool drawing from the same counter.
// Each slot keeps its holder's record next to its generation, so a look-up
// touches one entry. The entries lie in pages of a fixed count that never
// move: a table grows by one page at a time, so that a large one (a grid's
// hundreds of thousands of handles) holds no room it does not use and is never
// copied whole to grow.
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/base/Error.h"

namespace rt {

/// A table of reusable slots, each live under one generation at a time and holding a T.
template <class T>
class IdPool {
 public:
  /// A slot handed out, with the generation it is live under.
  struct Id {
    uint32_t slot;
    uint32_t generation;
  };

  /// Hands out a free slot (a freed one first) under a fresh generation; its record is as the last holder left it.
  Id acquire() {
    uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = size_;
      if (slot % kPageSize == 0) pages_.push_back(std::make_unique<Entry[]>(kPageSize));
      ++size_;
    }
    uint32_t& counter = counter_ ? *counter_ : own_;
    entry(slot).generation = counter++;
    if (counter == 0) counter = 1;
    return {slot, entry(slot).generation};
  }
  /// Draws generations from counter (which must outlive the pool) instead of the pool's own.
  void drawGenerationsFrom(uint32_t& counter) { counter_ = &counter; }
  /// Frees a live slot; ids of it are stale from now on.
  void release(uint32_t slot) {
    RT_ASSERT(slot < size_ && entry(slot).generation != 0, "releasing a slot that is not live");
    entry(slot).generation = 0;
    free_.push_back(slot);
  }
  /// True when the slot is live under that generation.
  bool live(uint32_t slot, uint32_t generation) const {
    return generation != 0 && slot < size_ && entry(slot).generation == generation;
  }
  /// The generation a slot is live under, 0 when it is free.
  uint32_t generation(uint32_t slot) const { return slot < size_ ? entry(slot).generation : 0; }
  /// The record of a slot handed out at some time.
  T& operator[](uint32_t slot) { return entry(slot).value; }
  /// The record of a slot handed out at some time.
  const T& operator[](uint32_t slot) const { return entry(slot).value; }
  /// Freed slots that acquire() hands out before it grows the table.
  uint32_t freeCount() const { return static_cast<uint32_t>(free_.size()); }
  /// Slots ever handed out (live and free); slot indexes stay below it.
  uint32_t capacity() const { return size_; }
  /// Makes room in the page list for n slots, so that growing to n moves no page pointer.
  void reserve(uint32_t n) { pages_.reserve((n + kPageSize - 1) / kPageSize); }
  /// Calls fn on the record of every slot ever handed out.
  template <class Fn>
  void forEachRecord(Fn&& fn) {
    for (uint32_t i = 0; i < size_; ++i) fn(entry(i).value);
  }
  /// Calls fn on the record of every slot ever handed out.
  template <class Fn>
  void forEachRecord(Fn&& fn) const {
    for (uint32_t i = 0; i < size_; ++i) fn(entry(i).value);
  }

 private:
  struct Entry {
    uint32_t generation = 0;  // 0: free
    T value{};
  };
  // Entries per page: a power of two, small enough that a table of a few slots stays small.
  static constexpr uint32_t kPageBits = 8;
  static constexpr uint32_t kPageSize = 1u << kPageBits;
  Entry& entry(uint32_t slot) { return pages_[slot >> kPageBits][slot & (kPageSize - 1)]; }
  const Entry& entry(uint32_t slot) const { return pages_[slot >> kPageBits][slot & (kPageSize - 1)]; }

  std::vector<std::unique_ptr<Entry[]>> pages_;
  uint32_t size_ = 0;  // slots ever handed out
  std::vector<uint32_t> free_;
  uint32_t* counter_ = nullptr;  // the shared counter drawn from, if any
  uint32_t own_ = 1;
};

}  // namespace rt
