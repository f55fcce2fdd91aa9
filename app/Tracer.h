#pragma once
// The run's automation trace fed from the engine's notifications: log lines,
// scene loads, setting writes, taps (with what the hit test found), voices,
// ad traffic, transition phases, animation triggers, time-scale changes, and
// the recording and stop-all events (VoiceTrace.h).
// The events and their fields are listed in the README.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Trace.h"
#include "app/VoiceTrace.h"
#include "runtime/core/Handle.h"

namespace rt {
class AdService;
class Engine;
class GameObject;
}  // namespace rt

namespace app {

/// Subscribes a trace to one engine's notifications for as long as it is attached.
class Tracer {
 public:
  Tracer() = default;
  /// Detaches.
  ~Tracer();
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;

  /// Opens the trace's output (see Trace::open); without it, events are written nowhere.
  bool open(const std::string& target, std::string& error) { return trace_.open(target, error); }
  /// Subscribes to engine's notifications and installs ads, wrapped so that its calls are traced, as the ad
  /// service; now gives each event's time. Call before any scene or UI control exists, so that the hit test of a
  /// tap sees the state the UI's delivery sees.
  void attach(rt::Engine& engine, std::function<double()> now, std::unique_ptr<rt::AdService> ads);
  /// Undoes attach: unsubscribes from the engine's notifications (its log sink and transition phases among them).
  void detach();
  /// A tap was queued on the engine's input (every one, in order); for a script's `tap NAME` target and name say
  /// what it was aimed at, and its event whether that took it.
  void noteTap(rt::Handle<rt::GameObject> target, std::string name);
  /// Ends the frame: the triggers it fired, object by object, then a change of the time scale.
  void endFrame();
  /// Writes one event now.
  void event(const char* name, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object()) {
    trace_.event(name, fields);
  }
  /// Hands the lines written so far to the system (once a frame, so that a killed run leaves whole frames); the
  /// first failure is one error line, and nothing more is written.
  void flush();
  /// Writes out and closes the trace; false when any of it failed (reported once, as an error line).
  bool close();
  /// True when events are written.
  bool active() const { return trace_.active(); }

 private:
  struct TapNote {
    rt::Handle<rt::GameObject> target;
    std::string name;
  };
  struct Trigger {
    std::string object;
    std::string trigger;
  };
  Trace trace_;
  rt::Engine* engine_ = nullptr;
  std::deque<TapNote> tapNotes_;
  std::vector<Trigger> triggers_;  // fired in this frame
  float lastTimeScale_ = 1;
  bool failureReported_ = false;
  uint64_t tapSubscription_ = 0, loadSubscription_ = 0, voiceSubscription_ = 0, triggerSubscription_ = 0;
  uint64_t phaseSubscription_ = 0;
  RecordingTrace recordingTrace_;
};

}  // namespace app
