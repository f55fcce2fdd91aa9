#pragma once
// The automation trace: JSON Lines, one event a line, each starting with
//   "t"      seconds of unscaled app time at the start of the frame,
//   "frame"  the frame's number (0 before the first frame),
//   "event"  the event's name,
// followed by the event's own fields. The README lists every event.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace app {

/// Writes trace events.
class Trace {
 public:
  /// A trace that writes nothing.
  Trace() = default;
  ~Trace();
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
  bool active() const { return out_ != nullptr; }
  /// Writes one event with its fields (an object; its members follow t, frame and event).
  void event(const char* name, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
  /// Writes out what is buffered.
  void flush();

 private:
  std::FILE* out_ = nullptr;
  bool owned_ = false;
  std::function<double()> time_;
  std::function<uint64_t()> frame_;
};

}  // namespace app
