/*
 * Turns asset paths written in scenes into files under the assets folder, and into shared sprites
 * and clips. A path is checked first as text, then on disk with its links followed, and last for
 * being a regular file. Sprites and clips are cached under the path text, so a repeated request
 * gets the same object without another look at the disk.
 */
#include "runtime/scene/Assets.h"

#include "runtime/audio/AudioClip.h"
#include "runtime/draw/Sprite.h"

namespace rt {

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

std::string fileProblem(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // status() follows links, so a link to a regular file passes; the error_code overload reports
  // failure in the returned type instead of throwing.
  fs::file_status st = fs::status(file, ec);
  switch (st.type()) {
    case fs::file_type::regular: return {};
    case fs::file_type::not_found:
    case fs::file_type::none: return "does not exist";
    case fs::file_type::directory: return "is a folder, not a file";
    default: return "is not a regular file";
  }
}

std::string shownPath(std::string_view path) {
  std::string out;
  for (char c : path) out += c == '\0' ? std::string("\\u0000") : std::string(1, c);
  return out;
}

std::string relativePathProblem(std::string_view path) {
  std::filesystem::path p(path);
  if (path.empty()) return "is empty";
  // The root checks go beyond is_absolute(): on Windows "C:x" and "\x" are not absolute, yet would
  // replace part of the folder they are joined to.
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return "is absolute";
  // Whole components are compared, so "a..b" passes, while "a/../b" is refused even though it ends
  // inside.
  for (const auto& part : p)
    if (part == "..") return "leaves its folder";
  return {};
}

namespace {
/// Empty when a relative path stays lexically inside its base, else why not.
std::string lexicalProblem(std::string_view path) {
  // The system would read the path only up to its NUL: another file than the one named.
  if (path.find('\0') != std::string_view::npos) return "asset path '" + shownPath(path) + "' holds a NUL character";
  const std::string why = relativePathProblem(path);
  if (why.empty()) return {};
  if (path.empty()) return "empty asset path";
  if (why == "is absolute")
    return "asset path '" + std::string(path) + "' is absolute; asset paths are relative to the assets folder";
  return "asset path '" + std::string(path) + "' leaves the assets folder";
}
}  // namespace

std::filesystem::path Assets::resolve(std::string_view path, std::string& error) const {
  return resolveIn("", path, error);
}

std::filesystem::path Assets::resolveIn(std::string_view folder, std::string_view path, std::string& error) const {
  namespace fs = std::filesystem;
  if (std::string why = lexicalProblem(path); !why.empty()) {
    error = why;
    return {};
  }
  if (root_.empty()) {
    error = "no assets folder is set";
    return {};
  }
  std::error_code ec;
  fs::path file = fs::weakly_canonical(root_ / fs::path(folder) / fs::path(path), ec);
  fs::path base = fs::weakly_canonical(root_, ec);
  // Every symbolic link on the way, the folders' included, must leave the file inside.
  auto rel = file.lexically_relative(base);
  // A file at "base/x/y" gives "x/y" and one beside the base gives "../other". The path "." gives
  // "." and gets through here, to be refused below as a folder.
  if (ec || rel.empty() || *rel.begin() == "..") {
    error = "asset path '" + std::string(path) + "' leaves the assets folder";
    return {};
  }
  if (std::string why = fileProblem(file); !why.empty()) {
    error = "asset '" + std::string(path) + "' " + why;
    return {};
  }
  return file;
}

SpriteRef Assets::sprite(std::string_view path, std::string& error) {
  std::string key(path);
  // The key is the text as written, so "a.png" and "./a.png" are two sprites. Failures are not
  // stored, and the next request tries again.
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  auto file = resolve(path, error);
  if (file.empty()) return nullptr;
  auto s = std::make_shared<Sprite>(Sprite{key, file.string()});
  sprites_[key] = s;
  return s;
}

// Only the path is checked now. The clip keeps its own copy of the loader, the key and the
// resolved file, so decoding later does not depend on this cache.
ClipRef Assets::clip(std::string_view path, std::string& error) {
  std::string key(path);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  auto file = resolve(path, error);
  if (file.empty()) return nullptr;
  // Decoded at its first use: a scene names every clip of every button, and plays few of them soon.
  ClipRef c = !clipLoader_ ? std::make_shared<AudioClip>(key)
                           : std::make_shared<AudioClip>(key, [loader = clipLoader_, key, file](std::string& err) {
                               return loader(key, file, err);
                             });
  clips_[key] = c;
  return c;
}

}  // namespace rt
