#pragma once
// Watches the files a scene is built from (its scene file and the template
// files it names) for edits on disk, so the running app can rebuild the scene.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rt {
class Engine;
}

namespace app {

/// The scene file and template files of one scene, with what each looked like when last seen.
class SceneWatch {
 public:
  /// The running app's look at its files, at most four times a second from unscaled time now: a new current
  /// scene is watched as its files are; an edit rebuilds the current scene (a refused file logs its place and
  /// leaves the running scene as it is).
  void poll(rt::Engine& engine, double now);
  /// Watches the scene at a build index of the engine's scene list (nothing when the list has no such file).
  void watch(rt::Engine& engine, int buildIndex);
  /// True once for each edit: a watched file's modification time or size differs from when it was last
  /// seen (a file that appears or vanishes counts). The template files are read again from the scene file.
  bool changed(rt::Engine& engine);
  /// The watched files, the scene file first.
  std::vector<std::filesystem::path> files() const;
  /// The watched build index, -1 when none.
  int buildIndex() const { return index_; }

 private:
  struct Stamp {
    std::filesystem::path file;
    bool exists = false;
    std::filesystem::file_time_type time{};
    uintmax_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static Stamp stamp(const std::filesystem::path& file);
  std::vector<Stamp> collect(rt::Engine& engine) const;
  int index_ = -1;
  double nextLook_ = 0;
  std::filesystem::path sceneFile_;
  std::vector<Stamp> seen_;
};

}  // namespace app
