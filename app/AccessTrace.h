#pragma once
// The app's side of accessibility: the keyboard focus (its presses join the
// run's taps, its moves go to the trace) and the announcements that a
// screen reader would speak after a change (to the trace and to any other
// listener, such as the page's live region).
#include <functional>
#include <string>

#include "runtime/core/Handle.h"
#include "runtime/ui/KeyboardFocus.h"

namespace rt {
class Engine;
class GameObject;
}  // namespace rt

namespace app {

class Tracer;

/// Keyboard focus and announcements for one run.
class AccessTrace {
 public:
  /// Queues a tap at view pixel (x, y) meant for target, as the run queues its other taps.
  using TapQueue = std::function<void(float x, float y, rt::GameObject& target)>;
  /// Receives one announcement's text.
  using AnnounceSink = std::function<void(const std::string& text)>;

  /// Adds the keyboard focus (on an object that survives scene loads) unless withFocus is false; its presses
  /// go to taps and its moves to the trace as "focus" events.
  void install(rt::Engine& engine, Tracer& trace, TapQueue taps, bool withFocus);
  /// Adds a listener of the announcements.
  void setAnnounceSink(AnnounceSink sink) { sink_ = std::move(sink); }
  /// After each frame: the announcements of what changed in it ("announce" events).
  void afterFrame(rt::Engine& engine);
  /// The keyboard focus, or null when there is none.
  rt::KeyboardFocus* focus() const { return focus_.get(); }

 private:
  Tracer* trace_ = nullptr;
  rt::Handle<rt::KeyboardFocus> focus_;
  rt::Announcer announcer_;
  AnnounceSink sink_;
  static constexpr int kListenerFrames = 6;  // how often a listener without a trace is told (afterFrame)
  int framesSinceLook_ = 0;
};

}  // namespace app
