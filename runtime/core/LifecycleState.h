#pragma once
// Where a component is in its lifecycle (the hooks are listed in Engine.h). One
// value replaces separate created, enabled, started and start-queued flags, so
// that no impossible combination can be represented. Transitions:
//
//   New ──create──▶ Created ──enable──▶ AwaitingStart ──start──▶ Running
//                      ▲                  │      ▲                 │  ▲
//                      │           disable│      │enable    disable│  │enable
//                      │                  ▼      │                 ▼  │
//                      └──start pass── QueuedDisabled            Stopped
//
//   any state ──finish──▶ Destroyed (final; the destroy hook runs when it was created)
//
// Entering AwaitingStart from Created queues the component's start-up; leaving
// it for QueuedDisabled keeps that queue entry, which the start pass then drops
// (back to Created, so the next enable queues it again).
#include <cstdint>

namespace rt {

/// A component's lifecycle state; only the component lifecycle moves it.
class LifecycleState {
 public:
  enum class Phase : uint8_t { New, Created, AwaitingStart, QueuedDisabled, Running, Stopped, Destroyed };

  /// The current phase.
  Phase phase() const { return phase_; }
  /// True once the creation hook has run and until the destroy hook runs.
  bool created() const { return phase_ != Phase::New && phase_ != Phase::Destroyed; }
  /// True while the enable hook has run and the disable hook not since.
  bool enabled() const { return phase_ == Phase::AwaitingStart || phase_ == Phase::Running; }
  /// True while it takes part in fixed steps, frames and drawing: enabled and started.
  bool running() const { return phase_ == Phase::Running; }

  /// New to Created; true when the creation hook is to run.
  bool create() { return move(Phase::New, Phase::Created); }
  /// Into an enabled phase; true when the enable hook is to run. queueStart is set when the start-up must be queued.
  bool enable(bool& queueStart) {
    queueStart = phase_ == Phase::Created;
    return move(Phase::Created, Phase::AwaitingStart) || move(Phase::QueuedDisabled, Phase::AwaitingStart) ||
           move(Phase::Stopped, Phase::Running);
  }
  /// Out of an enabled phase; true when the disable hook is to run.
  bool disable() { return move(Phase::AwaitingStart, Phase::QueuedDisabled) || move(Phase::Running, Phase::Stopped); }
  /// The start pass reaches its queue entry; true when the start-up hook is to run.
  bool start() {
    if (move(Phase::AwaitingStart, Phase::Running)) return true;
    move(Phase::QueuedDisabled, Phase::Created);
    return false;
  }
  /// Final; true when the destroy hook is to run (it was created). Call disable() first.
  bool finish() {
    bool wasCreated = created();
    phase_ = Phase::Destroyed;
    return wasCreated;
  }

 private:
  bool move(Phase from, Phase to) {
    if (phase_ != from) return false;
    phase_ = to;
    return true;
  }
  Phase phase_ = Phase::New;
};

}  // namespace rt
