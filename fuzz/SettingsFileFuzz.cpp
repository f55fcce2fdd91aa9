// Fuzz target: the settings file reader and writer. The input is the file's
// contents. The store must open it without a fault; when the input is a JSON
// object, every int value of it must survive setting a few more values,
// flushing and reopening (values of other types are dropped, with one warning).
// Anything else must be moved aside, never lost.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzTarget.h"
#include "runtime/base/Log.h"
#include "runtime/settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const fs::path dir = [] {
    // Every input is flushed with fsync; a memory-backed folder keeps that cheap where there is one.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "settings-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(folder(), ignored);
    });
    return fs::path(tmpl);
  }();
  return dir;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "settings fuzz: %s\n", what);
    std::abort();
  }
}

/// The input's int values when it is an object (what the store keeps), else nothing; dropped counts the others.
bool expectedValues(const std::string& text, std::map<std::string, int>& out, int& dropped) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() ? value.get<unsigned long long>() > INT_MAX
                                    : (value.get<long long>() < INT_MIN || value.get<long long>() > INT_MAX))) {
      ++dropped;
      continue;
    }
    out[key] = value.get<int>();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = folder();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  const fs::path file = dir / "settings.json";
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

  std::map<std::string, int> expected;
  int dropped = 0;
  const bool valid = expectedValues(text, expected, dropped);
  if (!valid) expected.clear();  // the store starts empty
  rt::LogCapture quiet;
  {
    rt::SettingsStore store(file);
    check(quiet.count(rt::LogLevel::Warning) == (!valid || dropped > 0 ? 1 : 0), "not one warning for a bad file or values");
    quiet.clear();
    for (const auto& [key, value] : expected) check(store.getInt(key, value ^ 1) == value, "a value was misread");
    check(store.hasKey("fuzz") == (expected.count("fuzz") > 0), "a key appeared from nowhere");
    // A key from the input's own bytes: any bytes, UTF-8 or not, must not break the file.
    const std::string key = text.substr(0, std::min<size_t>(size, 8));
    store.setInt(key, static_cast<int>(size));
    expected.erase(key);
    store.setInt("fuzz", -1);
    expected["fuzz"] = -1;
    check(store.flush(), "a flush into a writable folder failed");
  }
  if (!valid) {
    // The unreadable file is kept, byte for byte, under another name.
    bool kept = false;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (e.path() == file || !e.is_regular_file() || e.path().extension() == ".lock") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      kept = kept || bytes == text;
    }
    check(kept, "a file that could not be read was not kept aside");
    expected = {{"fuzz", -1}};
  }
  rt::SettingsStore reopened(file);
  check(quiet.count(rt::LogLevel::Warning) == 0, "the written file did not read back cleanly");
  for (const auto& [key, value] : expected) check(reopened.getInt(key, value ^ 1) == value, "a value was lost by a write");
  return 0;
}
