#pragma once
// The game clock of one engine: frames, game time and fixed steps. Only the
// engine's frame loop advances it (Engine.h gives the order of a frame); the
// routine table and the components read it.
#include <cstdint>

namespace rt {

/// Frame and game-time counters of one engine.
struct GameClock {
  uint64_t frame = 0;        // frames begun so far (the current one included inside a frame)
  uint64_t fixedSteps = 0;   // fixed steps run so far
  double frameTime = 0;      // game seconds at the current frame
  double fixedTime = 0;      // game seconds at the current (or last) fixed step
  float frameDelta = 0;      // game seconds of the current frame
  float timeScale = 1;       // game seconds per unscaled second (0 stops game time)
  float fixedDelta = 0.02f;  // game seconds per fixed step
  bool inFixedStep = false;  // true inside fixed-step work

  /// Seconds of the current step: the fixed step inside fixed-step work, the frame's delta elsewhere.
  float deltaTime() const { return inFixedStep ? fixedDelta : frameDelta; }
  /// Game time in seconds: the fixed step's time inside fixed-step work, the frame's elsewhere.
  double time() const { return inFixedStep ? fixedTime : frameTime; }
};

}  // namespace rt
