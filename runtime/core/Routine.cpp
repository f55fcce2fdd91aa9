// The awaiters reach the current engine's routine table.
#include "runtime/core/Routine.h"

#include "runtime/Engine.h"

namespace rt {

bool RoutineRef::running() const {
  Engine* e = Engine::currentOrNull();
  return e && e->routineRunning(*this);
}

void RoutineRef::stop() const {
  if (Engine* e = Engine::currentOrNull()) e->stopRoutine(*this);
}

void RoutineRef::await_suspend(Routine::Handle waiter) const {
  Engine::current().waitRoutine(waiter.promise().slot, *this);
}

void NextFixedStep::await_suspend(Routine::Handle waiter) const {
  Engine::current().waitFixed(waiter.promise().slot);
}

void WaitSeconds::await_suspend(Routine::Handle waiter) const {
  Engine::current().waitSeconds(waiter.promise().slot, seconds);
}

void WaitUntil::await_suspend(Routine::Handle waiter) {
  Engine::current().waitUntil(waiter.promise().slot, std::move(condition));
}

}  // namespace rt
