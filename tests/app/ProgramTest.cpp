// End-to-end runs of the soundboard program, headless, on the small test scenes under tests/scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Picture.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using namespace programtest;
using json = TraceEvent;

constexpr Rgb kBlock{255, 0, 0};       // the test scenes' transition block colour
constexpr Rgb kCentreButton{0, 0, 255};

class Program : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!HasFailure()) folder.remove();
  }
  fs::path file(const std::string& name) const { return folder.file(name); }
  fs::path script(const std::string& name, const std::string& text) const { return folder.write(name, text); }
  // Common options: the test scenes, a settings file of the test's own, a fixed seed.
  std::string base(const std::string& settings = "settings.json") const {
    return "--headless --assets " + std::string(TEST_SCENES) + " --settings " + file(settings).string() + " --seed 3";
  }
  ProgramFolder folder{std::string("program-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(Program, ScreenshotShowsTheSavedBackgroundColour) {
  std::ofstream(file("settings.json")) << R"({"background_index": 2})";
  ProgramRun r = runProgram(base() + " --seconds 3 --screenshot " + file("shot.png").string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Picture shot(file("shot.png"));
  ASSERT_TRUE(shot.ok());
  EXPECT_EQ(shot.width(), 540);
  EXPECT_EQ(shot.height(), 960);
  // Away from every control, once the opening transition has cleared: the saved red of index 2.
  for (auto [x, y] : {std::pair{5, 700}, {535, 350}, {270, 320}}) EXPECT_EQ(shot.at(x, y), (Rgb{236, 48, 48})) << x << "," << y;
}

TEST_F(Program, MidTransitionTheBlocksCoverTheUi) {
  fs::path s = script("mid.txt", "1.0 screenshot " + file("mid.png").string() + "\n1.0 quit\n");
  ProgramRun r = runProgram(base() + " --script " + s.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Picture mid(file("mid.png"));
  ASSERT_TRUE(mid.ok());
  // The centre block sits on the view's centre, over the blue button, at about half its size by now.
  EXPECT_EQ(mid.at(270, 480), kBlock);
  EXPECT_EQ(mid.at(270 + 25, 480), kCentreButton) << "the gap between half-size blocks shows the button beneath";
  EXPECT_EQ(mid.at(20 + 50, 120 + 28), kBlock) << "a block covers the switched-off button too";
}

TEST_F(Program, PerspectiveGridCoversTheFrameEdgeToEdge) {
  for (const std::string scene : {"Perspective", "0"}) {
    fs::path shot = file("cover-" + scene + ".png");
    fs::path s = script("cover.txt", "0.1 screenshot " + shot.string() + "\n0.1 quit\n");
    ProgramRun r = runProgram(base() + " --scene " + scene + " --script " + s.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Picture p(shot);
    ASSERT_TRUE(p.ok());
    int uncovered = 0;
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x)
        if (!(p.at(x, y) == kBlock)) ++uncovered;
    EXPECT_EQ(uncovered, 0) << "scene " << scene << ": the opening grid leaves pixels uncovered";
  }
}

TEST_F(Program, TapsThroughTheRealHitTest) {
  fs::path s = script("taps.txt",
                      "# after the opening transition\n"
                      "2.5 tap Off\n"
                      "2.6 tap Canvas/Covered\n"
                      "2.7 tap Centre\n"
                      "2.8 tap-at 5 5\n"
                      "2.9 tap Nowhere\n"
                      "3.0 quit\n");
  ProgramRun r = runProgram(base() + " --trace " + file("trace.jsonl").string() + " --script " + s.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(file("trace.jsonl"));
  auto taps = eventsOf(trace, "tap");
  ASSERT_EQ(taps.size(), 4u);
  // A switched-off button: its image stops the tap but nothing acts on it.
  EXPECT_EQ(taps[0]["target"], "Off");
  EXPECT_EQ(taps[0]["hit"], false);
  EXPECT_TRUE(taps[0]["object"].is_null());
  EXPECT_EQ(taps[0]["reached"], "Canvas/Off");
  // A covered button: the panel above it takes the tap.
  EXPECT_EQ(taps[1]["hit"], false);
  EXPECT_EQ(taps[1]["reached"], "Canvas/Cover");
  EXPECT_EQ(taps[2]["hit"], true);
  EXPECT_EQ(taps[2]["object"], "Canvas/Centre");
  EXPECT_EQ(taps[2]["x"], 270.0);
  EXPECT_EQ(taps[2]["y"], 480.0);
  EXPECT_EQ(taps[3]["hit"], false);
  // Only the centre button's tap stepped the selector, which saved the background index.
  auto settings = eventsOf(trace, "setting");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0]["key"], "background_index");
  EXPECT_EQ(settings[0]["value"], 1);
  EXPECT_EQ(settings[0]["frame"], taps[2]["frame"]);
  int warnings = 0;
  for (const auto& l : eventsOf(trace, "log"))
    if (l["level"] == "warning" && l["message"].get<std::string>().find("no object 'Nowhere'") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

// A shown interstitial covers the whole screen above every canvas: no tap reaches the board beneath it,
// its close control ends it, and once it is gone that control is no longer there to be tapped by name.
TEST_F(Program, AShownInterstitialTakesEveryTapUntilItsCloseControlEndsIt) {
  fs::path s = script("ad.txt",
                      "2.5 tap AdButton\n"        // the first pacing step shows nothing
                      "2.6 tap AdButton\n"        // the second shows the interstitial
                      "2.7 tap Centre\n"
                      "2.8 tap-at 270 480\n"
                      "2.9 tap Interstitial/Close\n"
                      "3.0 tap Interstitial/Close\n"  // closed: not tapped
                      "3.1 tap Centre\n"
                      "3.2 quit\n");
  ProgramRun r = runProgram(base() + " --trace " + file("trace.jsonl").string() + " --script " + s.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(file("trace.jsonl"));
  auto taps = eventsOf(trace, "tap");
  ASSERT_EQ(taps.size(), 6u);
  for (int i : {2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(taps[i]["hit"], false);
    EXPECT_EQ(taps[i]["reached"], "(ad service)/Interstitial") << "the overlay stops the tap";
  }
  EXPECT_EQ(taps[4]["hit"], true);
  EXPECT_EQ(taps[4]["object"], "(ad service)/Interstitial/Close");
  EXPECT_EQ(taps[5]["target"], "Centre");
  EXPECT_EQ(taps[5]["hit"], true);
  std::vector<std::string> shows;
  for (const auto& a : eventsOf(trace, "ad"))
    if (a["action"] == "show_started" || a["action"] == "show_finished") shows.push_back(a["action"]);
  EXPECT_EQ(shows, (std::vector<std::string>{"show_started", "show_finished"}));
  // Only the last tap on the centre button stepped the selector.
  auto settings = eventsOf(trace, "setting");
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.back()["key"], "background_index");
  EXPECT_EQ(settings.back()["value"], 1);
  EXPECT_EQ(settings.back()["frame"], taps[5]["frame"]);
  int warnings = 0;
  for (const auto& l : eventsOf(trace, "log"))
    if (l["level"] == "warning" &&
        l["message"].get<std::string>() == "script line 6: 'Interstitial/Close' is not shown; nothing is tapped")
      ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(Program, TraceFieldsReadBack) {
  fs::path s = script("t.txt", "2.5 tap Centre\n2.6 key q\n2.7 hold e 0.5\n2.8 tap AdButton\n2.9 tap AdButton\n");
  ProgramRun r = runProgram(base() + " --trace " + file("trace.jsonl").string() + " --script " + s.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(file("trace.jsonl"));
  ASSERT_GE(trace.size(), 4u);
  uint64_t lastFrame = 0;
  for (const auto& e : trace) {
    auto it = e.begin();  // t, frame and event lead every line, in that order
    ASSERT_EQ(it.key(), "t");
    ASSERT_EQ((++it).key(), "frame");
    ASSERT_EQ((++it).key(), "event");
    EXPECT_GE(e["frame"].get<uint64_t>(), lastFrame);
    lastFrame = e["frame"];
    if (e["frame"] > 0) {
      EXPECT_DOUBLE_EQ(e["t"].get<double>(), (e["frame"].get<double>() - 1) / 60.0);
    }
  }
  EXPECT_EQ(trace.front()["event"], "scene_loaded");
  EXPECT_EQ(trace.front()["scene"], "Board");
  EXPECT_EQ(trace.front()["index"], 0);
  auto transitions = eventsOf(trace, "transition");
  ASSERT_GE(transitions.size(), 2u);
  EXPECT_EQ(transitions[0]["phase"], "start");
  EXPECT_EQ(transitions[0]["type"], "In");
  EXPECT_EQ(transitions[0]["order"], "TransitionOrderAllAtOnce");
  EXPECT_EQ(transitions[0]["columns"], 9);
  EXPECT_EQ(transitions[0]["rows"], 17);
  EXPECT_EQ(transitions[1]["phase"], "end");
  EXPECT_EQ(trace.back()["event"], "quit");
  // The ad service: initialised in test mode, both placements ready after a second, the banner shown,
  // and the second step of the interstitial pacing shows one.
  std::vector<std::string> actions;
  for (const auto& a : eventsOf(trace, "ad")) actions.push_back(a["action"]);
  EXPECT_EQ(actions, (std::vector<std::string>{"initialise", "ready", "ready", "banner_position", "banner_show", "show",
                                               "show_started"}));
  auto ads = eventsOf(trace, "ad");
  EXPECT_EQ(ads[0]["test"], true);
  EXPECT_EQ(ads[5]["placement"], "interstitial");
  EXPECT_EQ(ads[5]["frame"], eventsOf(trace, "tap").back()["frame"]);
  // The time-scale keys of the test scenes are not bound: no time_scale event.
  EXPECT_TRUE(eventsOf(trace, "time_scale").empty());
}

TEST_F(Program, SettingsWrittenInOneRunAreReadByTheNext) {
  fs::path s = script("next.txt", "2.5 tap Centre\n2.6 tap Centre\n2.7 tap Centre\n2.8 quit\n");
  ProgramRun first = runProgram(base() + " --script " + s.string());
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(json::parse(readFile(file("settings.json")))["background_index"], 3);
  ProgramRun second = runProgram(base() + " --seconds 3 --screenshot " + file("next.png").string());
  ASSERT_EQ(second.exitCode, 0) << second.output;
  Picture p(file("next.png"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.at(5, 700), (Rgb{251, 142, 21}));  // index 3
}

TEST_F(Program, SameSeedAndScriptGiveTheSameTraceAndPixels) {
  fs::path s = script("s.txt", "0.7 screenshot " + file("a.png").string() + "\n2.5 tap Centre\n2.6 tap-at 500 850\n3 quit\n");
  ProgramRun a = runProgram(base("a.json") + " --trace " + file("a.jsonl").string() + " --script " + s.string());
  ASSERT_EQ(a.exitCode, 0) << a.output;
  fs::rename(file("a.png"), file("a1.png"));
  ProgramRun b = runProgram(base("b.json") + " --trace " + file("b.jsonl").string() + " --script " + s.string());
  ASSERT_EQ(b.exitCode, 0) << b.output;
  EXPECT_EQ(readFile(file("a.jsonl")), readFile(file("b.jsonl")));
  EXPECT_FALSE(readFile(file("a.jsonl")).empty());
  EXPECT_EQ(readFile(file("a1.png")), readFile(file("a.png"))) << "the offscreen frames differ between runs";
}

TEST_F(Program, RecordedSessionReplaysToTheSameTrace) {
  fs::path s = script("live.txt", "2.5 tap Centre\n2.55 key q\n2.6 hold w 0.25\n2.7 tap-at 480.5 850.25\n3.2 quit\n");
  ProgramRun live = runProgram(base("live.json") + " --trace " + file("live.jsonl").string() + " --script " + s.string() +
                               " --record " + file("rec.txt").string());
  ASSERT_EQ(live.exitCode, 0) << live.output;
  std::string recording = readFile(file("rec.txt"));
  EXPECT_NE(recording.find("2.5 tap Centre"), std::string::npos) << recording;
  EXPECT_NE(recording.find("tap-at 480.5 850.25"), std::string::npos) << recording;
  EXPECT_NE(recording.find("hold w"), std::string::npos) << recording;
  ProgramRun replay = runProgram(base("replay.json") + " --trace " + file("replay.jsonl").string() + " --script " + file("rec.txt").string());
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_EQ(readFile(file("live.jsonl")), readFile(file("replay.jsonl")));
}

TEST_F(Program, BadScriptsAreRefusedBeforeTheFirstFrame) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1 tap Centre\n2 jump\n", ":2: unknown command 'jump'"},
      {"x tap Centre\n", ":1: 'x' is not a time"},
      {"-1 quit\n", ":1: '-1' is not a time"},
      {"# fine\n\n1 tap\n", ":3: missing argument for tap"},
      {"1 tap-at 5\n", ":1: missing argument for tap-at"},
      {"1 hold a\n", ":1: missing argument for hold"},
      {"1 key nokey\n", ":1: unknown key 'nokey'"},
      {"1 quit now\n", ":1: too many arguments for quit"},
      {"nan quit\n", ":1: 'nan' is not a time"},
      {"1 gif a.gif 0\n", ":1: '0' is not a GIF length"},
      {"1 gif a.gif\n", ":1: missing argument for gif"},
  };
  for (const Case& c : cases) {
    fs::path s = script("bad.txt", c.text);
    ProgramRun r = runProgram(base() + " --trace " + file("bad.jsonl").string() + " --script " + s.string());
    EXPECT_EQ(r.exitCode, 2) << c.text;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.text << " -> " << r.output;
    EXPECT_FALSE(fs::exists(file("bad.jsonl"))) << "nothing ran: " << c.text;
  }
}

TEST_F(Program, BadOptionsExitWithCodeTwo) {
  const char* cases[] = {
      "--frames ' 5'", "--frames +5", "--frames -1", "--frames 5x", "--settings ''", "--size 0x960",
      "--size 540", "--size 540x960x1", "--seconds nan", "--seconds -1", "--seed abc", "--no-such-option",
      "--scene NoSuchScene", "--scene 9", "--trace ''", "--audio-out ''",
  };
  for (const char* args : cases) {
    ProgramRun r = runProgram(base() + " " + args);
    EXPECT_EQ(r.exitCode, 2) << args << " -> " << r.output;
    EXPECT_FALSE(r.output.empty()) << args;
  }
}

TEST_F(Program, AnUnwritableAudioOutEndsTheRunBeforeItStarts) {
  ProgramRun r = runProgram(base() + " --frames 2 --trace " + file("t.jsonl").string() + " --audio-out " +
                            file("no-such-folder/out.wav").string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("--audio-out"), std::string::npos) << r.output;
  EXPECT_EQ(readFile(file("t.jsonl")).find("scene_loaded"), std::string::npos) << "no scene was loaded";
}

// An output that would overwrite an input (the settings, the script, a scene) or another output is refused before
// anything is opened: exit 2, naming both, and every file as it was. Files are the same as the system sees them,
// through links and hard links, not by spelling.
TEST_F(Program, OutputsThatWouldOverwriteAnInputOrEachOtherAreRefused) {
  fs::path assets = file("assets");
  fs::copy(TEST_SCENES, assets, fs::copy_options::recursive);
  const std::string board = (assets / "scenes" / "board.json").string();
  const std::string boardText = readFile(board);
  std::ofstream(file("settings.json")) << R"({"background_index": 2})";
  fs::create_symlink(file("settings.json"), file("settings-link.json"));
  fs::create_hard_link(board, file("board-hard.json"));
  fs::path s = script("shot.txt", "0.1 screenshot " + file("shot.txt").string() + "\n0.2 quit\n");
  fs::path good = script("good.txt", "0.1 screenshot " + file("a.png").string() + "\n0.2 quit\n");
  struct Case {
    std::string args, first, second;
  };
  const std::string base = "--headless --frames 3 --settings " + file("settings.json").string() + " --assets " + assets.string();
  const Case cases[] = {
      {"--trace " + file("settings.json").string(), "--trace", "--settings"},
      {"--record " + file("settings-link.json").string(), "--record", "--settings"},
      {"--record " + file("x.out").string() + " --trace " + file("x.out").string(), "--trace", "--record"},
      {"--screenshot " + file("./x.png").string() + " --audio-out " + file("x.png").string(), "--screenshot", "--audio-out"},
      {"--script " + s.string(), "--script line 1 (screenshot)", "--script"},
      {"--script " + good.string() + " --trace " + file("a.png").string(), "--trace", "--script line 1"},
      {"--trace " + file("board-hard.json").string(), "--trace", "scenes/board.json"},
      {"--screenshot " + board, "--screenshot", "assets folder"},
  };
  for (const Case& c : cases) {
    ProgramRun r = runProgram(base + " " + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args << " -> " << r.output;
    EXPECT_NE(r.output.find(c.first), std::string::npos) << c.args << " -> " << r.output;
    EXPECT_NE(r.output.find(c.second), std::string::npos) << c.args << " -> " << r.output;
    EXPECT_EQ(readFile(file("settings.json")), R"({"background_index": 2})") << c.args;
    EXPECT_EQ(readFile(board), boardText) << c.args;
    EXPECT_NE(readFile(s).find("screenshot"), std::string::npos) << c.args;
    EXPECT_FALSE(fs::exists(file("x.out")) || fs::exists(file("x.png"))) << c.args;
  }
  // A script's screenshots of one file, a later one replacing the earlier, are no clash.
  fs::path again = script("again.txt", "0.1 screenshot " + file("b.png").string() + "\n0.2 screenshot " +
                                          file("b.png").string() + "\n0.3 quit\n");
  ProgramRun r = runProgram(base + " --script " + again.string());
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Every output is checked through its close: one that cannot be written (a full device, a folder, a file size
// limit hit halfway) is one error line and exit code 1, and what it left halfway is removed.
TEST_F(Program, AnOutputThatFailsIsAnErrorAndExitsWithOne) {
  fs::create_directories(file("folder.png"));
  fs::path toFull = script("full.txt", "0.5 screenshot /dev/full\n0.6 quit\n");
  fs::path toFolder = script("folder.txt", "0.5 screenshot " + file("folder.png").string() + "\n0.6 quit\n");
  const std::string run = base() + " --seconds 1";
  const std::pair<std::string, std::string> cases[] = {
      {run + " --trace /dev/full", "/dev/full"},
      {run + " --record /dev/full", "/dev/full"},
      {run + " --screenshot /dev/full", "/dev/full"},
      {run + " --audio-out /dev/full", "/dev/full"},
      {run + " --script " + toFull.string(), "/dev/full"},
      {run + " --script " + toFolder.string(), "folder.png"},
      {run + " --trace " + file("no-such-folder/t.jsonl").string(), "no-such-folder"},
  };
  for (const auto& [args, named] : cases) {
    ProgramRun r = runProgram(args);
    EXPECT_EQ(r.exitCode, 1) << args << " -> " << r.output;
    EXPECT_NE(r.output.find(named), std::string::npos) << args << " -> " << r.output;
  }
  // A file size limit (its signal ignored) makes the writes past it fail: the trace and the picture are cut
  // short, and so removed.
  std::string taps;
  for (int i = 0; i < 20; ++i) taps += "2." + std::to_string(50 + i) + " tap-at 5 5\n";
  fs::path many = script("taps.txt", taps);
  for (const std::string& out : {"--trace " + file("t.jsonl").string(), "--screenshot " + file("s.png").string()}) {
    ProgramRun r = testsupport::runCommand("trap '' XFSZ; ulimit -f 1; " + std::string(SOUNDBOARD_PROGRAM) + " " +
                                           base() + " --script " + many.string() + " " + out + " 2>&1");
    EXPECT_EQ(r.exitCode, 1) << out << " -> " << r.output;
    EXPECT_FALSE(fs::exists(file("t.jsonl")) || fs::exists(file("s.png"))) << out << ": the partial file is left";
  }
}

TEST_F(Program, AssetsFolderWithoutSceneListIsAnError) {
  fs::create_directories(file("empty-assets"));
  ProgramRun r = runProgram("--headless --frames 2 --settings " + file("s.json").string() + " --assets " +
                            file("empty-assets").string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find(file("empty-assets").string()), std::string::npos) << r.output;
}

TEST_F(Program, ViewSizeSetsTheScreenshot) {
  ProgramRun r = runProgram(base() + " --size 300x400 --frames 3 --screenshot " + file("small.png").string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Picture p(file("small.png"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.width(), 300);
  EXPECT_EQ(p.height(), 400);
}

// The shipped board on headless targets of two portrait shapes: the screenshot is the whole target, its top,
// left and right edges and its corners are the saved background colour (no band of another colour), and a tap
// on each sound button, through the hit test at its centre, plays it.
TEST_F(Program, TheShippedBoardFillsATallHeadlessTargetAndItsSoundButtonsPlay) {
  std::string taps;
  for (int b = 0; b < 5; ++b) taps += "2." + std::to_string(5 + b) + " tap SoundButton" + std::to_string(b) + "\n";
  const fs::path s = script("taps.script", taps + "3 screenshot " + file("shot.png").string() + "\n3 quit\n");
  for (auto [w, h] : {std::pair{1080, 1920}, {600, 1300}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::ofstream(file("shipped.json")) << R"({"background_index": 2})";
    ProgramRun r = runProgram("--headless --assets " + std::string(SOUNDBOARD_ASSETS_DIR) + " --settings " +
                              file("shipped.json").string() + " --seed 3 --size " + std::to_string(w) + "x" +
                              std::to_string(h) + " --trace " + file("trace.jsonl").string() + " --script " + s.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Picture shot(file("shot.png"));
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.width(), w);
    EXPECT_EQ(shot.height(), h);
    const Rgb red{236, 48, 48};
    int off = 0;
    for (int x = 0; x < shot.width(); ++x) off += !(shot.at(x, 0) == red);
    for (int y = 0; y < shot.height(); ++y) off += !(shot.at(0, y) == red) + !(shot.at(shot.width() - 1, y) == red);
    EXPECT_EQ(off, 0) << "edge pixels off the background colour";
    EXPECT_EQ(shot.at(0, h - 1), red);
    EXPECT_EQ(shot.at(w - 1, h - 1), red);
    // The middle sound button sits 260 view pixels above the bottom edge, a view pixel being w / 540 pixels.
    const float scale = static_cast<float>(w) / 540;
    const int viewHeight = static_cast<int>(std::lround(h / scale));
    EXPECT_FALSE(shot.at(w / 2, static_cast<int>((viewHeight - 260) * scale)) == red) << "the button is drawn there";
    auto trace = readTrace(file("trace.jsonl"));
    int hits = 0;
    for (const auto& t : eventsOf(trace, "tap")) hits += t["hit"] == true;
    EXPECT_EQ(hits, 5);
    EXPECT_EQ(eventsOf(trace, "sound").size(), 5u);
  }
}

// The shipped board has two controls named Next: the play-mode one, hidden while the settings panel is open,
// and the background selector's. A tap by that name goes to the one on screen; before either is shown it warns.
TEST_F(Program, ATapByASharedNameGoesToTheShownControl) {
  const fs::path s = script("next.script",
                            "2.4 tap Next\n"  // the background menu is not open yet
                            "2.5 tap SettingsButton\n"
                            "5.5 tap BGTab\n"
                            "6.0 tap Next\n"
                            "6.5 quit\n");
  std::ofstream(file("shipped.json")) << R"({"background_index": 0})";
  ProgramRun r = runProgram("--headless --assets " + std::string(SOUNDBOARD_ASSETS_DIR) + " --settings " +
                            file("shipped.json").string() + " --seed 3 --trace " + file("trace.jsonl").string() +
                            " --script " + s.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(file("trace.jsonl"));
  auto taps = eventsOf(trace, "tap");
  ASSERT_EQ(taps.size(), 3u) << "the first line taps nothing";
  EXPECT_EQ(taps[2]["target"], "Next");
  EXPECT_EQ(taps[2]["hit"], true);
  // The arrow is a part of the selector: the tap at its centre reaches the selector, which steps forward.
  EXPECT_TRUE(taps[2]["object"].get<std::string>().ends_with("BGMenu/Selector")) << taps[2]["object"];
  std::vector<std::string> warned;
  for (const auto& l : eventsOf(trace, "log"))
    if (l["level"] == "warning" && l["message"].get<std::string>().find("'Next'") != std::string::npos)
      warned.push_back(l["message"]);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].rfind("script line 1: ", 0), 0u) << warned[0];
  auto settings = eventsOf(trace, "setting");
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.back()["key"], "background_index");
  EXPECT_EQ(settings.back()["value"], 1);
}

TEST_F(Program, WithoutADisplayItSaysSoAndRunsHeadless) {
  ProgramRun r = runProgram("--version");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("soundboard "), std::string::npos);
  // The display variables are cleared for this run only.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(SOUNDBOARD_PROGRAM) +
                        " --settings " + file("s.json").string() + " --assets " + std::string(TEST_SCENES) +
                        " --screenshot " + file("fallback.png").string() + " 2>&1";
  ProgramRun fallback = testsupport::runCommand(command);
  EXPECT_EQ(fallback.exitCode, 0) << fallback.output;
  EXPECT_EQ(fallback.output.find("soundboard: no display"), 0u) << fallback.output;
  EXPECT_TRUE(Picture(file("fallback.png")).ok());
}

}  // namespace

namespace {

// The shipped scenes: a sound button's tap is traced as the voice it started, at the voice effect's pitch,
// in the same frame as the tap and the character's trigger (the page test checks the same events in a browser).
TEST_F(Program, ASoundButtonsVoiceIsTracedWithItsPitch) {
  fs::path s = script("sound.txt", "1.8 tap SoundButton2\n2.0 quit\n");
  ProgramRun r = runProgram("--headless --settings " + file("settings.json").string() + " --seed 3 --scene 2 --trace " +
                            file("trace.jsonl").string() + " --script " + s.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(file("trace.jsonl"));
  auto taps = eventsOf(trace, "tap"), sounds = eventsOf(trace, "sound"), triggers = eventsOf(trace, "trigger");
  ASSERT_EQ(taps.size(), 1u);
  ASSERT_EQ(sounds.size(), 1u) << r.output;
  EXPECT_EQ(sounds[0]["object"], "SoundButton2");
  EXPECT_EQ(sounds[0]["clip"], "clips/button2_effect2.ogg");
  EXPECT_EQ(sounds[0]["pitch"], 2.5);
  EXPECT_EQ(sounds[0]["volume"], 1.0);
  EXPECT_EQ(sounds[0]["frame"], taps[0]["frame"]);
  ASSERT_FALSE(triggers.empty());
  EXPECT_EQ(triggers.back()["frame"], taps[0]["frame"]);
}

}  // namespace
