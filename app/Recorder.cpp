#include "app/Recorder.h"

#include <algorithm>
#include <fstream>

#include "app/Options.h"

namespace app {

void Recorder::tap(double t, float x, float y, const std::string& name) {
  if (!on_) return;
  ScriptCommand c;
  c.time = t;
  c.kind = name.empty() ? ScriptCommand::Kind::TapAt : ScriptCommand::Kind::Tap;
  c.x = x;
  c.y = y;
  c.name = name;
  lines_.push_back(c);
}

void Recorder::keyDown(double t, uint64_t frame, int key) {
  if (on_) held_[key] = {t, frame};
}

void Recorder::keyUp(double t, uint64_t frame, int key) {
  auto it = held_.find(key);
  if (it == held_.end()) return;
  ScriptCommand c;
  c.time = it->second.first;
  c.key = key;
  if (frame == it->second.second + 1) {
    c.kind = ScriptCommand::Kind::Key;
  } else {
    c.kind = ScriptCommand::Kind::Hold;
    c.seconds = t - it->second.first;
  }
  lines_.push_back(c);
  held_.erase(it);
}

bool Recorder::write(const std::filesystem::path& file, double lastFrameStart, double endTime, uint64_t endFrame,
                     std::string& error) {
  while (!held_.empty()) keyUp(endTime, endFrame + 2, held_.begin()->first);  // still held: a hold to the end
  ScriptCommand quit;
  quit.time = lastFrameStart;
  lines_.push_back(quit);
  std::stable_sort(lines_.begin(), lines_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "# recorded by soundboard " << kVersion << "\n";
  for (const auto& c : lines_) out << formatCommand(c) << "\n";
  out.flush();
  if (!out) {
    error = "recording '" + file.string() + "' cannot be written";
    return false;
  }
  return true;
}

}  // namespace app
