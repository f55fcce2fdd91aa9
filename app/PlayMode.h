#pragma once
// Whether a new tap of a sound button that is still playing overlaps its
// voice (the default) or restarts it: one integer in the settings store,
// chosen in the settings panel.
#include "app/Names.h"
#include "runtime/Engine.h"

namespace app {

/// The value of the play-mode setting that restarts a button's sound.
inline constexpr int kRestartSounds = 1;

/// True when a tap should first end what its own button still plays.
inline bool restartsSounds() { return rt::Engine::current().settings().getInt(names::kPlayModeKey, 0) == kRestartSounds; }

}  // namespace app
