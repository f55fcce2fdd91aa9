// A routine reference reaches its routine table through its world; a waiting
// routine through the table that adopted it, which its slot names the same way.
#include "runtime/core/Routine.h"

#include "runtime/core/RoutineScheduler.h"
#include "runtime/core/World.h"

namespace rt {

namespace {
RoutineScheduler* tableOf(uint32_t taggedSlot) {
  World* w = World::at(World::indexOf(taggedSlot));
  return w ? w->routines() : nullptr;
}
// The table resuming a waiting routine: it runs only inside its table's resume, so the table is live.
RoutineScheduler& tableOfWaiter(Routine::Handle waiter) {
  RoutineScheduler* table = tableOf(waiter.promise().slot);
  RT_ASSERT(table != nullptr, "a routine waits only while its routine table resumes it");
  return *table;
}
}  // namespace

void Routine::promise_type::unhandled_exception() {
  RoutineScheduler* table = tableOf(slot);
  RT_ASSERT(table != nullptr, "a routine runs only while its routine table resumes it");
  table->noteError(std::current_exception());
}

bool RoutineRef::running() const {
  RoutineScheduler* table = tableOf(slot_);
  return table && table->running(*this);
}

void RoutineRef::stop() const {
  if (RoutineScheduler* table = tableOf(slot_)) table->stop(*this);
}

void RoutineRef::await_suspend(Routine::Handle waiter) const {
  tableOfWaiter(waiter).waitRoutine(World::slotOf(waiter.promise().slot), *this);
}

void NextFixedStep::await_suspend(Routine::Handle waiter) const {
  tableOfWaiter(waiter).waitFixed(World::slotOf(waiter.promise().slot));
}

void WaitSeconds::await_suspend(Routine::Handle waiter) const {
  tableOfWaiter(waiter).waitSeconds(World::slotOf(waiter.promise().slot), seconds);
}

void WaitUntil::await_suspend(Routine::Handle waiter) {
  tableOfWaiter(waiter).waitUntil(World::slotOf(waiter.promise().slot), std::move(condition));
}

}  // namespace rt
