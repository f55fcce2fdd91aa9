#include "app/FileClash.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <tuple>

namespace app {

namespace {
// What the system takes a path to be: a file's device and inode, or, for a file not there yet, its folder's and
// its name.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // set only for a file not there yet
  bool operator<(const Identity& o) const { return std::tie(device, inode, name) < std::tie(o.device, o.inode, o.name); }
};

std::optional<Identity> identify(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) return Identity{st.st_dev, st.st_ino, ""};
  std::filesystem::path parent = file.parent_path();
  if (parent.empty()) parent = ".";
  if (::stat(parent.c_str(), &st) == 0) return Identity{st.st_dev, st.st_ino, file.filename().string()};
  return std::nullopt;  // not there, nor its folder: it cannot be written, and nothing else is it
}
}  // namespace

std::string fileClash(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                      const std::filesystem::path& inputFolder) {
  std::map<Identity, const NamedFile*> inputIds;
  for (const NamedFile& in : inputs)
    if (auto id = identify(in.file)) inputIds.emplace(*id, &in);
  std::vector<std::pair<Identity, const NamedFile*>> seen;
  auto clash = [](const NamedFile& a, const NamedFile& b) {
    return a.what + " and " + b.what + " name the same file '" + a.file.string() + "'";
  };
  for (const NamedFile& out : outputs) {
    auto id = identify(out.file);
    if (!id) continue;
    if (auto it = inputIds.find(*id); it != inputIds.end()) return clash(out, *it->second);
    for (const auto& [other, named] : seen)
      if (!(other < *id) && !(*id < other) && (out.kind.empty() || out.kind != named->kind)) return clash(*named, out);
    seen.emplace_back(*id, &out);
  }
  if (inputFolder.empty() || seen.empty()) return {};
  // The assets: every file the scenes could read, links inside the folder included.
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(inputFolder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    auto id = identify(it->path());
    if (!id) continue;
    for (const auto& [other, named] : seen)
      if (!(other < *id) && !(*id < other))
        return named->what + " names the file '" + named->file.string() + "' of the assets folder ('" +
               it->path().string() + "')";
  }
  return {};
}

}  // namespace app
