/*
 * Hands out slots, the last freed one first, and stamps each with the next generation of a
 * process-wide counter.
 */
#include "runtime/IdPool.h"

#include "runtime/Error.h"

namespace rt {

namespace {
uint32_t g_nextGeneration = 1;  // process-wide: shared by every pool, never 0
}

IdPool::Id IdPool::acquire() {
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(generations_.size());
    generations_.push_back(0);
  }
  uint32_t generation = g_nextGeneration++;
  // The unsigned counter wraps to 0 after 4294967295, and 0 marks a free slot.
  if (g_nextGeneration == 0) g_nextGeneration = 1;
  generations_[slot] = generation;
  return {slot, generation};
}

void IdPool::release(uint32_t slot) {
  RT_ASSERT(slot < generations_.size() && generations_[slot] != 0, "releasing a slot that is not live");
  generations_[slot] = 0;
  free_.push_back(slot);
}

}  // namespace rt
