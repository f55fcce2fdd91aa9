#pragma once
// Slot and generation table behind handles and routine references. An id is a
// slot index plus the generation the slot had when it was handed out; a freed
// slot is reused with a fresh generation. Generations come from one
// process-wide counter and are never 0 (0 means none), so a stale id never
// reaches a later holder of its slot, even one of another pool or engine.
#include <cstdint>
#include <vector>

namespace rt {

/// A table of reusable slots, each live under one generation at a time.
class IdPool {
 public:
  /// A slot handed out, with the generation it is live under.
  struct Id {
    uint32_t slot;
    uint32_t generation;
  };

  /// Hands out a free slot (a freed one first) under a fresh generation.
  Id acquire();
  /// Frees a live slot; ids of it are stale from now on.
  void release(uint32_t slot);
  /// True when the slot is live under that generation.
  bool live(uint32_t slot, uint32_t generation) const {
    return generation != 0 && slot < generations_.size() && generations_[slot] == generation;
  }
  /// The generation a slot is live under, 0 when it is free.
  uint32_t generation(uint32_t slot) const { return slot < generations_.size() ? generations_[slot] : 0; }
  /// Slots ever handed out (live and free); slot indexes stay below it.
  uint32_t capacity() const { return static_cast<uint32_t>(generations_.size()); }

 private:
  std::vector<uint32_t> generations_;  // per slot; 0: free
  std::vector<uint32_t> free_;
};

}  // namespace rt
