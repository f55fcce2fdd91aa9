#pragma once
// Slot and generation table behind handles and routine references. An id is a
// slot index plus the generation the slot had when it was handed out; a freed
// slot is reused with a fresh generation. Generations come from a counter that
// the pool draws from (its own, or one it is given to share, such as its world's:
// World.h) and are never 0 (0 means none), so a stale id never reaches a later
// holder of its slot, nor one of another pool drawing from the same counter.
// Each slot keeps its holder's record next to its generation, so a look-up
// touches one entry. A large table grows by a quarter rather than doubling, so
// that one of a grid's hundreds of thousands of handles holds little room it
// does not use.
#include <algorithm>
#include <cstdint>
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
      slot = static_cast<uint32_t>(entries_.size());
      if (entries_.size() == entries_.capacity()) {
        const size_t n = entries_.size();
        entries_.reserve(n < kDoublingLimit ? std::max<size_t>(2 * n, 8) : n + n / 4);
      }
      entries_.emplace_back();
    }
    uint32_t& counter = counter_ ? *counter_ : own_;
    entries_[slot].generation = counter++;
    if (counter == 0) counter = 1;
    return {slot, entries_[slot].generation};
  }
  /// Draws generations from counter (which must outlive the pool) instead of the pool's own.
  void drawGenerationsFrom(uint32_t& counter) { counter_ = &counter; }
  /// Frees a live slot; ids of it are stale from now on.
  void release(uint32_t slot) {
    RT_ASSERT(slot < entries_.size() && entries_[slot].generation != 0, "releasing a slot that is not live");
    entries_[slot].generation = 0;
    free_.push_back(slot);
  }
  /// True when the slot is live under that generation.
  bool live(uint32_t slot, uint32_t generation) const {
    return generation != 0 && slot < entries_.size() && entries_[slot].generation == generation;
  }
  /// The generation a slot is live under, 0 when it is free.
  uint32_t generation(uint32_t slot) const { return slot < entries_.size() ? entries_[slot].generation : 0; }
  /// The record of a slot handed out at some time.
  T& operator[](uint32_t slot) { return entries_[slot].value; }
  /// The record of a slot handed out at some time.
  const T& operator[](uint32_t slot) const { return entries_[slot].value; }
  /// Freed slots that acquire() hands out before it grows the table.
  uint32_t freeCount() const { return static_cast<uint32_t>(free_.size()); }
  /// Slots ever handed out (live and free); slot indexes stay below it.
  uint32_t capacity() const { return static_cast<uint32_t>(entries_.size()); }
  /// Makes room for n slots without reallocating.
  void reserve(uint32_t n) { entries_.reserve(n); }
  /// Calls fn on the record of every slot ever handed out.
  template <class Fn>
  void forEachRecord(Fn&& fn) {
    for (auto& e : entries_) fn(e.value);
  }
  /// Calls fn on the record of every slot ever handed out.
  template <class Fn>
  void forEachRecord(Fn&& fn) const {
    for (const auto& e : entries_) fn(e.value);
  }

 private:
  struct Entry {
    uint32_t generation = 0;  // 0: free
    T value{};
  };
  // Up to this many entries the table doubles as it grows; past it, it grows by a quarter.
  static constexpr size_t kDoublingLimit = 65536;
  std::vector<Entry> entries_;
  std::vector<uint32_t> free_;
  uint32_t* counter_ = nullptr;  // the shared counter drawn from, if any
  uint32_t own_ = 1;
};

}  // namespace rt
