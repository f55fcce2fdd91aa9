#pragma once
// The session's input written as a --script file while the session runs: taps
// at their positions (or, for a script's `tap NAME`, at the named object, which
// replays through the hit test again), presses and their releases or cancels
// the same way (`press-at`, `release-at`, `press NAME`, ...: one pointer, as a
// script has), a key down for one frame as `key`, a longer press as `hold`,
// and the session's quit last. Lines are in time order:
// each is written once no key still down was pressed before it, and handed to
// the system at every flush (once a frame), so a killed run leaves the
// recording cut short at a frame's end.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/Script.h"
#include "runtime/base/OutputFile.h"

namespace app {

/// Writes a session's input as script lines; one that is not open keeps nothing.
class Recorder {
 public:
  /// Creates or truncates file and writes its header; false with error set when it cannot be written.
  bool open(const std::filesystem::path& file, std::string& error);
  /// A tap at view pixel (x, y) in the frame that starts at t; name is the script's NAME for `tap NAME`, else empty.
  void tap(double t, float x, float y, const std::string& name);
  /// The start of a press at view pixel (x, y) in the frame that starts at t; name as for tap.
  void press(double t, float x, float y, const std::string& name);
  /// The end of the press at view pixel (x, y) in the frame that starts at t; name as for tap.
  void release(double t, float x, float y, const std::string& name);
  /// The end of the press without a place, in the frame that starts at t.
  void cancel(double t);
  /// A key went down in frame number frame, which starts at t.
  void keyDown(double t, uint64_t frame, int key);
  /// A key went up in frame number frame, which starts at t.
  void keyUp(double t, uint64_t frame, int key);
  /// Writes the lines that are complete and hands them to the system; false once a write has failed (the first
  /// failure is one error line).
  bool flush();
  /// Ends the recording: keys still down are holds to endTime (frame endFrame), the quit is at lastFrameStart, the
  /// start of the session's last frame; false when any of it could not be written (the partial file is removed), with
  /// error set unless a flush reported it already. Nothing is written when it is not open.
  bool close(double lastFrameStart, double endTime, uint64_t endFrame, std::string& error);

 private:
  void add(const ScriptCommand& c);
  // A tap, press or release: at the named object, else at (x, y).
  void pointer(double t, ScriptCommand::Kind named, ScriptCommand::Kind at, float x, float y, const std::string& name);
  void writeComplete();

  rt::OutputFile out_;
  std::vector<ScriptCommand> pending_;               // in time order, press order within a time
  std::map<int, std::pair<double, uint64_t>> held_;  // key: press time and frame
  bool failureReported_ = false;
};

}  // namespace app
