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
  drawChanges_ = detail::g_worlds[index_].drawChanges;
  handles_.reserve(1024);
}

World::~World() {
  detail::g_worlds[index_].world = nullptr;
  detail::g_worlds[index_].drawChanges = drawChanges_ + 1;  // the next world here counts on from past this one's
}

}  // namespace rt
