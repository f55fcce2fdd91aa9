/*
 * Turns asset paths into shared sprites and clips, each cached under the path text as the caller
 * spelled it. A lookup tries the cache first, and only a miss goes through resolve(), which checks
 * the path and touches the disk. Failures return null with error set and are not cached, so a
 * later request tries again.
 */
#include "runtime/Assets.h"

#include "runtime/AudioClip.h"
#include "runtime/Sprite.h"

namespace rt {

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path Assets::resolve(std::string_view path, std::string& error) const {
  namespace fs = std::filesystem;
  fs::path p(path);
  if (path.empty()) {
    error = "empty asset path";
    return {};
  }
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
    error = "asset path '" + std::string(path) + "' is absolute; asset paths are relative to the assets folder";
    return {};
  }
  // Any ".." part is refused, even in "a/../b.png", which would stay inside.
  for (const auto& part : p)
    if (part == "..") {
      error = "asset path '" + std::string(path) + "' leaves the assets folder";
      return {};
    }
  if (root_.empty()) {
    error = "no assets folder is set";
    return {};
  }
  std::error_code ec;
  fs::path file = fs::weakly_canonical(root_ / p, ec);
  fs::path base = fs::weakly_canonical(root_, ec);
  // A symbolic link inside the folder must not lead out of it either.
  auto rel = file.lexically_relative(base);
  // With root /a, a link leading to /b/x gives the relative path "../b/x", so its first part
  // reveals the escape.
  if (ec || rel.empty() || *rel.begin() == "..") {
    error = "asset path '" + std::string(path) + "' leaves the assets folder";
    return {};
  }
  if (!fs::is_regular_file(file, ec)) {
    error = "asset '" + std::string(path) + "' does not exist";
    return {};
  }
  return file;
}

SpriteRef Assets::sprite(std::string_view path, std::string& error) {
  std::string key(path);
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  auto file = resolve(path, error);
  if (file.empty()) return nullptr;
  auto s = std::make_shared<Sprite>(Sprite{key, file.string()});
  sprites_[key] = s;
  return s;
}

ClipRef Assets::clip(std::string_view path, std::string& error) {
  std::string key(path);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  auto file = resolve(path, error);
  if (file.empty()) return nullptr;
  // Without a loader the clip carries only its path and no samples.
  ClipRef c = clipLoader_ ? clipLoader_(key, file, error) : std::make_shared<AudioClip>(key);
  if (c) clips_[key] = c;
  return c;
}

}  // namespace rt
