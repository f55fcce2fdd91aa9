#include "runtime/core/World.h"

namespace rt {

thread_local World* World::building_ = nullptr;

World::World() {
  for (uint32_t i = 1; i < (1u << detail::kWorldBits); ++i)
    if (!detail::g_worlds[i].world) {
      index_ = i;
      break;
    }
  RT_ASSERT(index_ != 0, "too many engines live at once");
  detail::g_worlds[index_].world = this;
  handles_.drawGenerationsFrom(generations());
  // A world that made any object advanced its index's generations, so the next world's counts start past its own.
  drawChanges_ = static_cast<uint64_t>(generations()) << 32;
  handles_.reserve(1024);
}

World::~World() { detail::g_worlds[index_].world = nullptr; }

}  // namespace rt
