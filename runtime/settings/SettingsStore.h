#pragma once
// Small integer settings that survive restarts. The file is a JSON object of
// string keys to integers; it is only ever replaced whole (write a temporary
// file, fsync, rename), so a crash at any moment leaves either the old or the
// new contents on disk, never a mix. A file that cannot be read back is kept
// under a new name, so it can still be looked at, rather than overwritten.
// A settings file that is a symbolic link stays one: the new contents replace
// the link's target, written next to it. Temporary files left by a killed
// write are removed when a store opens its file.
//
// When the file cannot be written, the values stay in memory; the failure is
// logged once, retried after a growing interval (1 s doubling up to 60 s), and
// the recovery is logged once when a write succeeds again.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace rt {

/// Integer settings kept in memory and, optionally, in a JSON file.
class SettingsStore {
 public:
  /// A store kept only in memory (no file).
  SettingsStore();
  /// A store kept in the given file; loads it now. An unreadable or corrupt file gives one warning line, is moved aside under a new name (never overwritten or deleted), and the store starts empty.
  explicit SettingsStore(std::filesystem::path file);

  /// The integer under key, or def when absent.
  int getInt(std::string_view key, int def = 0) const;
  /// Sets key to value; marks the store changed if the value differs.
  void setInt(std::string_view key, int value);
  /// True when a key exists.
  bool hasKey(std::string_view key) const;
  /// True when values changed since the last flush.
  bool dirty() const { return dirty_; }

  /// Writes the file now if dirty: atomically (temporary file in the target's folder, fsync, rename, fsync of the folder). Returns false when writing fails (the store stays dirty so a later flush retries); the first failure of a run of failures logs an error line, a success after failures an info line. A memory-only store just clears the flag.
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

  /// Default file: $XDG_CONFIG_HOME/<app>/settings.json, else $HOME/.config/<app>/settings.json (folders are created on first flush).
  static std::filesystem::path defaultPath(std::string_view app);

 private:
  void load();
  void moveAside(const std::string& reason);
  void removeStaleTemporaries() const;
  bool write(std::string& failure);

  std::filesystem::path path_;
  std::map<std::string, int, std::less<>> values_;
  bool dirty_ = false;
  std::function<double()> clock_;
  double retryDelay_ = 0;  // 0: the last write worked (or none failed yet)
  double retryAt_ = 0;
  int failures_ = 0;       // failed writes since the last one that worked
  std::function<void(std::string_view, int)> observer_;
};

}  // namespace rt
