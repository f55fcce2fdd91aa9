/*
 * Reads, replaces, moves aside and cleans up after whole files through POSIX calls. A write builds
 * its temporary file beside the target, because a rename is atomic only within one file system,
 * and a failure up to the rename removes that file again. A process killed in between leaves it
 * behind; writer and cleanup share one name pattern, so a later cleanup recognises the leftover
 * and deletes it once it is old enough. Nothing is kept between calls.
 */
#include "runtime/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

namespace rt {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // These zeros stand as the stamp if the time cannot be converted.
  char buf[32] = "00000000T000000";
  if (gmtime_r(&now, &tm)) std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  return buf;
}

// Renames without replacing an existing target (EEXIST instead); check-then-rename where the kernel or the
// C library has no RENAME_NOREPLACE.
int renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL also comes from a file system that does not support the flag. Any other error, EEXIST
  // included, is the final answer.
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  struct stat st;
  // lstat does not follow links, so even a dangling link counts as a taken name.
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

// The temporary name starts with a dot and never equals the file's own, so a leftover is never read as it.
std::string tempPrefix(const fs::path& file) { return "." + file.filename().string() + ".tmp-"; }
constexpr size_t kTempRandomChars = 6;  // mkostemp's XXXXXX

}  // namespace

FileRead readWholeFile(const fs::path& file, size_t maxBytes, std::string& out, std::string& why) {
  out.clear();
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
  // refuse it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
    why = "cannot be opened: " + errnoText(errno);
    return FileRead::Unreadable;
  }
  FileRead result = FileRead::Ok;
  struct stat st;
  // Examines the open descriptor, not the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    why = "cannot be examined: " + errnoText(errno);
    result = FileRead::Unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
    result = FileRead::Unreadable;
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    why = "is too large";
    result = FileRead::Unreadable;
  } else {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        why = "cannot be read: " + errnoText(errno);
        result = FileRead::Unreadable;
        break;
      }
      if (n == 0) break;
      out.append(buf, static_cast<size_t>(n));
      // On this path, as after a read error, out still holds what was read so far; only Ok means
      // it is complete.
      if (out.size() > maxBytes) {  // grew while being read
        why = "is too large";
        result = FileRead::Unreadable;
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

bool isTemporaryOf(const fs::path& file, std::string_view name) {
  const std::string prefix = tempPrefix(file);
  // For "a.wav" the prefix ".a.wav.tmp-" has 11 characters, so only names of exactly 17 match.
  return name.size() == prefix.size() + kTempRandomChars && name.substr(0, prefix.size()) == prefix;
}

bool writeFileAtomically(const fs::path& file, std::string_view bytes, std::string& error, bool* replaced) {
  if (replaced) *replaced = false;
  auto fail = [&](const std::string& step, int err) {
    error = step + ": " + errnoText(err);
    return false;
  };
  struct stat st;
  // A symbolic link is let through; the rename below then replaces the link itself, not the file
  // it points to.
  if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    error = file.string() + " is not a regular file; it is left as it is";
    return false;
  }
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("creating folder " + dir.string(), ec.value());
  std::string tmpl = (dir / (tempPrefix(file) + std::string(kTempRandomChars, 'X'))).string();
  std::vector<char> tmpName(tmpl.begin(), tmpl.end());
  tmpName.push_back('\0');
  int fd = ::mkostemp(tmpName.data(), O_CLOEXEC);
  if (fd < 0) return fail("creating a temporary file in " + dir.string(), errno);
  auto discard = [&](const std::string& step) {
    // Saved first, since close and unlink may overwrite errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmpName.data());
    return fail(step, err);
  };
  // write may take fewer bytes than asked, so the loop carries on from what was accepted.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return discard("writing");
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename does, or a power cut could leave the new name
  // on incomplete contents.
  if (::fsync(fd) != 0) return discard("syncing");
  const int closed = ::close(fd);
  // Keeps discard from closing the descriptor a second time, when its number may already belong to
  // another open file.
  fd = -1;
  if (closed != 0) return discard("closing");
  if (::rename(tmpName.data(), file.c_str()) != 0) return discard("renaming into place");
  if (replaced) *replaced = true;
  // Without syncing the folder the rename itself may be lost on power failure.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return fail("opening folder " + dir.string() + " to sync it", errno);
  const int synced = ::fsync(dirFd);
  const int syncErr = errno;
  ::close(dirFd);
  if (synced != 0) return fail("syncing folder " + dir.string(), syncErr);
  return true;
}

fs::path moveFileAside(const fs::path& file, std::string& error) {
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "it is not a regular file";
    return {};
  }
  const std::string base = file.string() + ".corrupt-" + utcStamp();
  // The bound only guards against a folder already full of moved-aside files.
  for (int n = 0; n < 10000; ++n) {
    // Tries base, then base-1 up to base-9999; only a taken name leads to another try.
    std::string target = n == 0 ? base : base + "-" + std::to_string(n);
    if (renameNoReplace(file.c_str(), target.c_str()) == 0) return target;
    if (errno != EEXIST) {
      error = errnoText(errno);
      return {};
    }
  }
  error = "no free name under " + base;
  return {};
}

void removeStaleTemporaries(const fs::path& file, double minAgeSeconds) {
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  const std::time_t now = std::time(nullptr);
  // A folder that cannot be opened sets ec, so the loop ends without removing anything.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!isTemporaryOf(file, it->path().filename().string())) continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (std::difftime(now, st.st_mtime) >= minAgeSeconds) ::unlink(it->path().c_str());
  }
}

}  // namespace rt
