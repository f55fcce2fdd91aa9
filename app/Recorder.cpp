/*
 * Collects input as script commands in pending_, sorted by time, and writes them out as text from
 * the front. A key's line carries its press time but is known only at release, so held_ keeps the
 * open presses and writeComplete holds back whatever might have to follow them. open must succeed
 * first; then flush runs repeatedly, and close turns the remaining presses into holds and adds the
 * last command.
 */
#include "app/Recorder.h"

#include <algorithm>

#include "app/Options.h"
#include "runtime/base/Log.h"

namespace app {

bool Recorder::open(const std::filesystem::path& file, std::string& error) {
  if (!out_.open(file, error)) {
    error = "--record: " + error;
    return false;
  }
  out_.write(std::string("# recorded by soundboard ") + kVersion + "\n");
  return true;
}

void Recorder::add(const ScriptCommand& c) {
  // upper_bound places a command after those of equal time, so they keep the order in which they
  // were added.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), c.time,
                             [](double t, const ScriptCommand& p) { return t < p.time; });
  pending_.insert(at, c);
}

void Recorder::pointer(double t, ScriptCommand::Kind named, ScriptCommand::Kind at, float x, float y,
                       const std::string& name) {
  if (!out_.isOpen()) return;
  ScriptCommand c;
  c.time = t;
  // The name alone picks the kind; the position is stored either way.
  c.kind = name.empty() ? at : named;
  c.x = x;
  c.y = y;
  c.name = name;
  add(c);
}

void Recorder::tap(double t, float x, float y, const std::string& name) {
  pointer(t, ScriptCommand::Kind::Tap, ScriptCommand::Kind::TapAt, x, y, name);
}

void Recorder::press(double t, float x, float y, const std::string& name) {
  pointer(t, ScriptCommand::Kind::Press, ScriptCommand::Kind::PressAt, x, y, name);
}

void Recorder::release(double t, float x, float y, const std::string& name) {
  pointer(t, ScriptCommand::Kind::Release, ScriptCommand::Kind::ReleaseAt, x, y, name);
}

void Recorder::cancel(double t) {
  if (!out_.isOpen()) return;
  ScriptCommand c;
  c.time = t;
  c.kind = ScriptCommand::Kind::Cancel;
  add(c);
}

void Recorder::keyDown(double t, uint64_t frame, int key) {
  if (out_.isOpen()) held_[key] = {t, frame};
}

void Recorder::keyUp(double t, uint64_t frame, int key) {
  auto it = held_.find(key);
  // Also covers a recorder that is not open, since keyDown stores nothing then.
  if (it == held_.end()) return;
  ScriptCommand c;
  c.time = it->second.first;
  c.key = key;
  // Down in frame 10 and up in frame 11 is a Key; up in frame 12 is a Hold lasting the time
  // between the two.
  if (frame == it->second.second + 1) {
    c.kind = ScriptCommand::Kind::Key;
  } else {
    c.kind = ScriptCommand::Kind::Hold;
    c.seconds = t - it->second.first;
  }
  held_.erase(it);
  add(c);
}

void Recorder::writeComplete() {
  // A key still down will be written at its press time: what comes after that waits for it.
  double before = pending_.empty() ? 0 : pending_.back().time + 1;
  // With a key down since 2.0 and lines at 1.5, 2.0 and 3.0, only 1.5 is written now; the others
  // wait for the release. With no key down, everything goes out.
  for (const auto& [key, press] : held_) before = std::min(before, press.first);
  size_t n = 0;
  std::string text;
  while (n < pending_.size() && (held_.empty() || pending_[n].time < before)) text += formatCommand(pending_[n++]) + "\n";
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  out_.write(text);
}

bool Recorder::flush() {
  if (!out_.isOpen()) return true;
  writeComplete();
  if (out_.flush()) return true;
  if (!failureReported_) rt::Log::error("--record: " + out_.error());
  failureReported_ = true;
  return false;
}

// Passing endFrame + 2 to keyUp keeps a key pressed in the last frame from counting as a one-frame
// Key.
bool Recorder::close(double lastFrameStart, double endTime, uint64_t endFrame, std::string& error) {
  if (!out_.isOpen()) return true;
  while (!held_.empty()) keyUp(endTime, endFrame + 2, held_.begin()->first);  // still held: a hold to the end
  ScriptCommand quit;
  quit.time = lastFrameStart;
  add(quit);
  writeComplete();
  if (out_.close(error)) return true;
  error = failureReported_ ? "" : "--record: " + error;  // reported once
  failureReported_ = true;
  return false;
}

}  // namespace app
