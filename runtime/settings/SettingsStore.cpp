#include "runtime/settings/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/base/AtomicFile.h"
#include "runtime/base/Log.h"

namespace rt {

namespace fs = std::filesystem;

namespace {

// A settings file this large is not one we wrote; refusing it keeps a stray
// huge file from exhausting memory at start-up.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

enum class ReadResult { Ok, Missing, Unreadable, NotRegular };

// What a file that is not a regular one is, for messages.
std::string kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

std::string notRegular(mode_t mode) {
  std::string kind = kindOf(mode);
  return kind.rfind("not ", 0) == 0 ? "is " + kind : "is " + kind + ", not a regular file";
}

ReadResult readFile(const fs::path& file, std::string& out, std::string& why) {
  // Looked at before it is opened: opening a device can have effects of its own.
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      why = notRegular(st.st_mode);
      return ReadResult::NotRegular;
    }
  } else if (errno == ENOENT || errno == ENOTDIR) {
    return ReadResult::Missing;
  }
  // O_NONBLOCK so that a FIFO swapped in meanwhile cannot stall start-up.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
    why = "cannot be opened: " + errnoText(errno);
    return ReadResult::Unreadable;
  }
  ReadResult result = ReadResult::Ok;
  if (::fstat(fd, &st) != 0) {
    why = "cannot be examined: " + errnoText(errno);
    result = ReadResult::Unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    why = notRegular(st.st_mode);
    result = ReadResult::NotRegular;
  } else if (st.st_size > kMaxFileBytes) {
    why = "is too large";
    result = ReadResult::Unreadable;
  } else {
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        why = "cannot be read: " + errnoText(errno);
        result = ReadResult::Unreadable;
        break;
      }
      if (n == 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      if (out.size() > static_cast<std::size_t>(kMaxFileBytes)) {
        why = "is too large";
        result = ReadResult::Unreadable;
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

// The lock file beside the target. Its name never matches the temporary pattern, and it is never removed:
// removing it would let two instances lock two different files of one name.
fs::path lockPath(const fs::path& target) {
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  return dir / ("." + target.filename().string() + ".lock");
}

// Holds the exclusive advisory lock on a lock file while it lives. The locks are open-file-description locks
// (F_OFD_SETLK): they belong to the open file, so the kernel drops them when the holder closes it or dies, kill -9
// included, and a stale lock cannot outlive its owner; two stores of one process exclude each other as two
// processes do.
//
// The lock is byte 0 of the lock file. Byte 1 carries a shared mark from every instance that waits for it, and
// an instance that finds marks there lets their owners go first: it joins them only once none is left. Without
// that, a writer flushing back to back takes the lock again in the instant after its own release, every time,
// and a waiter that polls can miss every such instant until its wait runs out. With it, a waiter waits for the
// holders ahead of it, one flush each, however busy they are.
class FileLock {
 public:
  FileLock(const fs::path& file, double waitSeconds) {
    // O_NOFOLLOW: a link planted in the lock file's place must not make us create a file elsewhere.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) {
      why_ = "opening lock file " + file.string() + ": " + errnoText(errno);
      return;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      why_ = "lock file " + file.string() + " is not a regular file";
      return;
    }
    acquire(file, waitSeconds);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool locked() const { return locked_; }
  const std::string& why() const { return why_; }

 private:
  static constexpr off_t kLockByte = 0;
  static constexpr off_t kWaitingByte = 1;
  // The pause between tries doubles from the first to the longest: a lock held for one flush is mostly free
  // again within a millisecond, and a long wait costs a few wake-ups a second.
  static constexpr std::chrono::microseconds kFirstPause{50};
  static constexpr std::chrono::microseconds kLongestPause{2000};

  void acquire(const fs::path& file, double waitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    auto pause = kFirstPause;
    // Sleeps before the next try; false when the wait is over.
    auto wait = [&] {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, kLongestPause);
      return true;
    };
    auto fail = [&](const std::string& step) { why_ = step + " " + file.string() + ": " + errnoText(errno); };
    auto timedOut = [&] { why_ = "another instance holds lock file " + file.string(); };

    for (;;) {
      int waiting = othersWaiting();
      if (waiting < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // Without such locks (the browser's file system, an old kernel) every instance locks the whole file, and
        // waits as it can.
        for (;;) {
          if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
          }
          if (errno != EWOULDBLOCK && errno != EINTR) return fail("locking");
          if (!wait()) return timedOut();
        }
      }
      if (waiting < 0) return fail("looking at");
      if (waiting == 0) break;
      if (!wait()) return timedOut();
    }
    if (!setRange(F_RDLCK, kWaitingByte)) return fail("marking the wait on");
    for (;;) {
      if (setRange(F_WRLCK, kLockByte)) break;
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) return fail("locking");
      if (!wait()) return timedOut();
    }
    locked_ = true;
    // The holder no longer waits: the next holder to come back must not defer to it.
    setRange(F_UNLCK, kWaitingByte);
  }

  static struct flock range(short type, off_t byte) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return fl;
  }
  bool setRange(short type, off_t byte) {
    struct flock fl = range(type, byte);
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  // 1 when another open file holds a waiting mark, 0 when none does, -1 on an error (errno set).
  int othersWaiting() {
    struct flock fl = range(F_WRLCK, kWaitingByte);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return -1;
    return fl.l_type == F_UNLCK ? 0 : 1;
  }

  int fd_ = -1;
  bool locked_ = false;
  std::string why_;
};

// The file a write must replace: the path with every symbolic link in its last
// component followed, so that a link keeps pointing at the new contents.
fs::path writeTarget(const fs::path& file) {
  fs::path p = file;
  // The bound stops a link loop; the kernel gives up at 40 as well.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(PATH_MAX);
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return p;
    fs::path link(std::string(buf.data(), static_cast<std::size_t>(n)));
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  return p;
}

// Empty when the document is a settings object (whatever its values), else why it is not.
std::string validate(const nlohmann::json& doc) {
  if (doc.is_discarded()) return "is not valid JSON";
  if (!doc.is_object()) return "is not a JSON object";
  return {};
}

bool fitsInt(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
  if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    return v >= INT_MIN && v <= INT_MAX;
  }
  return false;
}

// Text from the file, cut short for a message.
std::string shortened(std::string text) {
  constexpr std::size_t kMax = 60;
  if (text.size() > kMax) text = text.substr(0, kMax) + "...";
  return text;
}

}  // namespace

namespace {
double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SettingsStore::SettingsStore() : clock_(monotonicSeconds) {}

SettingsStore::SettingsStore(fs::path file) : path_(std::move(file)), clock_(monotonicSeconds) {
  removeStaleTemporaries();
  load();
}

void SettingsStore::removeStaleTemporaries() const {
  const fs::path target = writeTarget(path_);
  struct stat st;
  // A path that is not a regular file is refused; nothing beside it is the store's to touch.
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return;
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  // Every write holds the lock from creating its temporary file to renaming it, so while this store holds
  // it, any temporary file present belongs to a writer that died. Without the lock, nothing is removed.
  FileLock lock(lockPath(target), kLockWait);
  if (!lock.locked()) return;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!isTemporaryOf(target, it->path().filename().string())) continue;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || it->is_symlink(typeEc)) continue;
    ::unlink(it->path().c_str());
  }
}

int SettingsStore::getInt(std::string_view key, int def) const {
  auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

void SettingsStore::setInt(std::string_view key, int value) {
  if (observer_) observer_(key, value);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
    dirty_ = true;
  } else if (it->second != value) {
    it->second = value;
    dirty_ = true;
  } else {
    return;
  }
  pending_.emplace(key);
}

bool SettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::load() {
  std::string text;
  std::string why;
  switch (readFile(path_, text, why)) {
    case ReadResult::Missing: return;
    case ReadResult::NotRegular: {
      const fs::path target = writeTarget(path_);
      Log::error("settings file " + path_.string() + (target == path_ ? "" : " (link target " + target.string() + ")") +
                 " " + why + "; it is left as it is, and the settings stay in memory");
      // This is the outage's one line: the refused writes that follow add none.
      outageReported_ = true;
      return;
    }
    case ReadResult::Unreadable: moveAside(why); return;
    case ReadResult::Ok: break;
  }
  auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  why = validate(doc);
  if (!why.empty()) {
    moveAside(why);
    return;
  }
  values_ = intValues(doc);
  // A dropped value leaves the file, so that the next start reads it cleanly.
  if (values_.size() != doc.size()) dirty_ = true;
}

SettingsStore::Values SettingsStore::intValues(const nlohmann::json& doc) {
  Values out;
  std::vector<std::string> dropped;
  for (const auto& [key, value] : doc.items()) {
    if (fitsInt(value)) {
      out[key] = value.get<int>();
    } else if (droppedReported_.insert(key).second) {
      dropped.push_back("\"" + shortened(key) + "\" (" +
                        shortened(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) + ")");
    }
  }
  if (!dropped.empty()) {
    std::string list;
    for (std::size_t i = 0; i < dropped.size() && i < 5; ++i) list += (i ? ", " : "") + dropped[i];
    if (dropped.size() > 5) list += " and " + std::to_string(dropped.size() - 5) + " more";
    Log::warning("settings file " + writeTarget(path_).string() + ": " +
                 (dropped.size() == 1 ? "the value under " + list + " is not an int; dropped it"
                                      : "the values under " + list + " are not ints; dropped them") +
                 " and kept the other settings");
  }
  return out;
}

void SettingsStore::moveAside(const std::string& reason) {
  // Behind a link, the bad file is the target; moving the link would lose it.
  const std::string from = writeTarget(path_).string();
  std::string error;
  const fs::path moved = moveFileAside(from, error);
  if (moved.empty()) {
    Log::warning("settings file " + from + " " + reason + "; could not move it aside (" + error +
                 "); starting with empty settings");
    return;
  }
  Log::warning("settings file " + from + " " + reason + "; moved it to " + moved.string() +
               " and starting with empty settings");
  // The file is gone from its place, so the next flush should put one back.
  dirty_ = true;
}

bool SettingsStore::flushWhenDue() {
  if (!dirty_) return true;
  if (retryDelay_ > 0 && clock_() < retryAt_) return false;
  return flush();
}

bool SettingsStore::flush() {
  if (!dirty_) return true;
  if (path_.empty()) {
    dirty_ = false;
    return true;
  }
  std::string failure;
  if (!write(failure)) {
    // One line per outage: a folder that stays unwritable must not flood the log.
    ++failures_;
    if (!outageReported_)
      Log::error("cannot write settings file " + path_.string() + ": " + failure +
                 "; the settings stay in memory and writing is retried");
    outageReported_ = true;
    retryDelay_ = retryDelay_ == 0 ? kFirstRetryDelay : std::min(retryDelay_ * 2, kMaxRetryDelay);
    retryAt_ = clock_() + retryDelay_;
    return false;
  }
  if (outageReported_)
    Log::info("settings file " + path_.string() + " written again" +
              (failures_ == 0 ? std::string() : " after " + std::to_string(failures_) +
                                                     (failures_ == 1 ? " failed attempt" : " failed attempts")));
  failures_ = 0;
  outageReported_ = false;
  retryDelay_ = 0;
  dirty_ = false;
  return true;
}

bool SettingsStore::write(std::string& failure) {
  const fs::path target = writeTarget(path_);
  const std::string file = target.string();
  auto refuse = [&](const std::string& why) {
    failure = (target == path_ ? "" : "(link target " + file + ") ") + why;
    return false;
  };
  auto fail = [&](const std::string& step, int err) { return refuse(step + ": " + errnoText(err)); };

  // Only a regular file (or none) is ever replaced: renaming over a device or a FIFO would replace the node.
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return refuse(notRegular(st.st_mode) + ", and is left as it is");

  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("creating folder " + dir.string(), ec.value());

  FileLock lock(lockPath(target), kLockWait);
  if (!lock.locked()) return refuse(lock.why());

  // Under the lock, what another instance wrote since this store read the file is kept: only the keys this
  // store changed replace what the file holds now.
  Values merged;
  std::string current, why;
  switch (readFile(target, current, why)) {
    case ReadResult::Missing: break;
    case ReadResult::NotRegular: return refuse(why + ", and is left as it is");
    case ReadResult::Unreadable: moveAside(why); break;
    case ReadResult::Ok: {
      auto doc = nlohmann::json::parse(current, nullptr, /*allow_exceptions=*/false);
      why = validate(doc);
      if (!why.empty())
        moveAside(why);
      else
        merged = intValues(doc);
      break;
    }
  }
  for (const auto& key : pending_)
    if (auto it = values_.find(key); it != values_.end()) merged[key] = it->second;

  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : merged) doc[key] = value;
  // Keys that are not valid UTF-8 cannot be written as JSON strings; replacing
  // the bad bytes keeps every other setting saveable.
  const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  std::string error;
  bool replaced = false;
  const bool written = writeFileAtomically(target, text, error, &replaced);
  // Once renamed into place the file holds this store's changes; a failed folder sync after that writes them
  // again, which is harmless.
  if (replaced) pending_.clear();
  return written || refuse(error);
}

fs::path SettingsStore::defaultPath(std::string_view app) {
  fs::path base;
  // Relative values are ignored, as the XDG base-directory rules require.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string homeDir = home ? home : "";
    if (homeDir.empty()) {
      struct passwd pw;
      struct passwd* found = nullptr;
      std::vector<char> buf(16384);
      if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        homeDir = found->pw_dir;
    }
    base = fs::path(homeDir) / ".config";
  }
  return base / fs::path(std::string(app)) / "settings.json";
}

}  // namespace rt
