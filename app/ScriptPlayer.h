#pragma once
// Plays a script against a run: each command at the first frame that starts at
// or after its time, the commands of one frame in file order; a key pressed by
// `key` is released in the next frame, one pressed by `hold` at the first frame
// that starts its seconds later. Releases come before the frame's commands, so
// a key pressed for one frame is up in the next.
#include <cstdint>
#include <filesystem>
#include <queue>
#include <string>
#include <vector>

#include "app/Script.h"
#include "runtime/core/Handle.h"

namespace rt {
class Engine;
class GameObject;
}  // namespace rt

namespace app {

/// What a script's commands act on: the run's input, its captures and its end.
class ScriptTarget {
 public:
  virtual ~ScriptTarget() = default;
  /// A tap at view pixel (x, y); for `tap NAME` target is the named object and name its NAME, else both empty.
  virtual void tap(float x, float y, rt::Handle<rt::GameObject> target, const std::string& name) = 0;
  /// The start of pointer's press at view pixel (x, y); target and name as for tap (a script's pointer is
  /// rt::Input::kMousePointer).
  virtual void press(float x, float y, rt::Handle<rt::GameObject> target, const std::string& name, int pointer) = 0;
  /// The end of pointer's press at view pixel (x, y); name as for tap.
  virtual void release(float x, float y, const std::string& name, int pointer) = 0;
  /// The end of pointer's press without a place.
  virtual void cancelPress(int pointer) = 0;
  virtual void pressKey(int key) = 0;
  virtual void releaseKey(int key) = 0;
  /// The frame about to run, once drawn, as a PNG file.
  virtual void screenshot(const std::filesystem::path& file) = 0;
  /// The frames drawn from this one on for seconds, as an animation.
  virtual void gif(const std::filesystem::path& file, double seconds) = 0;
  /// The run ends after the frame about to run.
  virtual void quit() = 0;
};

/// The playback of one script; a frame's cost grows with what is due in it, not with what is pending.
class ScriptPlayer {
 public:
  /// Plays script, which must outlive the player.
  explicit ScriptPlayer(const std::vector<ScriptCommand>& script);
  /// Runs what is due in the frame that starts at unscaled time now: the releases, then the commands.
  void play(rt::Engine& engine, double now, ScriptTarget& target);
  /// True once every command has run and every key it pressed is released.
  bool finished() const { return next_ == order_.size() && holds_.empty() && pressedForAFrame_.empty(); }
  /// True when the script has commands to play.
  bool hasCommands() const { return !order_.empty(); }

 private:
  struct Release {
    double at;     // unscaled time from which the key is up
    uint64_t seq;  // press order: releases of one frame go in it
    int key;
    bool operator>(const Release& o) const { return at != o.at ? at > o.at : seq > o.seq; }
  };
  void runCommand(rt::Engine& engine, double now, const ScriptCommand& c, ScriptTarget& target);

  const std::vector<ScriptCommand>& script_;
  std::vector<size_t> order_;  // indices into script_ by time, file order within a time
  size_t next_ = 0;            // the first of order_ not yet run
  std::vector<size_t> due_;    // this frame's commands
  std::priority_queue<Release, std::vector<Release>, std::greater<Release>> holds_;
  std::vector<Release> pressedForAFrame_;  // `key` presses: all up in the next frame
  std::vector<Release> releasing_;         // this frame's releases
  uint64_t presses_ = 0;
};

/// The object a script names: a "Parent/Child" path from a scene root (or its tail), or an object name: the first
/// shown object of that name that a tap at its centre reaches, else the first object of that name; null if none.
rt::GameObject* findNamed(rt::Engine& engine, const std::string& name);

}  // namespace app
