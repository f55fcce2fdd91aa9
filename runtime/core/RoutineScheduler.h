#pragma once
// The engine's routine table: adoption, waits, resumption, ends, and delayed
// calls. Routine.h documents the waits; Engine.h when in the frame each kind
// is resumed. Resuming a routine does not allocate once the wait lists have
// grown to their working size.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/core/GameClock.h"
#include "runtime/core/Handle.h"
#include "runtime/base/IdPool.h"
#include "runtime/core/Routine.h"
#include "runtime/core/World.h"

namespace rt {

class Component;
class ComponentLifecycle;
struct OpInfo;

/// Owns every routine of an engine and resumes it when its wait is over.
class RoutineScheduler {
 public:
  /// The routine table of world (whose references it resolves), its hooks run under lifecycle, its waits read clock.
  RoutineScheduler(World& world, ComponentLifecycle& lifecycle, const GameClock& clock);
  /// Frees every routine frame left.
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Adopts a routine owned by a component and runs its first part; none when the owner is being destroyed.
  RoutineRef start(Component& owner, Routine routine);
  /// True while the routine has not ended.
  bool running(RoutineRef ref) const;
  /// Ends a routine; its frame goes at the end-of-frame destruction, routines waiting on it resume at the next timed-work pass.
  void stop(RoutineRef ref);
  /// Ends every routine of a component.
  void stopAll(Component& owner);
  /// Number of routines not yet ended.
  size_t liveCount() const;
  /// Counts every end of a routine (its body returned, an error escaped it, or it was stopped): while the count
  /// stays the same, every routine seen running is still running.
  uint64_t endCount() const { return ends_; }

  /// Registers a wait for the next fixed step.
  void waitFixed(uint32_t slot);
  /// Registers a timed wait; it resumes in a later frame, never in the one that made it.
  void waitSeconds(uint32_t slot, float seconds);
  /// Registers a condition wait, tested from the next frame on.
  void waitUntil(uint32_t slot, std::function<bool()> condition);
  /// Registers a wait for another routine's end.
  void waitRoutine(uint32_t slot, RoutineRef target);
  /// Schedules a delayed call of a registered operation; it runs in a later frame.
  void scheduleCall(Component& component, const OpInfo& op, float seconds);

  /// Keeps the error that escaped the body of the routine being resumed, for its end to report.
  void noteError(std::exception_ptr error) { error_ = std::move(error); }

  /// Resumes the routines that waited for the fixed step just run (waits made meanwhile are for the next one).
  void runFixedWaiters();
  /// Resumes due timed waits and holding conditions, then runs due delayed calls.
  void runTimedWork();
  /// Frees the frames of routines ended by stop (the end-of-frame destruction).
  void releaseStopped();
  /// Frees every routine frame and forgets every wait (shutdown).
  void clear();

 private:
  // A routine's entry. The routines of one owner whose frames have not been freed form a ring through next and
  // prev in start order, entered at the owner's first routine, so that starting one costs no search and the owner
  // keeps one index; a routine leaves its owner's ring when its frame is freed or its owner stops them all, which
  // the owner's destruction does: a linked entry's owner is always allocated.
  // A slot takes 32 bytes (a playing block's routine is one): the list of its waiters lies apart, made at the
  // first wait on the routine.
  struct Slot {
    Routine::Handle handle;
    Component* owner = nullptr;
    uint32_t next = 0, prev = 0;  // the owner's ring, while linked
    uint32_t joiners = 0;         // the routines waiting on this one: a list of joinerLists_, 0 for none
    bool linked = false;
    bool cancelled = false;
    bool running = false;  // inside resume(): its frame must not be destroyed
  };
  struct TimedWait {
    RoutineRef routine;
    double wake;
    uint64_t frame;
  };
  struct ConditionWait {
    RoutineRef routine;
    std::function<bool()> condition;
    uint64_t frame;
  };
  struct DelayedCall {
    Handle<Component> target;
    const OpInfo* op;
    double due;
    uint64_t frame;
  };

  RoutineRef refOf(uint32_t slot) const { return RoutineRef(world_.tag(slot), slots_.generation(slot)); }
  bool mine(RoutineRef ref) const { return World::indexOf(ref.slot()) == world_.index(); }
  void resume(uint32_t slot);
  bool step(uint32_t slot);  // resumes once; true when the routine ended there
  void release(uint32_t slot);
  void link(Component& owner, uint32_t slot);  // at the end of the owner's ring
  void unlink(uint32_t slot);
  std::vector<RoutineRef> takeJoiners(Slot& r);  // the routines waiting on r's, which then has none

  World& world_;
  ComponentLifecycle& lifecycle_;
  const GameClock& clock_;
  IdPool<Slot> slots_;
  uint64_t ends_ = 0;
  std::exception_ptr error_;  // escaped the body of the routine being resumed; taken as soon as its resume returns
  std::vector<uint32_t> stopped_;     // ended by stop, frames not yet freed
  std::vector<std::vector<RoutineRef>> joinerLists_{1};  // the slots' lists of waiters; list 0 names none
  std::vector<uint32_t> freeJoinerLists_;                 // lists no slot holds, emptied
  std::vector<RoutineRef> ready_;     // joiners of ended routines, resumed last in first out
  std::vector<RoutineRef> fixedWaiters_, fixedSpare_;
  std::vector<TimedWait> timed_, timedSpare_;
  std::vector<RoutineRef> due_;
  std::vector<ConditionWait> conditions_, conditionsSpare_;
  std::vector<DelayedCall> calls_, callsSpare_;
};

}  // namespace rt
