#pragma once
// Whether a run's outputs would overwrite what it reads, or each other. Files
// are compared as the system sees them: the same device and inode, through
// symbolic links; a file not there yet by its folder's identity and its name.
#include <filesystem>
#include <string>
#include <vector>

namespace app {

/// A file a run reads or writes, with what named it ("--trace", "the script's line 4 (screenshot)").
struct NamedFile {
  std::string what;
  std::filesystem::path file;
  std::string kind;  // outputs of one kind from the script may name one file: the later replaces the earlier
};

/// The first clash, as "A and B name the same file 'F'", or "" when every output is a file of its own that no input
/// is. Every regular file under inputFolder (the assets) counts as an input too.
std::string fileClash(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                      const std::filesystem::path& inputFolder);

}  // namespace app
