// The shipped board without a pointer: the program run headless on the shipped assets, driven by a script
// of Tab, Shift+Tab and Return only; what the keys reach and press is read from the trace and the screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Picture.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using programtest::eventsOf;
using programtest::Picture;
using programtest::ProgramRun;
using programtest::readTrace;
using programtest::Rgb;
using programtest::runProgram;

constexpr Rgb kRingInside{255, 214, 0};
constexpr Rgb kRingOutside{20, 12, 40};

class AccessProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("soundboard-access-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  fs::path file(const std::string& name) const { return dir / name; }
  // The shipped assets (the program's default), a fresh settings file, a fixed seed.
  ProgramRun run(const std::string& script, const std::string& extra = "") {
    fs::path s = file("keys.script");
    std::ofstream(s) << script;
    return runProgram("--headless --settings " + file("settings.json").string() + " --seed 5 --trace " +
                      file("trace.jsonl").string() + " --script " + s.string() + " " + extra);
  }
  fs::path dir;
};

TEST_F(AccessProgram, TabAndReturnReachAndPressEverySoundButtonAndOpenAndCloseThePanel) {
  std::string script =
      "1.5 screenshot " + file("before.png").string() +
      "\n"
      "1.5 key tab\n"     // the chime
      "1.55 key tab\n"    // settings
      "1.6 key tab\n"     // the microphone
      "1.65 key tab\n"    // my voice
      "1.7 key tab\n"     // share
      "1.75 key tab\n"    // stop
      "1.8 key tab\n";    // the first sound button
  // Each sound button in turn: Return presses it, Tab goes on to the next.
  double t = 1.85;
  for (int b = 0; b < 5; ++b) {
    script += std::to_string(t) + " key return\n";
    if (b == 2) script += std::to_string(t + 0.1) + " screenshot " + file("ring.png").string() + "\n";
    script += std::to_string(t + 0.2) + " key tab\n";
    t += 0.4;
  }
  // Tab wrapped round to the chime; Shift+Tab back to the last sound button, then Tab twice to settings.
  script +=
      "3.9 hold shift 0.1\n"
      "3.95 key tab\n"
      "4.2 key tab\n"
      "4.3 key tab\n"
      "4.4 key return\n"   // opens the panel
      "7.0 key tab\n"      // the panel's first control: back
      "7.1 key return\n"   // closes it
      "9.5 key tab\n"      // on from where back was: the board's first control below it
      "9.6 screenshot " + file("after.png").string() + "\n"
      "9.7 quit\n";
  ProgramRun r = run(script);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(file("trace.jsonl"));

  std::vector<std::string> focused;
  for (const auto& e : eventsOf(trace, "focus")) focused.push_back(e["name"].get<std::string>());
  const std::vector<std::string> expectedFocus{
      "Chime sound",   "Settings",     "Record my voice, off", "My voice",    "Share my voice", "Stop all sounds",
      "Hello! sound",  "Boing! sound", "Wheee! sound",         "Squish! sound", "Brrrr! sound",
      "Chime sound",   "Brrrr! sound", "Chime sound",          "Settings",    "Back, close settings",
      "Record my voice, off"};
  EXPECT_EQ(focused, expectedFocus);

  // Every press went through the hit test as a tap and reached the control the focus was on.
  std::vector<std::string> tapped;
  for (const auto& e : eventsOf(trace, "tap")) {
    EXPECT_EQ(e["hit"], true) << e.dump();
    tapped.push_back(e["object"].is_string() ? e["object"].get<std::string>() : "(none)");
  }
  EXPECT_EQ(tapped, (std::vector<std::string>{"System/Board/SoundButton0", "System/Board/SoundButton1",
                                              "System/Board/SoundButton2", "System/Board/SoundButton3",
                                              "System/Board/SoundButton4", "System/Board/SettingsButton",
                                              "System/SettingsPanel/Card/BackButton"}));
  std::vector<std::string> sounds;
  for (const auto& e : eventsOf(trace, "sound")) sounds.push_back(e["object"].get<std::string>());
  EXPECT_EQ(sounds, (std::vector<std::string>{"SoundButton0", "SoundButton1", "SoundButton2", "SoundButton3",
                                              "SoundButton4"}));
  // Opening and closing are each a cover and an uncover; the close uncovers after half a second, before its
  // cover is whole, so it has no "covered".
  EXPECT_EQ(eventsOf(trace, "transition").size(), 2u + 4u + 3u);

  // The ring frames the focused button (the middle one: 96 pixels square, centred at 270, 700), two colours deep.
  Picture ring(file("ring.png")), before(file("before.png"));
  ASSERT_TRUE(ring.ok() && before.ok());
  for (auto [x, y] : {std::pair{220, 700}, {270, 650}, {319, 700}, {270, 749}}) {
    EXPECT_EQ(ring.at(x, y), kRingInside) << x << "," << y;
    EXPECT_NE(before.at(x, y), kRingInside) << "no ring before the first key: " << x << "," << y;
  }
  for (auto [x, y] : {std::pair{217, 700}, {270, 647}}) EXPECT_EQ(ring.at(x, y), kRingOutside) << x << "," << y;
  Picture after(file("after.png"));
  ASSERT_TRUE(after.ok());
  // The microphone: 68 pixels square, centred at 62, 598.
  EXPECT_EQ(after.at(26, 598), kRingInside) << "the ring follows the focus";
}

TEST_F(AccessProgram, KeysThatMoveAndPressAreRecordedAsKeysAndReplayTheSamePresses) {
  ProgramRun r = run("1.5 key tab\n1.55 key tab\n1.6 key tab\n1.65 key tab\n1.7 key tab\n1.75 key tab\n1.8 key tab\n"
                     "1.85 key space\n2.2 quit\n",
                     "--record " + file("recorded.script").string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto first = eventsOf(readTrace(file("trace.jsonl")), "sound");
  ASSERT_EQ(first.size(), 1u);
  std::ifstream in(file("recorded.script"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("tap"), std::string::npos) << "a key's press is replayed by the key, not by a tap too:\n" << text;
  fs::remove(file("settings.json"));
  ProgramRun again = run(text);
  ASSERT_EQ(again.exitCode, 0) << again.output;
  auto second = eventsOf(readTrace(file("trace.jsonl")), "sound");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["object"], first[0]["object"]);
  EXPECT_EQ(second[0]["t"], first[0]["t"]);
}

// Reduced motion is another block, not another timing: with it, a mid-transition picture shows every block
// whole, unturned and in its cell (fading), and the trace is the same as without it, event for event.
TEST_F(AccessProgram, ReducedMotionFadesTheBlocksInPlaceWithTheSameTraceAndTimes) {
  const std::string script = "1.9 screenshot " + file("before.png").string() +
                             "\n2.0 key g\n2.5 screenshot " + file("mid.png").string() + "\n3.2 key h\n4.5 quit\n";
  ProgramRun full = run(script);
  ASSERT_EQ(full.exitCode, 0) << full.output;
  fs::rename(file("trace.jsonl"), file("full.jsonl"));
  fs::rename(file("mid.png"), file("mid-full.png"));
  fs::remove(file("settings.json"));
  ProgramRun reduced = run(script, "--prefers-reduced-motion");
  ASSERT_EQ(reduced.exitCode, 0) << reduced.output;
  EXPECT_EQ(programtest::readFile(file("trace.jsonl")), programtest::readFile(file("full.jsonl")))
      << "the same events at the same times and frames";
  EXPECT_EQ(eventsOf(readTrace(file("trace.jsonl")), "transition").size(), 2u + 2u + 2u);

  // The 9 x 17 grid, centred on the view: nine cells span the view's width and a tenth more (66 pixels each).
  // In cells that show the plain white background before the transition, a whole block in its cell is one
  // colour at its corners, edges and centre.
  Picture before(file("before.png")), mid(file("mid.png")), midFull(file("mid-full.png"));
  ASSERT_TRUE(before.ok() && mid.ok() && midFull.ok());
  constexpr int kCell = 66, kLeft = 270 - 9 * kCell / 2, kTop = 480 - 17 * kCell / 2;
  auto samples = [](int cx, int cy) {
    std::vector<std::pair<int, int>> p;
    for (int dy : {2, kCell / 2, kCell - 3})
      for (int dx : {2, kCell / 2, kCell - 3}) p.push_back({cx + dx, cy + dy});
    return p;
  };
  int plain = 0, fading = 0, brokenFull = 0;
  for (int row = 0; row < 17; ++row)
    for (int col = 0; col < 9; ++col) {
      const int x = kLeft + col * kCell, y = kTop + row * kCell;
      if (x < 0 || y < 0 || x + kCell > 540 || y + kCell > 960) continue;
      bool white = true;
      for (int yy = y; yy < y + kCell && white; ++yy)
        for (int xx = x; xx < x + kCell && white; ++xx) white = before.at(xx, yy) == (Rgb{255, 255, 255});
      if (!white) continue;
      ++plain;
      auto pts = samples(x, y);
      Rgb first = mid.at(pts[0].first, pts[0].second);
      for (auto [px, py] : pts)
        EXPECT_EQ(mid.at(px, py), first) << "cell " << col << "," << row << " at " << px << "," << py;
      if (!(first == Rgb{255, 255, 255}) && first.r > 154 + 2) ++fading;  // between the white and the block colour
      Rgb firstFull = midFull.at(pts[0].first, pts[0].second);
      for (auto [px, py] : pts)
        if (!(midFull.at(px, py) == firstFull)) {
          ++brokenFull;
          break;
        }
    }
  EXPECT_GE(plain, 10);
  EXPECT_GT(fading, 0) << "some blocks are halfway through their fade";
  EXPECT_GT(brokenFull, 0) << "without reduced motion, turning and growing blocks leave cells part covered";
}

TEST_F(AccessProgram, TheMotionToggleIsSavedAndWinsOverTheSystemsWish) {
  // Open the panel, then Tab past back to the toggle and press it: motion was reduced by the system's wish,
  // the press saves the opposite.
  ProgramRun r = run("1.5 tap SettingsButton\n4.0 key tab\n4.1 key tab\n4.2 key return\n4.5 quit\n",
                     "--prefers-reduced-motion");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(file("trace.jsonl"));
  auto focus = eventsOf(trace, "focus");
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[1]["name"], "Still, reduce motion, on");
  EXPECT_EQ(focus[1]["role"], "toggle");
  EXPECT_EQ(focus[1]["selected"], true);
  auto settings = eventsOf(trace, "setting");
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.back()["key"], "reduced_motion");
  EXPECT_EQ(settings.back()["value"], 0);
}

}  // namespace
