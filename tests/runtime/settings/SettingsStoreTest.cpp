#include "runtime/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"

namespace fs = std::filesystem;
using rt::LogCapture;
using rt::LogLevel;
using rt::SettingsStore;

namespace {

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The store's lock file beside its target (".NAME.lock") stays once made; the tests look at the other files.
bool isLockFile(const std::string& name) {
  return name.size() > 6 && name[0] == '.' && name.compare(name.size() - 5, 5, ".lock") == 0;
}

std::vector<std::string> entryNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (!isLockFile(e.path().filename().string())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool isRoot() { return ::geteuid() == 0; }

// A fresh, empty folder per test, removed afterwards even if a test made parts of it read-only.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "settings-store-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path file() const { return dir_ / "settings.json"; }

  fs::path dir_;
};

TEST_F(SettingsStoreTest, RoundTripsAcrossInstancesWithSortedStableOutput) {
  const std::vector<std::pair<std::string, int>> values = {
      {"volume", 7}, {"lowest", INT_MIN}, {"highest", INT_MAX}, {"zero", 0}, {"key with \"quotes\"", -1}};
  LogCapture log;
  {
    SettingsStore a(file());
    for (const auto& [k, v] : values) a.setInt(k, v);
    ASSERT_TRUE(a.flush());
    EXPECT_FALSE(a.dirty());
  }
  SettingsStore b(file());
  for (const auto& [k, v] : values) {
    EXPECT_TRUE(b.hasKey(k)) << k;
    EXPECT_EQ(b.getInt(k, 12345), v) << k;
  }
  EXPECT_FALSE(b.hasKey("absent"));
  EXPECT_EQ(b.getInt("absent"), 0);
  EXPECT_EQ(b.getInt("absent", 42), 42);
  EXPECT_FALSE(b.dirty());

  // The same values set in the opposite order give the same bytes.
  SettingsStore reversed(dir_ / "other.json");
  for (auto it = values.rbegin(); it != values.rend(); ++it) reversed.setInt(it->first, it->second);
  ASSERT_TRUE(reversed.flush());
  EXPECT_EQ(readBytes(dir_ / "other.json"), readBytes(file()));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsStoreTest, DirtyOnlyWhenAValueChanges) {
  SettingsStore s(file());
  EXPECT_FALSE(s.dirty());
  ASSERT_TRUE(s.flush());
  EXPECT_FALSE(fs::exists(file())) << "a clean store must not write";

  s.setInt("a", 1);
  EXPECT_TRUE(s.dirty());
  ASSERT_TRUE(s.flush());
  EXPECT_FALSE(s.dirty());
  s.setInt("a", 1);
  EXPECT_FALSE(s.dirty()) << "setting the same value is not a change";
  s.setInt("a", 2);
  EXPECT_TRUE(s.dirty());
}

TEST_F(SettingsStoreTest, MemoryOnlyStoreKeepsValuesAndFlushOnlyClearsTheFlag) {
  LogCapture log;
  SettingsStore s;
  EXPECT_TRUE(s.path().empty());
  s.setInt("a", 3);
  EXPECT_TRUE(s.dirty());
  EXPECT_TRUE(s.flush());
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(s.getInt("a"), 3);
  EXPECT_TRUE(log.lines().empty());
}

struct CorruptCase {
  const char* name;
  std::string bytes;
};

class SettingsStoreCorruptTest : public SettingsStoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(SettingsStoreCorruptTest, MovesFileAsideAndStartsEmpty) {
  const std::string bytes = GetParam().bytes;
  writeBytes(file(), bytes);
  LogCapture log;
  SettingsStore s(file());

  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.count(LogLevel::Warning, file().string()), 1);
  auto names = entryNames(dir_);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(settings\.json\.corrupt-\d{8}T\d{6})"))) << names[0];
  EXPECT_EQ(log.count(LogLevel::Warning, (dir_ / names[0]).string()), 1) << "warning must say where it went";
  EXPECT_EQ(readBytes(dir_ / names[0]), bytes);

  EXPECT_FALSE(s.hasKey("volume"));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(nlohmann::json::parse(readBytes(file())), nlohmann::json::object());
  s.setInt("volume", 4);
  ASSERT_TRUE(s.flush());
  log.clear();
  EXPECT_EQ(SettingsStore(file()).getInt("volume"), 4);
  EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsStoreCorruptTest,
                         ::testing::Values(CorruptCase{"Garbage", "volume = 3\n{"},
                                           CorruptCase{"Truncated", R"({"volume": 3)"},
                                           CorruptCase{"Array", "[1, 2, 3]"},
                                           CorruptCase{"Number", "3"},
                                           CorruptCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, CorruptFilesInTheSameSecondGetDistinctNames) {
  const std::string prefix = "settings.json.corrupt-";
  std::vector<std::string> moved;
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    const std::string bytes = "garbage " + std::to_string(i);
    writeBytes(file(), bytes);
    auto before = entryNames(dir_);
    SettingsStore s(file());
    auto after = entryNames(dir_);
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u) << "round " << i;
    moved.push_back(added[0]);
    EXPECT_EQ(readBytes(dir_ / added[0]), bytes) << "an earlier moved-aside file was overwritten";
  }
  EXPECT_EQ(log.count(LogLevel::Warning), 3);
  // Rounds that fell in the same second as earlier ones take -1, -2, ... in order.
  for (std::size_t i = 0; i < moved.size(); ++i) {
    ASSERT_GE(moved[i].size(), prefix.size() + 15) << moved[i];
    const std::string stamp = moved[i].substr(prefix.size(), 15);
    int earlier = 0;
    for (std::size_t j = 0; j < i; ++j) earlier += moved[j].compare(prefix.size(), 15, stamp) == 0;
    EXPECT_EQ(moved[i], prefix + stamp + (earlier ? "-" + std::to_string(earlier) : ""));
  }
}

// One value that is not an int drops alone, with one warning naming its key; the others stay, the file is not
// moved aside, and the next write leaves it out, so the next start reads the file without a word.
TEST_F(SettingsStoreTest, AValueOfTheWrongTypeIsDroppedAloneWithOneWarning) {
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"string", R"("loud")"}, {"float", "1.5"},   {"above int", "2147483648"}, {"below int", "-2147483649"},
      {"null", "null"},        {"bool", "true"},   {"array", "[1]"},            {"object", R"({"a": 1})"},
  };
  for (const auto& [name, value] : bad) {
    SCOPED_TRACE(name);
    writeBytes(file(), std::string(R"({"background_index": 3, "volume": )") + value + R"(, "skin_index": 1})");
    LogCapture log;
    SettingsStore s(file());
    EXPECT_EQ(s.getInt("background_index"), 3);
    EXPECT_EQ(s.getInt("skin_index"), 1);
    EXPECT_FALSE(s.hasKey("volume"));
    EXPECT_EQ(log.count(LogLevel::Warning, "\"volume\""), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(entryNames(dir_), (std::vector<std::string>{"settings.json"})) << "nothing is moved aside";
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(nlohmann::json::parse(readBytes(file())), nlohmann::json::parse(R"({"background_index": 3, "skin_index": 1})"));
    EXPECT_EQ(log.lines().size(), 1u) << "the write warns no more";
    log.clear();
    EXPECT_EQ(SettingsStore(file()).getInt("background_index"), 3);
    EXPECT_TRUE(log.lines().empty());
  }
  // Several wrong values still make one warning.
  writeBytes(file(), R"({"a": "x", "b": 2, "c": [], "d": 4.5})");
  LogCapture log;
  SettingsStore s(file());
  EXPECT_EQ(s.getInt("b"), 2);
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
  for (const char* key : {"\"a\"", "\"c\"", "\"d\""}) EXPECT_EQ(log.count(LogLevel::Warning, key), 1) << key;
}

// A path that leads, through any links, to a FIFO, a device or a folder is refused with one error, never moved,
// renamed or replaced, even by a write; the values stay in memory, and writing works once a regular file (or
// none) is there again.
TEST_F(SettingsStoreTest, APathThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path& node)> make;  // false: this machine cannot make it
    int links;                                       // symbolic links in front of the node
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& n) { return ::mkfifo(n.c_str(), 0644) == 0; }, 0},
      {"fifo behind a link", [](const fs::path& n) { return ::mkfifo(n.c_str(), 0644) == 0; }, 1},
      // The null device's own numbers, made in the test's folder, so that a fault here cannot touch the system's.
      {"device behind two links", [](const fs::path& n) { return ::mknod(n.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, 2},
      {"folder", [](const fs::path& n) { return fs::create_directory(n) && (writeBytes(n / "keep", "x"), true); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    fs::create_directories(dir / "nodes");
    const fs::path node = dir / "nodes" / "settings.json";
    if (!c.make(node)) {
      std::cout << "skipped: cannot make the " << c.name << " here (" << std::strerror(errno) << ")\n";
      continue;
    }
    struct stat before;
    ASSERT_EQ(::lstat(node.c_str(), &before), 0);
    fs::path path = node;
    for (int i = 0; i < c.links; ++i) {
      const fs::path link = dir / ("link" + std::to_string(i) + ".json");
      fs::create_symlink(path, link);
      path = link;
    }
    const auto namesBefore = entryNames(dir / "nodes");
    LogCapture log;
    SettingsStore s(path);
    EXPECT_EQ(log.count(LogLevel::Error, node.filename().string()), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    s.setInt("background_index", 4);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.getInt("background_index"), 4) << "the value stays in memory";
    EXPECT_EQ(log.lines().size(), 1u) << "the refused writes add no line";

    struct stat after;
    ASSERT_EQ(::lstat(node.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the node was replaced";
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(entryNames(dir / "nodes"), namesBefore) << "something was moved or made beside it";
    for (int i = 0; i < c.links; ++i) EXPECT_TRUE(fs::is_symlink(dir / ("link" + std::to_string(i) + ".json")));

    // As for an unwritable folder: once the node is gone, the next write puts the values in a regular file.
    fs::remove_all(node);
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(fs::is_regular_file(node));
    EXPECT_EQ(log.count(LogLevel::Info, "written again"), 1);
    EXPECT_EQ(SettingsStore(path).getInt("background_index"), 4);
  }
}

struct UnwritableCase {
  const char* name;
  bool needsNonRoot;
  const char* file;  // the store's file, relative to the test folder
  std::function<void(const fs::path& dir)> breakIt;
  std::function<void(const fs::path& dir)> repair;
};

class SettingsStoreUnwritableTest : public SettingsStoreTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(SettingsStoreUnwritableTest, FlushFailsLogsAndRetriesLater) {
  if (GetParam().needsNonRoot && isRoot()) GTEST_SKIP() << "root can write anywhere";
  const fs::path target = dir_ / GetParam().file;
  LogCapture log;
  SettingsStore s(target);
  s.setInt("a", 5);
  // Broken only after loading, so loading saw a plain missing file.
  GetParam().breakIt(dir_);
  EXPECT_FALSE(s.flush());
  EXPECT_TRUE(s.dirty());
  EXPECT_EQ(log.count(LogLevel::Error, target.string()), 1);
  EXPECT_EQ(log.lines().size(), 1u);
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "temporary file left: " << e.path();

  GetParam().repair(dir_);
  EXPECT_TRUE(s.flush());
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(SettingsStore(target).getInt("a"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SettingsStoreUnwritableTest,
    ::testing::Values(
        UnwritableCase{"ParentIsAFile", false, "blocker/settings.json",
                       [](const fs::path& d) { writeBytes(d / "blocker", ""); },
                       [](const fs::path& d) { fs::remove(d / "blocker"); }},
        // The temporary file is written but cannot be renamed over a folder.
        UnwritableCase{"FolderInPlaceOfFile", false, "settings.json",
                       [](const fs::path& d) {
                         fs::create_directory(d / "settings.json");
                         writeBytes(d / "settings.json" / "keep", "x");
                       },
                       [](const fs::path& d) { fs::remove_all(d / "settings.json"); }},
        UnwritableCase{"ReadOnlyFolder", true, "ro/settings.json",
                       [](const fs::path& d) {
                         fs::create_directory(d / "ro");
                         fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                       },
                       [](const fs::path& d) { fs::permissions(d / "ro", fs::perms::owner_all); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that stays unwritable is logged once, not once per frame, and the
// values stay readable meanwhile.
TEST_F(SettingsStoreTest, UnwritableFolderIsLoggedOnceWhileFramesGoOn) {
  writeBytes(dir_ / "blocker", "");
  rt::EngineConfig config;
  config.settingsFile = dir_ / "blocker" / "settings.json";
  rt::Engine engine(config);
  LogCapture log;
  for (int frame = 0; frame < 600; ++frame) {
    engine.settings().setInt("taps", frame);
    engine.step();
  }
  EXPECT_EQ(log.count(LogLevel::Error, "blocker"), 1);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(engine.settings().getInt("taps"), 599);
  EXPECT_TRUE(engine.settings().dirty());
}

// Retries wait 1 s, then twice as long each time up to 60 s; a write that
// works again is logged once, and a later outage is logged again.
TEST_F(SettingsStoreTest, FailedWritesAreRetriedAtGrowingIntervalsAndRecoveryIsLogged) {
  const fs::path target = dir_ / "blocker" / "settings.json";
  double now = 100;
  LogCapture log;
  SettingsStore s(target);
  s.setClock([&] { return now; });
  writeBytes(dir_ / "blocker", "");
  s.setInt("a", 1);

  std::vector<double> attempts;  // times at which a write was tried, seen through the growing delay
  double lastDelay = 0;
  for (int tick = 0; tick < 400 * 10; ++tick, now += 0.1) {
    EXPECT_FALSE(s.flushWhenDue());
    if (s.retryDelay() != lastDelay) {
      attempts.push_back(s.retryDelay());
      lastDelay = s.retryDelay();
    }
  }
  EXPECT_EQ(attempts, (std::vector<double>{1, 2, 4, 8, 16, 32, 60}));
  EXPECT_EQ(log.count(LogLevel::Error, target.string()), 1);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(s.getInt("a"), 1);

  fs::remove(dir_ / "blocker");
  bool written = false;
  for (int tick = 0; tick < 601 && !written; ++tick, now += 0.1) written = s.flushWhenDue();
  EXPECT_TRUE(written) << "within one longest interval of the repair";
  EXPECT_EQ(log.count(LogLevel::Info, "written again"), 1);
  EXPECT_EQ(s.retryDelay(), 0);
  EXPECT_EQ(SettingsStore(target).getInt("a"), 1);

  s.setInt("a", 2);
  fs::remove_all(dir_ / "blocker");
  writeBytes(dir_ / "blocker", "");
  EXPECT_FALSE(s.flushWhenDue());
  EXPECT_EQ(s.retryDelay(), 1) << "a new outage starts from the shortest wait";
  EXPECT_EQ(log.count(LogLevel::Error, target.string()), 2);
}

// Temporary files of killed writes are removed when the store opens; nothing else is touched.
TEST_F(SettingsStoreTest, StaleTemporaryFilesAreRemovedAtStartUp) {
  writeBytes(file(), R"({"a": 3})");
  const std::vector<std::string> stale = {".settings.json.tmp-a1B2c3", ".settings.json.tmp-XXXXXX"};
  const std::vector<std::string> kept = {".settings.json.tmp-toolong1", ".other.json.tmp-a1B2c3", "settings.json.tmp-a1B2c3",
                                         "notes.txt"};
  for (const auto& n : stale) writeBytes(dir_ / n, "{\"a\": 1");
  for (const auto& n : kept) writeBytes(dir_ / n, "x");
  SettingsStore s(file());
  EXPECT_EQ(s.getInt("a"), 3);
  std::vector<std::string> expected = kept;
  expected.push_back("settings.json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entryNames(dir_), expected);
}

// A settings file that is a symbolic link (into a synced folder, say) stays one:
// the write replaces the link's target, and the link reads the new values.
TEST_F(SettingsStoreTest, SymlinkedFileKeepsItsLink) {
  struct Case {
    const char* name;
    bool relative;
    bool targetExists;
    bool chain;  // a link to a link
  } cases[] = {
      {"relative link", true, true, false},
      {"absolute link", false, true, false},
      {"link to a file not yet written", true, false, false},
      {"link to a link", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path synced = dir_ / c.name / "synced";
    const fs::path config = dir_ / c.name / "config";
    fs::create_directories(synced);
    fs::create_directories(config);
    const fs::path real = synced / "settings.json";
    if (c.targetExists) writeBytes(real, R"({"a": 1})");
    const fs::path link = config / "settings.json";
    fs::path pointsAt = c.relative ? fs::path("../synced/settings.json") : real;
    if (c.chain) {
      fs::create_symlink(pointsAt, config / "middle.json");
      pointsAt = "middle.json";
    }
    fs::create_symlink(pointsAt, link);
    {
      SettingsStore s(link);
      EXPECT_EQ(s.getInt("a"), c.targetExists ? 1 : 0);
      s.setInt("a", 7);
      ASSERT_TRUE(s.flush());
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), pointsAt);
    EXPECT_EQ(SettingsStore(real).getInt("a"), 7) << "the target holds the new value";
    EXPECT_EQ(SettingsStore(link).getInt("a"), 7);
    EXPECT_EQ(entryNames(synced), (std::vector<std::string>{"settings.json"})) << "no temporary left";
  }
  // A corrupt target is moved aside next to itself, and the link then leads to the fresh file.
  const fs::path real = dir_ / "corrupt" / "settings.json";
  fs::create_directories(real.parent_path());
  writeBytes(real, "{ torn");
  fs::create_symlink(real, dir_ / "corrupt-link.json");
  LogCapture log;
  {
    SettingsStore s(dir_ / "corrupt-link.json");
    EXPECT_EQ(log.count(LogLevel::Warning, real.string() + " is not valid JSON"), 1);
    s.setInt("b", 2);
    ASSERT_TRUE(s.flush());
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "corrupt-link.json"));
  EXPECT_EQ(SettingsStore(real).getInt("b"), 2);
  EXPECT_EQ(entryNames(real.parent_path()).size(), 2u) << "the fresh file and the corrupt one moved aside";
}

// Sets an environment variable for the life of the object, then restores it.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvOverride() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(SettingsStoreTest, DefaultPathFollowsEnvironmentAndFolderIsCreatedOnFlush) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;  // unset when absent
    std::string expected;            // relative to the test folder
  };
  const std::string xdgAbs = (dir_ / "xdg").string();
  const std::vector<Case> cases = {
      {"XdgSet", xdgAbs, "xdg/board/settings.json"},
      {"XdgUnset", std::nullopt, "home/.config/board/settings.json"},
      {"XdgEmpty", std::string(), "home/.config/board/settings.json"},
      {"XdgRelativeIgnored", std::string("relative/xdg"), "home/.config/board/settings.json"},
  };
  const std::string home = (dir_ / "home").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvOverride h("HOME", home.c_str());
    EnvOverride x("XDG_CONFIG_HOME", c.xdg ? c.xdg->c_str() : nullptr);
    const fs::path p = SettingsStore::defaultPath("board");
    EXPECT_EQ(p, dir_ / c.expected);
    SettingsStore s(p);
    s.setInt("a", 1);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(fs::is_regular_file(dir_ / c.expected));
    fs::remove_all(dir_ / "xdg");
    fs::remove_all(dir_ / "home");
  }
}

// Child side of the crash test: continues the counter from the file and
// flushes after every step, until maxWrites or the time budget runs out.
[[noreturn]] void runWriter(const fs::path& file, int maxWrites) {
  int code = 0;
  try {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    SettingsStore store(file);
    int n = store.getInt("counter");
    for (int i = 0; i < maxWrites && std::chrono::steady_clock::now() < deadline; ++i) {
      store.setInt("counter", ++n);
      if (!store.flush()) {
        code = 2;
        break;
      }
    }
  } catch (...) {
    code = 3;
  }
  ::_exit(code);
}

TEST_F(SettingsStoreTest, KilledWriterNeverLeavesATornFile) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  const std::string tmpPrefix = ".settings.json.tmp-";

  // Reads the file as the next run would and checks it against the last value seen.
  int last = 0;
  auto checkFile = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& name : entryNames(dir_))
      EXPECT_TRUE(name == "settings.json" || name.rfind(tmpPrefix, 0) == 0) << "unexpected file " << name;
    if (!fs::exists(file())) {
      EXPECT_EQ(last, 0) << "file vanished after a value was written";
      return;
    }
    auto doc = nlohmann::json::parse(readBytes(file()), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << "torn file: " << readBytes(file());
    ASSERT_EQ(doc.size(), 1u);
    ASSERT_TRUE(doc["counter"].is_number_integer());
    const int value = doc["counter"].get<int>();
    EXPECT_GE(value, last) << "an older value came back";
    LogCapture log;
    EXPECT_EQ(SettingsStore(file()).getInt("counter", -1), value);
    EXPECT_TRUE(log.lines().empty());
    last = value;
  };

  for (int round = 0; round < 30; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) runWriter(file(), INT_MAX);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    checkFile(("after round " + std::to_string(round)).c_str());
    if (HasFatalFailure()) return;
  }

  // A writer that finishes normally must leave exactly its last value.
  const int before = last;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) runWriter(file(), 5);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed, status " << status;
  checkFile("after a clean run");
  EXPECT_EQ(last, before + 5);
}

// Two instances, one file: each write keeps what the other wrote since this one read the file.
TEST_F(SettingsStoreTest, AWriteKeepsWhatAnotherInstanceWroteSinceThisOneRead) {
  writeBytes(file(), R"({"ad_counter": 4})");
  SettingsStore a(file());
  SettingsStore b(file());
  a.setInt("background_index", 2);
  ASSERT_TRUE(a.flush());
  b.setInt("skin_index", 1);
  ASSERT_TRUE(b.flush());
  b.setInt("ad_counter", 5);  // a key both read: the instance that changed it last wins
  ASSERT_TRUE(b.flush());
  a.setInt("background_index", 3);
  ASSERT_TRUE(a.flush());
  EXPECT_EQ(nlohmann::json::parse(readBytes(file())),
            nlohmann::json::parse(R"({"ad_counter": 5, "background_index": 3, "skin_index": 1})"));
  EXPECT_EQ(a.getInt("ad_counter"), 4) << "a running store keeps its own view of the keys it did not change";
}

// Child side of the two-instance tests: opens the store, waits for the go (the pipe's other end closing), then
// sets key to 1, 2, ... flushing after each, for writes rounds or, with writes 0, until stop closes. Exits 0 when
// every flush worked, 2 at the first that failed.
[[noreturn]] void runKeyWriter(const fs::path& file, const char* key, int writes, int go, int stop) {
  int code = 0;
  try {
    SettingsStore store(file);
    char byte;
    while (::read(go, &byte, 1) < 0 && errno == EINTR) {
    }
    for (int i = 1; writes == 0 || i <= writes; ++i) {
      if (writes == 0) {
        pollfd p{stop, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) break;  // the parent closed its end: done
      }
      store.setInt(key, i);
      if (!store.flush()) {
        code = 2;
        break;
      }
    }
  } catch (...) {
    code = 3;
  }
  ::_exit(code);
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (fd[0] >= 0) ::close(fd[0]);
    fd[0] = -1;
  }
  void closeWrite() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
};

int waitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two processes open the file together and write different keys as fast as they can: every round ends with both
// keys at their last values, and the key both only read is kept.
TEST_F(SettingsStoreTest, TwoInstancesChangingDifferentKeysBothLandInTheFile) {
  constexpr int kRounds = 10, kWrites = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    writeBytes(file(), R"({"shared": 7})");
    Pipe go;
    pid_t pids[2];
    const char* keys[2] = {"background_index", "skin_index"};
    for (int i = 0; i < 2; ++i) {
      pids[i] = ::fork();
      ASSERT_GE(pids[i], 0);
      if (pids[i] == 0) {
        ::close(go.fd[1]);
        runKeyWriter(file(), keys[i], kWrites, go.fd[0], -1);
      }
    }
    go.closeWrite();
    for (pid_t pid : pids) EXPECT_EQ(waitExit(pid), 0) << "a flush failed";
    auto doc = nlohmann::json::parse(readBytes(file()), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << readBytes(file());
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"shared": 7, "background_index": 40, "skin_index": 40})")) << doc.dump();
    for (const auto& name : entryNames(dir_)) EXPECT_EQ(name, "settings.json") << "left behind";
    if (HasFailure()) return;
  }
}

// Instances starting while another writes remove only temporary files no live writer holds: the writer's
// flushes all work through 200 starts, and no temporary file is left.
TEST_F(SettingsStoreTest, StartsBesideARunningWriterNeverTakeItsTemporaryFile) {
  Pipe go, stop;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(go.fd[1]);
    ::close(stop.fd[1]);
    runKeyWriter(file(), "ad_counter", 0, go.fd[0], stop.fd[0]);
  }
  go.closeWrite();
  stop.closeRead();
  // The starts begin once the writer is writing.
  for (int wait = 0; wait < 5000 && !fs::exists(file()); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  LogCapture log;
  int last = 0;
  for (int start = 0; start < 200; ++start) {
    SettingsStore s(file());
    const int seen = s.getInt("ad_counter");
    EXPECT_GE(seen, last) << "an older value came back";
    last = seen;
  }
  stop.closeWrite();
  EXPECT_EQ(waitExit(pid), 0) << "a write failed while other instances started";
  EXPECT_GT(last, 0) << "the writer was not writing during the starts";
  EXPECT_TRUE(log.lines().empty()) << log.lines().size() << " log lines";
  EXPECT_EQ(entryNames(dir_), (std::vector<std::string>{"settings.json"}));
}

}  // namespace
