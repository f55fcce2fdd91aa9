#pragma once
// The automation trace: JSON Lines, one event a line, each starting with
//   "t"      seconds of unscaled app time at the start of the frame,
//   "frame"  the frame's number (0 before the first frame),
//   "event"  the event's name,
// followed by the event's own fields. The README lists every event. Lines are
// handed to the system at every flush (the run flushes once a frame), so a
// killed run leaves the trace cut short at a frame's end.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/base/OutputFile.h"

namespace app {

/// Writes trace events.
class Trace {
 public:
  /// A trace that writes nothing.
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  /// Opens the output ("-": standard output); false with error set when the file cannot be written.
  bool open(const std::string& target, std::string& error);
  /// Sets where each event's time and frame come from.
  void setClock(std::function<double()> time, std::function<uint64_t()> frame) {
    time_ = std::move(time);
    frame_ = std::move(frame);
  }
  /// True when events are written.
  bool active() const { return out_.isOpen(); }
  /// Writes one event with its fields (an object; its members follow t, frame and event).
  void event(const char* name, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
  /// Hands what is buffered to the system; false once a write has failed (error() says why).
  bool flush() { return !out_.isOpen() || out_.flush(); }
  /// Writes out and closes the trace; false with error set ("FILE: reason") when any of it failed (a partial file
  /// is removed).
  bool close(std::string& error);
  /// Why the trace failed, "" while it has not.
  const std::string& error() const { return out_.error(); }

 private:
  rt::OutputFile out_;
  std::function<double()> time_;
  std::function<uint64_t()> frame_;
};

}  // namespace app
