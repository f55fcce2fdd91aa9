#pragma once
// Small integer settings that survive restarts. The file is a JSON object of
// string keys to integers; it is only ever replaced whole (write a temporary
// file, fsync, rename), so a crash at any moment leaves either the old or the
// new contents on disk, never a mix. A file that cannot be read back is kept
// under a new name, so it can still be looked at, rather than overwritten.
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

  /// Writes the file if dirty: atomically (temporary file in the same folder, fsync, rename, fsync of the folder). Returns false and logs an error line when writing fails (the store stays dirty so a later flush retries). A memory-only store just clears the flag.
  bool flush();

  /// The file (empty for a memory-only store).
  const std::filesystem::path& path() const { return path_; }

  /// Sets a function told of every write of a value (none: no observer).
  void setObserver(std::function<void(std::string_view key, int value)> observer) { observer_ = std::move(observer); }

  /// Default file: $XDG_CONFIG_HOME/<app>/settings.json, else $HOME/.config/<app>/settings.json (folders are created on first flush).
  static std::filesystem::path defaultPath(std::string_view app);

 private:
  void load();
  void moveAside(const std::string& reason);

  std::filesystem::path path_;
  std::map<std::string, int, std::less<>> values_;
  bool dirty_ = false;
  std::function<void(std::string_view, int)> observer_;
};

}  // namespace rt
