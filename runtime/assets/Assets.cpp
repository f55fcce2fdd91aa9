#include "runtime/assets/Assets.h"

#include "runtime/audio/AudioClip.h"
#include "runtime/sprite/Sprite.h"

namespace rt {

Assets::Assets(std::filesystem::path root)
    : root_(std::move(root)), clips_(std::make_shared<ClipTable>(ClipTable{{}, {}, AudioClip::kMaxSamplesInUse})) {}

std::string fileProblem(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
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
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return "is absolute";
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
  // The folder's own links are followed once: a start resolves every picture, clip and template file.
  if (canonicalRoot_.empty() && !ec) canonicalRoot_ = fs::weakly_canonical(root_, ec);
  const fs::path& base = canonicalRoot_;
  // Every symbolic link on the way, the folders' included, must leave the file inside.
  auto rel = file.lexically_relative(base);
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
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  auto file = resolve(path, error);
  if (file.empty()) return nullptr;
  auto s = std::make_shared<Sprite>(Sprite{key, file.string()});
  sprites_[key] = s;
  return s;
}

ClipRef Assets::clip(std::string_view path, std::string& error) {
  std::string key(path);
  // A clip that failed (no sound, or over the budget then) and that nothing holds any more is tried afresh.
  if (auto it = clips_->clips.find(key); it != clips_->clips.end()) {
    const ClipRef& held = it->second;
    if (held->pending() || held->error().empty() || held.use_count() > 1) return held;
  }
  auto file = resolve(path, error);
  if (file.empty()) return nullptr;
  // Decoded at its first use: a scene names every clip of every button, and plays few of them soon.
  ClipRef c = !clips_->loader ? std::make_shared<AudioClip>(key)
                              : std::make_shared<AudioClip>(key, [table = std::weak_ptr<ClipTable>(clips_),
                                                                  loader = clips_->loader, key, file](std::string& err) {
                                  if (auto t = table.lock()) return t->decodeWithin(key, file, loader, err);
                                  return loader(key, file, err);
                                });
  clips_->clips[key] = c;
  return c;
}

int64_t Assets::ClipTable::decodedSamples() const {
  int64_t total = 0;
  for (const auto& [key, clip] : clips)
    if (!clip->pending()) total += static_cast<int64_t>(clip->samples().size());
  return total;
}

ClipRef Assets::ClipTable::decodeWithin(const std::string& key, const std::filesystem::path& file,
                                        const ClipLoader& load, std::string& error) {
  ClipRef decoded = load(key, file, error);
  if (!decoded) return nullptr;
  const auto size = static_cast<int64_t>(decoded->samples().size());
  if (decodedSamples() + size > budget) {
    // What only this table holds belongs to no scene and no voice any more; the clip being decoded (still in the
    // table, its decoding under way) is never one of them, as its user holds it.
    std::erase_if(clips, [&](const auto& entry) {
      return entry.first != key && entry.second.use_count() == 1 && !entry.second->pending();
    });
  }
  if (const int64_t total = decodedSamples() + size; total > budget) {
    error = "sound clip '" + key + "' is over the decoded-sound budget: its " + std::to_string(size) +
            " samples would take the clips in use to " + std::to_string(total) + " samples, and they share at most " +
            std::to_string(budget);
    return nullptr;
  }
  return decoded;
}

}  // namespace rt
