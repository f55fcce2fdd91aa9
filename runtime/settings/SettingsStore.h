#pragma once
// Small integer settings that survive restarts. The file is a JSON object of
// string keys to integers; it is only ever replaced whole (write a temporary
// file, fsync, rename), so a crash at any moment leaves either the old or the
// new contents on disk, never a mix. A file that cannot be read back is kept
// under a new name, so it can still be looked at, rather than overwritten; a
// value that is not an int is dropped alone, with one warning. A settings
// file that is a symbolic link stays one: the new contents replace the link's
// target, written next to it.
//
// Only regular files are ever read, moved or replaced: a path that leads (through
// its links) to a FIFO, a device or a folder is refused with one error, left as
// it is, and the values stay in memory as for an unwritable folder.
//
// Several stores (several running instances) may share one file. Every write
// holds an advisory lock on a lock file beside the target ("." name ".lock",
// which the kernel releases when its holder dies, even by kill -9), re-reads the
// file under it and applies only the keys this store changed since it last read
// or wrote them, so one instance's write keeps another's changes. Instances already
// waiting for the lock get it before one that comes later, so a writer flushing
// back to back cannot keep it from another for longer than a flush. A store takes
// the same lock when it opens its file, to remove the temporary files of killed
// writes: while it holds the lock no live writer owns one. A running store keeps
// its own view of the keys it did not change; it sees the others' at its next start.
//
// When the file cannot be written, the values stay in memory; the failure is
// logged once, retried after a growing interval (1 s doubling up to 60 s), and
// the recovery is logged once when a write succeeds again.
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>

namespace rt {

/// Integer settings kept in memory and, optionally, in a JSON file.
class SettingsStore {
 public:
  /// A store kept only in memory (no file).
  SettingsStore();
  /// A store kept in the given file; loads it now. An unreadable or corrupt file gives one warning line, is moved aside under a new name (never overwritten or deleted), and the store starts empty; values that are not ints are dropped with one warning; a path that is not a regular file gives one error and is never written.
  explicit SettingsStore(std::filesystem::path file);

  /// The integer under key, or def when absent.
  int getInt(std::string_view key, int def = 0) const;
  /// Sets key to value; marks the store changed if the value differs.
  void setInt(std::string_view key, int value);
  /// True when a key exists.
  bool hasKey(std::string_view key) const;
  /// True when values changed since the last flush.
  bool dirty() const { return dirty_; }

  /// Writes the file now if dirty: under the lock, merged into the file's current contents, atomically (temporary file in the target's folder, fsync, rename, fsync of the folder). Returns false when writing fails (the store stays dirty so a later flush retries); the first failure of a run of failures logs an error line, a success after failures an info line. A memory-only store just clears the flag.
  bool flush();
  /// Flushes if dirty, unless a failed write is still waiting out its retry interval (for calling every frame); false while unwritten.
  bool flushWhenDue();
  /// Seconds a failed write waits before flushWhenDue retries it (0 while writing works).
  double retryDelay() const { return retryDelay_; }
  /// Replaces the clock (seconds) that times retries; the default is the monotonic clock.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

  /// Shortest wait after a failed write.
  static constexpr double kFirstRetryDelay = 1;
  /// Longest wait after failed writes.
  static constexpr double kMaxRetryDelay = 60;

  /// The file (empty for a memory-only store).
  const std::filesystem::path& path() const { return path_; }

  /// Sets a function told of every write of a value (none: no observer).
  void setObserver(std::function<void(std::string_view key, int value)> observer) { observer_ = std::move(observer); }

  /// How long a write or the opening clean-up waits for another instance's lock before giving up (seconds).
  static constexpr double kLockWait = 2;

  /// Default file: $XDG_CONFIG_HOME/<app>/settings.json, else $HOME/.config/<app>/settings.json (folders are created on first flush).
  static std::filesystem::path defaultPath(std::string_view app);

 private:
  using Values = std::map<std::string, int, std::less<>>;

  void load();
  void moveAside(const std::string& reason);
  void removeStaleTemporaries() const;
  bool write(std::string& failure);
  /// The int values of a parsed settings object; a dropped value is warned about once per key and run.
  Values intValues(const nlohmann::json& doc);

  std::filesystem::path path_;
  Values values_;
  // Keys this store changed since its last write: the only ones a write applies to the file's current contents.
  std::set<std::string, std::less<>> pending_;
  std::set<std::string, std::less<>> droppedReported_;
  bool dirty_ = false;
  bool outageReported_ = false;  // the current run of failures has had its one error line
  std::function<double()> clock_;
  double retryDelay_ = 0;  // 0: the last write worked (or none failed yet)
  double retryAt_ = 0;
  int failures_ = 0;       // failed writes since the last one that worked
  std::function<void(std::string_view, int)> observer_;
};

}  // namespace rt
