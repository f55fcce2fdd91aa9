/*
 * Passes a component's requests on to the lifecycle reached through its object, so bind must have
 * run before them; describe alone copes without it.
 */
#include "runtime/core/Component.h"

#include "runtime/core/ComponentLifecycle.h"
#include "runtime/core/RoutineScheduler.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"

namespace rt {

Engine& Component::engine() const { return object_->lifecycle().engine(); }

Stage& Component::stage() const { return object_->lifecycle().stage(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  world().noteDrawChange();  // a switched-off canvas hides its controls, whatever the state of its own hooks
  // Here only the flag changes: a dormant object's hooks wait for activate, which reads it then,
  // and destruction runs the last hooks itself.
  if (object_->dormant() || isDestroying()) return;
  // The enable or disable hook runs inside this call; a component switched on under an inactive
  // object gets none yet.
  object_->lifecycle().updateState(*this, object_->activeInHierarchy());
}

RoutineRef Component::startRoutine(Routine routine) { return object_->lifecycle().routines().start(*this, std::move(routine)); }

void Component::stopAllRoutines() { object_->lifecycle().routines().stopAll(*this); }

void Component::invoke(std::string_view operation, float seconds) {
  const OpInfo* op = type_->op(operation);
  if (!op) {
    Log::error(describe() + " cannot schedule '" + std::string(operation) + "': no such operation");
    return;
  }
  object_->lifecycle().routines().scheduleCall(*this, *op, seconds);
}

std::string Component::describe() const {
  return (type_ ? type_->name : std::string("component")) + " on '" + (object_ ? object_->path() : std::string("?")) + "'";
}

}  // namespace rt
