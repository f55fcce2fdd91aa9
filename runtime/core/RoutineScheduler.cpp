#include "runtime/core/RoutineScheduler.h"

#include <utility>

#include "runtime/core/ComponentLifecycle.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"

namespace rt {

namespace {
// Tolerance for comparing accumulated double times against wake times.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

RoutineScheduler::RoutineScheduler(World& world, ComponentLifecycle& lifecycle, const GameClock& clock)
    : world_(world), lifecycle_(lifecycle), clock_(clock) {
  slots_.drawGenerationsFrom(world.generations());
  world.setRoutines(this);
  slots_.reserve(1024);
  slots_.acquire();  // slot 0 stays live and unused, so that a zero slot never names a routine
}

RoutineScheduler::~RoutineScheduler() {
  clear();
  world_.setRoutines(nullptr);
}

void RoutineScheduler::clear() {
  slots_.forEachRecord([](Slot& s) {
    if (s.handle) s.handle.destroy();
    s.handle = {};
  });
  stopped_.clear();
  ready_.clear();
  fixedWaiters_.clear();
  timed_.clear();
  conditions_.clear();
  calls_.clear();
}

RoutineRef RoutineScheduler::start(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  RT_ASSERT(h, "a routine can be started only once");
  if (owner.isDestroying()) {
    h.destroy();
    return {};
  }
  auto id = slots_.acquire();
  Slot& r = slots_[id.slot];
  r.handle = h;
  r.owner = &owner;
  r.cancelled = false;
  h.promise().slot = world_.tag(id.slot);
  RoutineRef ref(world_.tag(id.slot), id.generation);
  link(owner, id.slot);
  ComponentLifecycle::HookScope scope(lifecycle_);
  resume(id.slot);
  return ref;
}

bool RoutineScheduler::running(RoutineRef ref) const {
  if (!mine(ref) || !slots_.live(World::slotOf(ref.slot()), ref.generation())) return false;
  const Slot& r = slots_[World::slotOf(ref.slot())];
  return !r.cancelled && r.handle;
}

inline bool RoutineScheduler::step(uint32_t slot) {
  // Every caller holds a hook scope: a routine step is a hook.
  Routine::Handle h = slots_[slot].handle;
  slots_[slot].running = true;
  h.resume();
  Slot& r = slots_[slot];  // the table may have grown meanwhile
  r.running = false;
  if (!h.done()) return false;
  ++ends_;
  // Only an end leaves an error, and resumes nested in this one took theirs before returning: this one is this
  // routine's.
  if (std::exception_ptr error = std::exchange(error_, nullptr)) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Log::error((r.owner ? r.owner->describe() : std::string("engine")) + " in routine: " + e.what());
    } catch (...) {
      Log::error("routine ended by an unknown error");
    }
  }
  std::vector<RoutineRef> joiners = takeJoiners(r);
  // A stopped routine's frame goes at the end-of-frame destruction; it is listed there already.
  if (!r.cancelled) release(slot);
  ready_.insert(ready_.end(), joiners.rbegin(), joiners.rend());
  return true;
}

void RoutineScheduler::resume(uint32_t slot) {
  const size_t base = ready_.size();
  if (!step(slot)) return;
  // The routines that waited on one that ended resume here, one after another instead of nested inside each
  // other, so a long chain of ends does not deepen the stack. Each ender's waiters are pushed in reverse and
  // taken from the back, which keeps the nested order: a waiter's own waiters resume before the next waiter.
  while (ready_.size() > base) {
    RoutineRef j = ready_.back();
    ready_.pop_back();
    if (running(j)) step(World::slotOf(j.slot()));
  }
}

void RoutineScheduler::link(Component& owner, uint32_t slot) {
  Slot& r = slots_[slot];
  uint32_t& first = owner.firstRoutine(LifecycleKey{});
  r.linked = true;
  if (first == 0) {
    first = r.next = r.prev = slot;
    return;
  }
  Slot& head = slots_[first];
  r.next = first;
  r.prev = head.prev;
  slots_[head.prev].next = slot;
  head.prev = slot;
}

void RoutineScheduler::unlink(uint32_t slot) {
  Slot& r = slots_[slot];
  if (!r.linked) return;
  r.linked = false;
  uint32_t& first = r.owner->firstRoutine(LifecycleKey{});
  if (r.next == slot) {
    first = 0;
    return;
  }
  slots_[r.prev].next = r.next;
  slots_[r.next].prev = r.prev;
  if (first == slot) first = r.next;
}

void RoutineScheduler::release(uint32_t slot) {
  unlink(slot);
  Slot& r = slots_[slot];
  r.handle.destroy();
  r.handle = {};
  r.owner = nullptr;
  r.cancelled = false;
  takeJoiners(r);
  slots_.release(slot);
}

std::vector<RoutineRef> RoutineScheduler::takeJoiners(Slot& r) {
  std::vector<RoutineRef> joiners;
  if (r.joiners == 0) return joiners;
  joiners.swap(joinerLists_[r.joiners]);
  freeJoinerLists_.push_back(r.joiners);
  r.joiners = 0;
  return joiners;
}

void RoutineScheduler::stop(RoutineRef ref) {
  if (!running(ref)) return;
  const uint32_t slot = World::slotOf(ref.slot());
  Slot& r = slots_[slot];
  r.cancelled = true;
  ++ends_;
  stopped_.push_back(slot);
  // A routine waiting on this one counts it as ended, at the next timed-work pass.
  for (RoutineRef j : takeJoiners(r)) timed_.push_back({j, 0.0, 0});
}

void RoutineScheduler::stopAll(Component& owner) {
  // In start order; the ring is emptied, so that the owner may go before the stopped frames are freed.
  uint32_t& first = owner.firstRoutine(LifecycleKey{});
  const uint32_t start = first;
  if (start == 0) return;
  uint32_t slot = start;
  do {
    Slot& r = slots_[slot];
    const uint32_t next = r.next;
    r.linked = false;
    stop(refOf(slot));
    slot = next;
  } while (slot != start);
  first = 0;
}

size_t RoutineScheduler::liveCount() const {
  size_t n = 0;
  slots_.forEachRecord([&n](const Slot& r) {
    if (r.handle && !r.cancelled) ++n;
  });
  return n;
}

void RoutineScheduler::releaseStopped() {
  for (uint32_t slot : stopped_) {
    Slot& r = slots_[slot];
    if (r.handle && !r.running) release(slot);
  }
  stopped_.clear();
}

// ---------------------------------------------------------------- waits

void RoutineScheduler::waitFixed(uint32_t slot) {
  if (!slots_[slot].cancelled) fixedWaiters_.push_back(refOf(slot));
}

void RoutineScheduler::waitSeconds(uint32_t slot, float seconds) {
  if (!slots_[slot].cancelled) timed_.push_back({refOf(slot), clock_.time() + seconds, clock_.frame});
}

void RoutineScheduler::waitUntil(uint32_t slot, std::function<bool()> condition) {
  if (!slots_[slot].cancelled) conditions_.push_back({refOf(slot), std::move(condition), clock_.frame});
}

void RoutineScheduler::waitRoutine(uint32_t slot, RoutineRef target) {
  if (slots_[slot].cancelled) return;
  RoutineRef self = refOf(slot);
  if (!running(target)) {
    timed_.push_back({self, 0.0, 0});  // ended meanwhile: resume at the next pass
    return;
  }
  uint32_t& list = slots_[World::slotOf(target.slot())].joiners;
  if (list == 0) {
    if (freeJoinerLists_.empty()) {
      list = static_cast<uint32_t>(joinerLists_.size());
      joinerLists_.emplace_back();
    } else {
      list = freeJoinerLists_.back();
      freeJoinerLists_.pop_back();
    }
  }
  joinerLists_[list].push_back(self);
}

void RoutineScheduler::scheduleCall(Component& component, const OpInfo& op, float seconds) {
  calls_.push_back({Handle<Component>(&component), &op, clock_.time() + seconds, clock_.frame});
}

// ---------------------------------------------------------------- passes

void RoutineScheduler::runFixedWaiters() {
  // Routines that wait again during this pass go to the fresh list: the next step. One hook scope covers the
  // pass rather than each step, which keeps a resume at its cost.
  ComponentLifecycle::HookScope scope(lifecycle_);
  std::swap(fixedWaiters_, fixedSpare_);
  for (RoutineRef r : fixedSpare_)
    if (running(r)) resume(World::slotOf(r.slot()));
  fixedSpare_.clear();
}

void RoutineScheduler::runTimedWork() {
  const uint64_t frame = clock_.frame;
  const double now = clock_.time();
  // A wait made in this frame is due from the next frame on, whatever its length.
  std::swap(timed_, timedSpare_);
  for (auto& w : timedSpare_) {
    if (!running(w.routine)) continue;
    if (w.frame < frame && now + kTimeEpsilon >= w.wake) due_.push_back(w.routine);
    else timed_.push_back(w);
  }
  timedSpare_.clear();
  ComponentLifecycle::HookScope scope(lifecycle_);  // for the routine steps below (conditions and calls have their own)
  for (RoutineRef r : due_)
    if (running(r)) resume(World::slotOf(r.slot()));
  due_.clear();

  // Conditions are tested one after another, each right before its routine would
  // resume, so a routine that takes a shared flag is seen by the next test.
  std::swap(conditions_, conditionsSpare_);
  for (auto& w : conditionsSpare_) {
    if (!running(w.routine)) continue;
    if (w.frame >= frame) {
      conditions_.push_back(std::move(w));
      continue;
    }
    bool holds = false, raised = true;
    lifecycle_.guard(slots_[World::slotOf(w.routine.slot())].owner, "routine condition", [&] {
      holds = w.condition();
      raised = false;
    });
    if (raised) stop(w.routine);  // an error in its condition ends the routine, logged once
    else if (holds) resume(World::slotOf(w.routine.slot()));
    else conditions_.push_back(std::move(w));
  }
  conditionsSpare_.clear();

  std::swap(calls_, callsSpare_);
  for (auto& call : callsSpare_) {
    Component* c = call.target.get();
    if (!c) continue;  // dropped: the component is gone
    if (call.frame < frame && now + kTimeEpsilon >= call.due) {
      const OpInfo* op = call.op;
      lifecycle_.guard(c, op->name.c_str(), [c, op] { op->call(*c); });
    } else {
      calls_.push_back(call);
    }
  }
  callsSpare_.clear();
}

}  // namespace rt
