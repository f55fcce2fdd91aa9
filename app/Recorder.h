#pragma once
// The session's input written as a --script file: taps at their positions (or,
// for a script's `tap NAME`, at the named object, which replays through the hit
// test again), a key down for one frame as `key`, a longer press as `hold`, and
// the session's quit last.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/Script.h"

namespace app {

/// Collects a session's input as script lines.
class Recorder {
 public:
  /// A recorder that keeps what it is given when on; off, it keeps nothing (a long session does not grow by every tap).
  explicit Recorder(bool on) : on_(on) {}
  /// A tap at view pixel (x, y) in the frame that starts at t; name is the script's NAME for `tap NAME`, else empty.
  void tap(double t, float x, float y, const std::string& name);
  /// A key went down in frame number frame, which starts at t.
  void keyDown(double t, uint64_t frame, int key);
  /// A key went up in frame number frame, which starts at t.
  void keyUp(double t, uint64_t frame, int key);
  /// Writes the script; keys still down are holds to endTime, and the quit is at lastFrameStart, the start of the
  /// session's last frame; false with error set when the file cannot be written.
  bool write(const std::filesystem::path& file, double lastFrameStart, double endTime, uint64_t endFrame,
             std::string& error);

 private:
  bool on_;
  std::vector<ScriptCommand> lines_;
  std::map<int, std::pair<double, uint64_t>> held_;  // key: press time and frame
};

}  // namespace app
