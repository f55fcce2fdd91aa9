// A routine reference reaches its routine table through its world; a waiting
// routine through the table that adopted it.
#include "runtime/core/Routine.h"

#include "runtime/core/RoutineScheduler.h"
#include "runtime/core/World.h"

namespace rt {

namespace {
RoutineScheduler* tableOf(uint32_t taggedSlot) {
  World* w = World::at(World::indexOf(taggedSlot));
  return w ? w->routines() : nullptr;
}
}  // namespace

bool RoutineRef::running() const {
  RoutineScheduler* table = tableOf(slot_);
  return table && table->running(*this);
}

void RoutineRef::stop() const {
  if (RoutineScheduler* table = tableOf(slot_)) table->stop(*this);
}

void RoutineRef::await_suspend(Routine::Handle waiter) const {
  waiter.promise().scheduler->waitRoutine(waiter.promise().slot, *this);
}

void NextFixedStep::await_suspend(Routine::Handle waiter) const {
  waiter.promise().scheduler->waitFixed(waiter.promise().slot);
}

void WaitSeconds::await_suspend(Routine::Handle waiter) const {
  waiter.promise().scheduler->waitSeconds(waiter.promise().slot, seconds);
}

void WaitUntil::await_suspend(Routine::Handle waiter) {
  waiter.promise().scheduler->waitUntil(waiter.promise().slot, std::move(condition));
}

}  // namespace rt
