// The recording a run writes with --record: a script that replays the session's input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppRunner.h"
#include "app/Script.h"
#include "runtime/base/KeyCode.h"
#include "tests/support/FakeVideo.h"

namespace {

namespace fs = std::filesystem;

// Hands the run input events, each at the poll it is due, as a window's device does.
struct KeyVideo : testsupport::FakeVideo {
  std::vector<std::pair<int, rt::InputEvent>> due;  // 1-based poll -> event
  int polls = 0;
  void pollEvents(std::vector<rt::InputEvent>& out) override {
    ++polls;
    for (const auto& [at, e] : due)
      if (at == polls) out.push_back(e);
  }
};

struct Recorded : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("soundboard-recorder-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  app::RunSetup setup(const std::string& script) {
    app::RunSetup s;
    s.options.headless = true;
    s.options.assets = fs::path(TEST_SCENES);
    s.options.settings = dir / "settings.json";
    s.options.seed = 1;
    s.options.record = dir / "rec.txt";
    std::string error;
    EXPECT_TRUE(app::parseScript(script, "test", s.script, error)) << error;
    s.video = &video;
    return s;
  }
  // The recording's commands, parsed back.
  std::vector<app::ScriptCommand> recording() {
    std::vector<app::ScriptCommand> out;
    std::string error;
    EXPECT_TRUE(app::loadScript(dir / "rec.txt", out, error)) << error;
    return out;
  }
  KeyVideo video;
};

int keyCode(const char* name) {
  rt::KeyCode k;
  EXPECT_TRUE(rt::keyFromName(name, k)) << name;
  return k.code;
}

// A key down for one frame is a `key` line, one down longer a `hold` with its length, whether the press came
// from a script or from the device; the recording ends with the session's quit.
TEST_F(Recorded, AOneFramePressIsAKeyAndALongerOneAHold) {
  using Kind = app::ScriptCommand::Kind;
  struct Case {
    const char* name;
    bool windowed;
  };
  for (const Case c : {Case{"scripted", false}, Case{"from the device", true}}) {
    SCOPED_TRACE(c.name);
    app::RunSetup s = setup(c.windowed ? "1 quit\n" : "0.5 key q\n0.6 hold w 0.25\n1 quit\n");
    if (c.windowed) {
      // Poll n comes before frame n, which starts at (n - 1) / 60 s.
      video.polls = 0;
      video.due = {{31, {rt::InputEvent::Kind::KeyDown, 0, 0, keyCode("q")}},
                   {32, {rt::InputEvent::Kind::KeyUp, 0, 0, keyCode("q")}},
                   {37, {rt::InputEvent::Kind::KeyDown, 0, 0, keyCode("w")}},
                   {52, {rt::InputEvent::Kind::KeyUp, 0, 0, keyCode("w")}}};
      s.options.headless = false;
      s.windowed = true;
      s.fixedFrames = true;
    }
    ASSERT_EQ(app::runApp(s), 0);
    std::vector<app::ScriptCommand> rec = recording();
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].kind, Kind::Key) << app::formatCommand(rec[0]);
    EXPECT_EQ(rec[0].key, keyCode("q"));
    EXPECT_NEAR(rec[0].time, 0.5, 1e-9);
    EXPECT_EQ(rec[1].kind, Kind::Hold) << app::formatCommand(rec[1]);
    EXPECT_EQ(rec[1].key, keyCode("w"));
    EXPECT_NEAR(rec[1].time, 0.6, 1e-9);
    EXPECT_NEAR(rec[1].seconds, 0.25, 1e-9);
    EXPECT_EQ(rec[2].kind, Kind::Quit);
  }
}

}  // namespace
