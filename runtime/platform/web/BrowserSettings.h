#pragma once
// Settings kept in the browser's storage across reloads. The settings store
// works on a file; in the page that file lives in memory, and the browser's
// local storage holds its text under one item. Replacing that one item is a
// single step, so storage holds either the old or the new settings, never a
// mix. A file the store found corrupt and moved aside is kept, likewise, as
// an item of its own ("<item>.corrupt-<time>"), never overwritten.
#include <filesystem>
#include <string>

namespace rt::platform {

/// Mirrors one settings file in the browser's local storage.
class BrowserSettings {
 public:
  /// A mirror of file under the storage item named item.
  BrowserSettings(std::filesystem::path file, std::string item);
  ~BrowserSettings();
  BrowserSettings(const BrowserSettings&) = delete;
  BrowserSettings& operator=(const BrowserSettings&) = delete;
  /// Writes the stored text into the file (before the settings store reads it); nothing when storage has none.
  void restore();
  /// After the store has read the file: files it moved aside go into storage items of their own, and the item
  /// goes when the file went.
  void keepAside();
  /// Stores the file's text when it differs from what was stored last; false (and one error line, the first time)
  /// when the browser refuses to store it. Cheap when the file is unchanged: it is not read again.
  bool persist();

  /// The storage item's text, or false when there is none (or no storage).
  static bool read(const std::string& item, std::string& out);
  /// Replaces the storage item's text; false when the browser refuses.
  static bool write(const std::string& item, const std::string& text);
  /// Removes the storage item.
  static void remove(const std::string& item);

 private:
  std::filesystem::path file_;
  std::string item_;
  std::string stored_;
  bool haveStored_ = false;
  bool complained_ = false;
  bool failed_ = false;                    // the last write was refused
  double stamp_[4] = {-1, 0, 0, 0};        // the file as last read (sb_file_changed)
  int fsChanges_ = 0;                      // changes of the file system so far, counted by the page at this address
  int fsChangesSeen_ = -1;                 // fsChanges_ at the last look
};

}  // namespace rt::platform
