#pragma once
// A decoded sound clip.
#include <string>
#include <vector>

namespace rt {

/// A sound clip decoded into interleaved float samples.
class AudioClip {
 public:
  /// An empty clip named by its asset path.
  explicit AudioClip(std::string path) : path_(std::move(path)) {}
  /// The asset path, relative to the assets folder.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace rt
