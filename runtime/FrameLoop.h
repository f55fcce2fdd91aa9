#pragma once
// One engine's frame: it advances the game clock and runs the engine's parts in
// the order that Engine.h writes down (the steps here carry its numbers). It
// owns no object; the engine hands it its parts.
#include "runtime/base/Event.h"

namespace rt {

class AudioSystem;
class ComponentLifecycle;
class Input;
class Renderer;
class RoutineScheduler;
class SceneManager;
class SettingsStore;
struct GameClock;
struct PointerEvent;

/// Runs the frames of one engine.
class FrameLoop {
 public:
  /// The engine's parts that a frame runs.
  struct Parts {
    GameClock& clock;
    Input& input;
    Event<float, float>& taps;
    Event<const PointerEvent&>& presses;
    ComponentLifecycle& lifecycle;
    RoutineScheduler& routines;
    SceneManager& scenes;
    SettingsStore& settings;
    AudioSystem& audio;
  };
  /// A loop over the parts, which must outlive it; maxDelta caps one frame's game-time delta.
  FrameLoop(Parts parts, float maxDelta) : p_(parts), maxDelta_(maxDelta) {}
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  /// Runs one frame of the given unscaled length in seconds.
  void run(double unscaledDelta);
  /// True while a frame runs (also while an error that no boundary caught is leaving it).
  bool running() const { return running_; }
  /// Sets the drawing backend (none: nothing is drawn).
  void setRenderer(Renderer* renderer) { renderer_ = renderer; }
  /// The end-of-frame destruction, then the release of the stopped routines' frames.
  void runDestruction();

 private:
  void runFixedStep();

  Parts p_;
  float maxDelta_;
  Renderer* renderer_ = nullptr;
  bool running_ = false;
};

}  // namespace rt
