#pragma once
// Files replaced whole. A write goes to a temporary file in the target's
// folder, is synced, renamed into place and the folder synced, so a crash, a
// kill -9 or a power cut at any moment leaves the old contents or the new,
// never a mix. A file that cannot be read back is moved aside under a new
// name, never deleted or overwritten, so that it can still be looked at.
//
// Only regular files are read, replaced or moved: a device node, a FIFO or a
// folder in the file's place is refused and left as it is.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace rt {

/// How reading a whole file ended.
enum class FileRead { Ok, Missing, Unreadable };

/// Reads a regular file of at most maxBytes into out; Unreadable with why set ("is not a regular file", "is too
/// large", "cannot be read: ...") otherwise. Never blocks on a FIFO.
FileRead readWholeFile(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& why);

/// Replaces file with bytes atomically (its folder is made when missing); false with error set (the step and
/// the system's reason) when it cannot. The file is then as it was, unless only the folder's sync after the
/// rename failed: replaced (when given) is set once the new contents are in place.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error,
                         bool* replaced = nullptr);

/// True when name (a file name, no folder) is one writeFileAtomically gives its temporary files for file.
bool isTemporaryOf(const std::filesystem::path& file, std::string_view name);

/// Moves a regular file aside to FILE.corrupt-<UTC time>[-n] without replacing anything; returns the new path,
/// or empty with error set.
std::filesystem::path moveFileAside(const std::filesystem::path& file, std::string& error);

/// Removes temporary files that writeFileAtomically left for file when a run was killed mid-write, if they are
/// older than minAgeSeconds (a younger one may be another instance's write in progress).
void removeStaleTemporaries(const std::filesystem::path& file, double minAgeSeconds = 60);

}  // namespace rt
