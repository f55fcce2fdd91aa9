#pragma once
// Private records of the engine's routine table and wait lists.
#include "runtime/Coroutine.h"
#include <functional>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/Reflection.h"

namespace rt {

struct Engine::RoutineSlot {
  Routine::Handle handle;
  uint32_t generation = 0;  // 0: free
  Component* owner = nullptr;
  bool cancelled = false;
  bool running = false;     // inside resume(): its frame must not be destroyed
  std::vector<RoutineRef> joiners;
};

struct Engine::TimedWait {
  RoutineRef routine;
  double wake;
  uint64_t frame;
};

struct Engine::ConditionWait {
  RoutineRef routine;
  std::function<bool()> condition;
  uint64_t frame;
};

struct Engine::DelayedCall {
  Handle<Component> target;
  const OpInfo* op;
  double due;
  uint64_t frame;
};

}  // namespace rt
