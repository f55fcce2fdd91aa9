#pragma once
// The key to the few changes of an object's state that belong to the runtime's
// own bookkeeping: tree links, an object's place (scene, survival, wake state),
// a component's lifecycle phase and routine list, the destruction mark. Every
// such change goes through a member function that takes this key, and only the
// two units that own that bookkeeping can make one; everything else sees those
// states through const accessors.

namespace rt {

class ComponentLifecycle;
class RoutineScheduler;

/// A pass for the state-changing members only the lifecycle and the routine table may call.
class LifecycleKey {
  friend class ComponentLifecycle;
  friend class RoutineScheduler;
  LifecycleKey() = default;
};

}  // namespace rt
