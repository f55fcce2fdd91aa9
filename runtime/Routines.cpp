// The engine's routine table: adoption, resumption, waits and ends.
#include "runtime/EngineInternal.h"
#include "runtime/Log.h"

namespace rt {

namespace {
uint32_t g_routineGeneration = 1;  // process-wide, so a stale reference never reaches a later routine
}

// Takes over the coroutine frame and runs it at once up to its first wait, so the routine may
// already have ended when the reference is returned.
RoutineRef Engine::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  RT_ASSERT(h, "a routine can be started only once");
  if (owner.isDestroying()) {
    // The handle was released from its Routine, so the frame must be destroyed here or it would
    // leak.
    h.destroy();
    return {};
  }
  uint32_t slot;
  if (!freeRoutines_.empty()) {
    slot = freeRoutines_.back();
    freeRoutines_.pop_back();
  } else {
    slot = static_cast<uint32_t>(routines_.size());
    routines_.emplace_back();
  }
  RoutineSlot& r = routines_[slot];
  r.handle = h;
  r.generation = g_routineGeneration++;
  if (g_routineGeneration == 0) g_routineGeneration = 1;
  r.owner = &owner;
  r.cancelled = false;
  // The awaiters find the routine through this slot, so it must be set before the first resume.
  h.promise().slot = slot;
  RoutineRef ref(slot, r.generation);
  auto& mine = owner.routines_;
  // Drops ended routines once the list has eight entries, so that a component starting many short
  // ones does not collect stale references.
  if (mine.size() >= 8) std::erase_if(mine, [this](RoutineRef x) { return !routineRunning(x); });
  // Listed before it runs, so that stopRoutines finds it even when called from its first stretch.
  mine.push_back(ref);
  resume(slot);
  return ref;
}

bool Engine::routineRunning(RoutineRef ref) const {
  // A free slot has generation 0 too, so an empty reference would otherwise match it.
  if (ref.generation() == 0 || ref.slot() >= routines_.size()) return false;
  const RoutineSlot& r = routines_[ref.slot()];
  return r.generation == ref.generation() && !r.cancelled && r.handle;
}

void Engine::resume(uint32_t slot) {
  RoutineSlot* r = &routines_[slot];
  Routine::Handle h = r->handle;
  r->running = true;
  // This may start or stop routines. Stopping only marks a slot and leaves the frame alone, so h
  // can still be asked for done() when the routine stopped itself.
  h.resume();
  r = &routines_[slot];  // the table may have grown meanwhile
  r->running = false;
  if (!h.done()) return;
  if (auto error = h.promise().error) {
    try {
      // Rethrown only to get at the message; the error ends this routine and goes no further than
      // the log.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Component* owner = r->owner;
      Log::error((owner ? owner->describe() : std::string("engine")) + " in routine: " + e.what());
    } catch (...) {
      Log::error("routine ended by an unknown error");
    }
  }
  finishRoutine(slot);
}

void Engine::finishRoutine(uint32_t slot) {
  RoutineSlot& r = routines_[slot];
  std::vector<RoutineRef> joiners;
  // Taken out first, because releaseRoutine clears the list and frees the slot for reuse.
  joiners.swap(r.joiners);
  // A cancelled routine's frame goes at the end-of-frame destruction; it is already listed there.
  if (!r.cancelled) releaseRoutine(slot);
  resumeJoiners(std::move(joiners));
}

void Engine::releaseRoutine(uint32_t slot) {
  RoutineSlot& r = routines_[slot];
  r.handle.destroy();
  r.handle = {};
  // Makes the references still held elsewhere stale at once.
  r.generation = 0;
  r.owner = nullptr;
  r.joiners.clear();
  freeRoutines_.push_back(slot);
}

void Engine::resumeJoiners(std::vector<RoutineRef> joiners) {
  for (RoutineRef j : joiners)
    if (routineRunning(j)) resume(j.slot());
}

// Does not destroy the frame, which may be the very one that is running. The slot is only marked
// and listed.
void Engine::stopRoutine(RoutineRef ref) {
  if (!routineRunning(ref)) return;
  RoutineSlot& r = routines_[ref.slot()];
  r.cancelled = true;
  cancelledRoutines_.push_back(ref.slot());
  // A routine waiting on this one counts it as ended, at the next timed-work pass.
  std::vector<RoutineRef> joiners;
  joiners.swap(r.joiners);
  for (RoutineRef j : joiners) timed_.push_back({j, 0.0, 0});
}

void Engine::stopRoutines(Component& owner) {
  // stopRoutine resumes nothing, so the list cannot change under this loop.
  for (RoutineRef ref : owner.routines_) stopRoutine(ref);
  owner.routines_.clear();
}

size_t Engine::liveRoutineCount() const {
  size_t n = 0;
  for (const auto& r : routines_)
    if (r.handle && !r.cancelled) ++n;
  return n;
}

void Engine::waitFixed(uint32_t slot) {
  const RoutineSlot& r = routines_[slot];
  // A routine that stopped itself runs on to its next wait; not being queued there, it stays
  // suspended. The stored generation tells the entry from a later routine in the same slot.
  if (!r.cancelled) fixedWaiters_.emplace_back(slot, r.generation);
}

void Engine::waitSeconds(uint32_t slot, float seconds) {
  const RoutineSlot& r = routines_[slot];
  // The wake time is absolute: 0.5 seconds asked for at time 12 gives 12.5.
  if (!r.cancelled) timed_.push_back({RoutineRef(slot, r.generation), time() + seconds, frame_});
}

void Engine::waitUntil(uint32_t slot, std::function<bool()> condition) {
  const RoutineSlot& r = routines_[slot];
  if (!r.cancelled) conditions_.push_back({RoutineRef(slot, r.generation), std::move(condition), frame_});
}

void Engine::waitRoutine(uint32_t slot, RoutineRef target) {
  const RoutineSlot& r = routines_[slot];
  if (r.cancelled) return;
  RoutineRef self(slot, r.generation);
  if (!routineRunning(target)) {
    timed_.push_back({self, 0.0, 0});  // ended meanwhile: resume at the next pass
    return;
  }
  // finishRoutine resumes the waiter from this list, or stopRoutine moves it to the timed waits.
  routines_[target.slot()].joiners.push_back(self);
}

void Engine::scheduleCall(Component& component, const OpInfo& op, float seconds) {
  // Holds a handle because the component may be gone before the call is due.
  calls_.push_back({Handle<Component>(&component), &op, time() + seconds, frame_});
}

// ---------------------------------------------------------------- awaiters

bool RoutineRef::running() const {
  // A reference may outlive the engine; without one it counts as not running.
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
  // Moves the condition out, so a WaitUntil can be awaited only once.
  Engine::current().waitUntil(waiter.promise().slot, std::move(condition));
}

}  // namespace rt
