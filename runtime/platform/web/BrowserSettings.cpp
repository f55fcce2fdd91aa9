#include "runtime/platform/web/BrowserSettings.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "runtime/base/Log.h"

// Local storage may be missing or refuse writes (private browsing, quota); each call says so instead of throwing.
EM_JS(char*, sb_storage_get, (const char* item), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(item));
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  } catch (e) {
    return 0;
  }
});
EM_JS(int, sb_storage_set, (const char* item, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(item), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});
EM_JS(void, sb_storage_remove, (const char* item), {
  try {
    window.localStorage.removeItem(UTF8ToString(item));
  } catch (e) {
  }
});

// Whether the in-memory file may have changed since stamp was taken: its node, its time of change and its size, and
// when it was last read (a change in that same millisecond of the file system's clock is read once more). 1 when it
// may have (stamp is renewed), 0 when not, -1 when there is no such file.
EM_JS(int, sb_file_changed, (const char* path, double* stamp), {
  var node;
  try {
    node = FS.lookupPath(UTF8ToString(path)).node;
  } catch (e) {
    return -1;
  }
  var s = stamp >> 3, size = node.usedBytes | 0;
  if (HEAPF64[s] === node.id && HEAPF64[s + 1] === node.timestamp && HEAPF64[s + 2] === size &&
      node.timestamp < HEAPF64[s + 3]) {
    return 0;
  }
  HEAPF64[s] = node.id;
  HEAPF64[s + 1] = node.timestamp;
  HEAPF64[s + 2] = size;
  HEAPF64[s + 3] = Date.now();
  return 1;
});

// Counts every change of the in-memory file system into each word registered here (in the module's memory), so
// that a frame can tell that no file changed without a call out: each of the file system's operations that can
// change a file or its place is wrapped, once, to add one to every registered word first.
EM_JS(void, sb_fs_changes_watch, (int* counter), {
  if (!Module.soundboardFsCounters) {
    var counters = Module.soundboardFsCounters = [];
    ['write', 'truncate', 'rename', 'unlink', 'mknod', 'rmdir', 'symlink', 'utime', 'msync'].forEach(function (name) {
      var op = FS[name];
      if (typeof op !== 'function') return;
      FS[name] = function () {
        for (var i = 0; i < counters.length; ++i) HEAP32[counters[i] >> 2] += 1;
        return op.apply(this, arguments);
      };
    });
  }
  Module.soundboardFsCounters.push(counter);
});

EM_JS(void, sb_fs_changes_unwatch, (int* counter), {
  var counters = Module.soundboardFsCounters || [];
  var i = counters.indexOf(counter);
  if (i >= 0) counters.splice(i, 1);
});

namespace rt::platform {

namespace fs = std::filesystem;

namespace {
bool readFile(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

bool BrowserSettings::read(const std::string& item, std::string& out) {
  char* p = sb_storage_get(item.c_str());
  if (!p) return false;
  out = p;
  std::free(p);
  return true;
}

bool BrowserSettings::write(const std::string& item, const std::string& text) {
  return sb_storage_set(item.c_str(), text.c_str()) != 0;
}

void BrowserSettings::remove(const std::string& item) { sb_storage_remove(item.c_str()); }

BrowserSettings::BrowserSettings(fs::path file, std::string item) : file_(std::move(file)), item_(std::move(item)) {
  sb_fs_changes_watch(&fsChanges_);
}

BrowserSettings::~BrowserSettings() { sb_fs_changes_unwatch(&fsChanges_); }

void BrowserSettings::restore() {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  std::string text;
  if (!read(item_, text)) return;
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  out << text;
  stored_ = text;
  haveStored_ = true;
}

void BrowserSettings::keepAside() {
  std::error_code ec;
  const std::string name = file_.filename().string();
  for (const auto& entry : fs::directory_iterator(file_.parent_path(), ec)) {
    const std::string other = entry.path().filename().string();
    if (other == name || other.rfind(name, 0) != 0) continue;  // only the store's own set-aside copies
    std::string text;
    if (readFile(entry.path(), text) && write(item_ + other.substr(name.size()), text)) fs::remove(entry.path(), ec);
  }
  if (!fs::exists(file_, ec) && haveStored_) {
    remove(item_);
    haveStored_ = false;
    stored_.clear();
  }
}

bool BrowserSettings::persist() {
  // Called every frame: the file is looked up only when some file changed since the last call, and read only when
  // the file system says it did.
  if (fsChanges_ == fsChangesSeen_ && !failed_) return true;
  fsChangesSeen_ = fsChanges_;
  const int changed = sb_file_changed(file_.c_str(), stamp_);
  if (changed < 0) return true;  // nothing written yet
  if (changed == 0 && !failed_) return true;
  std::string text;
  if (!readFile(file_, text)) return true;
  if (haveStored_ && text == stored_) return true;
  if (!write(item_, text)) {
    if (!complained_) Log::error("settings cannot be kept in the browser's storage (it refuses to store them)");
    complained_ = true;
    failed_ = true;  // tried again at the next call
    return false;
  }
  failed_ = false;
  stored_ = std::move(text);
  haveStored_ = true;
  return true;
}

}  // namespace rt::platform
