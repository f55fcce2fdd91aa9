#pragma once
// Watches the files a scene is built from (its scene file and the template
// files it names) for edits on disk, so the running app can rebuild the scene.
// A look reads no file whose size, time and identity are as last seen: it
// stats each one (through its links as they are now, so a link pointed at
// another file counts as an edit), and reads the scene file again (to learn its
// template files) only when it changed, is a regular file and is within the
// loader's size limit. Nothing it does can block on a FIFO or a device.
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
  /// True once for each edit: a watched file's identity, type, modification time or size differs from when it was
  /// last seen (a file that appears or vanishes counts). The template files are read again from a changed scene file.
  bool changed(rt::Engine& engine);
  /// The watched files, the scene file first, as the scene names them under the assets folder.
  std::vector<std::filesystem::path> files() const;
  /// The watched build index, -1 when none.
  int buildIndex() const { return index_; }

 private:
  struct Stamp {
    std::filesystem::path file;
    bool exists = false;
    bool regular = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;  // modification time
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static Stamp stamp(const std::filesystem::path& file);
  std::vector<std::filesystem::path> templateFiles(rt::Engine& engine, const Stamp& scene) const;
  std::vector<Stamp> collect(rt::Engine& engine);
  int index_ = -1;
  double nextLook_ = 0;
  std::filesystem::path sceneFile_;
  Stamp sceneSeen_;                                 // the scene file when its template files were last read
  std::vector<std::filesystem::path> templates_;    // what it named then
  std::vector<Stamp> seen_;
};

}  // namespace app
