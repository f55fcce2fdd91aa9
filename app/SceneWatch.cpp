#include "app/SceneWatch.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "runtime/scene/Assets.h"
#include "runtime/Engine.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/base/Log.h"

namespace app {

namespace {
constexpr double kInterval = 0.25;   // seconds between looks at the watched files: an edit shows within a second
constexpr double kTimeSlack = 1e-6;
}  // namespace

void SceneWatch::poll(rt::Engine& e, double now) {
  if (now + kTimeSlack < nextLook_ || e.scenes().loaded().empty()) return;
  nextLook_ = now + kInterval;
  int index = e.scenes().loaded().back()->buildIndex;
  if (index != index_) {
    watch(e, index);  // a new scene: its files as they are now
    return;
  }
  if (!changed(e)) return;
  rt::Log::info("scene '" + e.scenes().loaded().back()->name + "' changed on disk; rebuilding it");
  e.scenes().loadSceneNow(index);
}

void SceneWatch::watch(rt::Engine& engine, int buildIndex) {
  index_ = -1;
  sceneFile_.clear();
  seen_.clear();
  auto* loader = dynamic_cast<rt::SceneLoader*>(engine.scenes().source());
  if (!loader) return;
  std::string rel = loader->file(buildIndex);
  if (rel.empty()) return;
  std::string error;
  sceneFile_ = engine.assets().resolve(rel, error);
  if (sceneFile_.empty()) return;
  index_ = buildIndex;
  seen_ = collect(engine);
}

bool SceneWatch::changed(rt::Engine& engine) {
  if (index_ < 0) return false;
  std::vector<Stamp> now = collect(engine);
  if (now == seen_) return false;
  seen_ = std::move(now);
  return true;
}

std::vector<std::filesystem::path> SceneWatch::files() const {
  std::vector<std::filesystem::path> out;
  for (const auto& s : seen_) out.push_back(s.file);
  return out;
}

SceneWatch::Stamp SceneWatch::stamp(const std::filesystem::path& file) {
  Stamp s;
  s.file = file;
  std::error_code ec;
  auto time = std::filesystem::last_write_time(file, ec);
  if (ec) return s;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return s;
  s.exists = true;
  s.time = time;
  s.size = size;
  return s;
}

std::vector<SceneWatch::Stamp> SceneWatch::collect(rt::Engine& engine) const {
  std::vector<Stamp> out{stamp(sceneFile_)};
  // A scene file that does not parse names no template files; the loader will refuse it with its place.
  std::ifstream in(sceneFile_, std::ios::binary);
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return out;
  auto tf = doc.find("templateFiles");
  if (tf == doc.end() || !tf->is_array()) return out;
  for (const auto& p : *tf) {
    if (!p.is_string()) continue;
    std::string error;
    std::filesystem::path file = engine.assets().resolve(p.get<std::string>(), error);
    if (!file.empty()) out.push_back(stamp(file));
  }
  return out;
}

}  // namespace app
