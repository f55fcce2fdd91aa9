/*
 * Forwards a single operation, callable by name from scene data, to the current engine's audio
 * system, and keeps no state.
 */
#include "app/StopSounds.h"

#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/core/Reflection.h"

namespace app {

void StopSounds::Reflect(rt::TypeBuilder<StopSounds>& t) {
  t.name("StopSounds").describe("The stop control: ends every sound at once.");
  t.op("StopAll", &StopSounds::StopAll);
}

void StopSounds::StopAll() { rt::Engine::current().audio().stopAll(); }

}  // namespace app
