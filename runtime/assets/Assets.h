#pragma once
// The asset cache. Asset paths in scene data are relative to the assets folder;
// a path that is absolute, climbs out with "..", or names no file is refused.
// One containment rule holds for every path under the folder (the scene list,
// scene, template, sprite and clip files alike): with every symbolic link on
// the way followed, the file must still lie inside the assets folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/core/FieldValues.h"

namespace rt {

/// Loads and caches sprites and clips by asset path. The clips it hands out share a budget of decoded samples: a
/// clip whose decoding would take them over it drops first the decoded clips that only the cache still holds (no
/// scene, template or voice), then, if still over, is refused with one error (it plays no sound).
class Assets {
 public:

  /// Decodes a clip file; returns null and sets error on failure.
  using ClipLoader = std::function<ClipRef(const std::string& path, const std::filesystem::path& file, std::string& error)>;

  /// An asset cache rooted at a folder (empty: every asset is refused).
  explicit Assets(std::filesystem::path root);
  /// The assets folder.
  const std::filesystem::path& root() const { return root_; }
  /// The file of a checked asset path, or empty with error set.
  std::filesystem::path resolve(std::string_view path, std::string& error) const;
  /// The file of a checked path relative to a folder under the assets folder (as the scene list names scenes), or empty with error set.
  std::filesystem::path resolveIn(std::string_view folder, std::string_view path, std::string& error) const;
  /// The sprite at an asset path, or null with error set.
  SpriteRef sprite(std::string_view path, std::string& error);
  /// The clip at an asset path, or null with error set when the path names no file; the clip is decoded
  /// at its first use (AudioClip.h), so a file that is no sound shows then.
  ClipRef clip(std::string_view path, std::string& error);
  /// Sets the clip decoder (the audio module installs one).
  void setClipLoader(ClipLoader loader) { clips_->loader = std::move(loader); }
  /// Sets the decoded-sample budget of the cache's clips (AudioClip::kMaxSamplesInUse unless set).
  void setClipBudget(int64_t samples) { clips_->budget = samples; }
  /// The decoded samples the cache's clips hold now.
  int64_t decodedSamples() const { return clips_->decodedSamples(); }

 private:
  // The clip table; a clip still waiting for its first use reaches it weakly, as the clip may outlive the cache.
  struct ClipTable {
    std::unordered_map<std::string, ClipRef> clips;
    ClipLoader loader;
    int64_t budget;
    int64_t decodedSamples() const;
    // Decodes the clip at key through load within the budget, or null with error set.
    ClipRef decodeWithin(const std::string& key, const std::filesystem::path& file, const ClipLoader& load,
                         std::string& error);
  };

  std::filesystem::path root_;
  mutable std::filesystem::path canonicalRoot_;  // root_ with its links followed, once known
  std::unordered_map<std::string, SpriteRef> sprites_;
  std::shared_ptr<ClipTable> clips_;
};

/// A path as a message shows it: a NUL character, which would end the line, written as \u0000.
std::string shownPath(std::string_view path);

/// Why a relative path would not stay inside its base folder, by its spelling alone ("is empty", "is absolute",
/// "leaves its folder"), or empty when it stays inside: the rule asset paths keep before links are followed, and
/// the one the page holds what its address names to.
std::string relativePathProblem(std::string_view path);

/// Why a path names no regular file ("does not exist", "is a folder, not a file", ...), or empty when it names one.
std::string fileProblem(const std::filesystem::path& file);

}  // namespace rt
