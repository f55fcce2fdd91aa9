#include "runtime/FrameLoop.h"

#include <algorithm>

#include "runtime/audio/AudioSystem.h"
#include "runtime/core/ComponentLifecycle.h"
#include "runtime/core/GameClock.h"
#include "runtime/core/Input.h"
#include "runtime/core/RoutineScheduler.h"
#include "runtime/core/Scene.h"
#include "runtime/draw/Renderer.h"
#include "runtime/settings/SettingsStore.h"

namespace rt {

namespace {
// Tolerance for comparing accumulated double times against step and wake times.
constexpr double kTimeEpsilon = 1e-9;

// Marks a frame as running while it lives, also when an error that no boundary catches leaves the frame.
class Running {
 public:
  explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
  ~Running() { flag_ = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool& flag_;
};
}  // namespace

void FrameLoop::run(double unscaledDelta) {
  Running running(running_);
  GameClock& clock = p_.clock;
  ++clock.frame;
  double scaled = std::min(unscaledDelta, static_cast<double>(maxDelta_)) * clock.timeScale;
  clock.frameDelta = static_cast<float>(scaled);
  clock.frameTime += scaled;

  // 1. input state; taps, presses and releases reach the controls, in queue order
  for (const PointerEvent& e : p_.input.beginFrame()) {
    if (e.kind == PointerEvent::Kind::Tap)
      p_.taps.emit([&](const auto& call) { p_.lifecycle.guard(nullptr, "tap", call); }, e.x, e.y);
    else
      p_.presses.emit([&](const auto& call) { p_.lifecycle.guard(nullptr, "press", call); }, e);
  }
  // 2. pending start-ups
  p_.lifecycle.runPendingStarts();
  // 3. due fixed steps
  while (clock.fixedTime + clock.fixedDelta <= clock.frameTime + kTimeEpsilon) {
    clock.fixedTime += clock.fixedDelta;
    runFixedStep();
  }
  // 4. per-frame hooks
  p_.lifecycle.runFrameHooks();
  // 5. timed and condition waits, delayed calls
  p_.routines.runTimedWork();
  // 6. end-of-frame destruction
  runDestruction();
  // 7. a requested scene load
  p_.scenes.performRequestedLoad();
  // 8. settings flush
  p_.settings.flushWhenDue();
  // 9. start-ups, then drawing
  p_.lifecycle.runPendingStarts();
  if (renderer_) {
    ComponentLifecycle::HookScope scope(p_.lifecycle);
    renderer_->draw(p_.lifecycle.stage());
  }
  // 10. audio
  p_.audio.endFrame(unscaledDelta);
}

void FrameLoop::runFixedStep() {
  GameClock& clock = p_.clock;
  ++clock.fixedSteps;
  clock.inFixedStep = true;
  p_.lifecycle.runPendingStarts();
  p_.lifecycle.runFixedHooks();
  p_.routines.runFixedWaiters();
  clock.inFixedStep = false;
}

void FrameLoop::runDestruction() {
  p_.lifecycle.runDestruction();
  p_.routines.releaseStopped();
}

}  // namespace rt
