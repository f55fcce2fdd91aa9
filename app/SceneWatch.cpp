#include "app/SceneWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "runtime/Engine.h"
#include "runtime/assets/Assets.h"
#include "runtime/base/Log.h"
#include "runtime/scene/SceneLoader.h"

namespace app {

namespace {
constexpr double kInterval = 0.25;  // seconds between looks at the watched files: an edit shows within a second
constexpr double kTimeSlack = 1e-6;

// A regular file's bytes, read without blocking on what is not one; false when it is not regular, is larger
// than limit or cannot be read.
bool readRegular(const std::filesystem::path& file, uint64_t limit, std::string& out) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
  out.clear();
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    ok = out.size() <= limit;  // a file that grows while it is read
  }
  ::close(fd);
  return ok;
}

// A path the scene names, checked as the loader checks it (inside the assets folder, links followed), kept as
// named so that later looks follow its links as they are then; empty when the loader would refuse it.
std::filesystem::path watchedPath(rt::Engine& engine, const std::string& rel) {
  std::string error;
  if (engine.assets().resolve(rel, error).empty()) return {};
  return (engine.assets().root() / rel).lexically_normal();
}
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
  sceneSeen_ = {};
  templates_.clear();
  seen_.clear();
  auto* loader = dynamic_cast<rt::SceneLoader*>(engine.scenes().source());
  if (!loader) return;
  std::string rel = loader->file(buildIndex);
  if (rel.empty()) return;
  sceneFile_ = watchedPath(engine, rel);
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
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return s;
  s.exists = true;
  s.regular = S_ISREG(st.st_mode);
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  s.seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  s.nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return s;
}

std::vector<std::filesystem::path> SceneWatch::templateFiles(rt::Engine& engine, const Stamp& scene) const {
  std::vector<std::filesystem::path> out;
  // A scene file that is not a regular file within the limit, or does not parse, names no template files; the
  // loader will refuse it with its place.
  std::string text;
  if (!scene.regular || !readRegular(scene.file, rt::SceneLoader::kMaxFileBytes, text)) return out;
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return out;
  auto tf = doc.find("templateFiles");
  if (tf == doc.end() || !tf->is_array()) return out;
  for (const auto& p : *tf) {
    if (!p.is_string()) continue;
    std::filesystem::path file = watchedPath(engine, p.get<std::string>());
    if (!file.empty()) out.push_back(file);
  }
  return out;
}

std::vector<SceneWatch::Stamp> SceneWatch::collect(rt::Engine& engine) {
  Stamp scene = stamp(sceneFile_);
  if (!(scene == sceneSeen_)) {
    templates_ = templateFiles(engine, scene);
    sceneSeen_ = scene;
  }
  std::vector<Stamp> out{scene};
  for (const auto& file : templates_) out.push_back(stamp(file));
  return out;
}

}  // namespace app
