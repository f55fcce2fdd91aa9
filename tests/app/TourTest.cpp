// The demo tour and the shipped assets, end to end through the soundboard
// program: its trace, its captured sound, its screenshots and its GIF.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FloatWav.h"
#include "tests/support/Picture.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using namespace programtest;
using json = TraceEvent;

// Pixels of the robot's teal body inside a box.
int tealIn(const Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rgb c = p.at(x, y);
      n += c.g > c.r + 40 && c.b > c.r + 30;
    }
  return n;
}

// The tour, played once for the whole suite from a fresh settings file.
class Tour : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<ProgramFolder>("tour");
    dir_ = folder_->path();
    run_ = runProgram("--headless --script " + (fs::path(SOUNDBOARD_ASSETS_DIR) / "tour.script").string() +
                          " --settings settings.json --seed 1 --trace trace.jsonl --audio-out tour.wav",
                      dir_);
  }
  static void TearDownTestSuite() {
    folder_->remove();
    folder_.reset();
  }
  void SetUp() override {
    ASSERT_EQ(run_.exitCode, 0) << run_.output;
    trace_ = readTrace(dir_ / "trace.jsonl");
    ASSERT_FALSE(trace_.empty());
  }
  std::vector<json> events(const std::string& name) const { return eventsOf(trace_, name); }
  // The script's lines of one command.
  static std::vector<std::vector<std::string>> commands(const std::string& name) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(readFile(fs::path(SOUNDBOARD_ASSETS_DIR) / "tour.script"));
    for (std::string line; std::getline(in, line);) {
      if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string s; words >> s;) w.push_back(s);
      if (w.size() >= 2 && w[1] == name) out.push_back(w);
    }
    return out;
  }
  static std::unique_ptr<ProgramFolder> folder_;
  static fs::path dir_;
  static ProgramRun run_;
  std::vector<json> trace_;
};
std::unique_ptr<ProgramFolder> Tour::folder_;
fs::path Tour::dir_;
ProgramRun Tour::run_;

TEST_F(Tour, RunsToItsEndWithEveryTapOnItsTargetAndEveryTriggerFired) {
  EXPECT_EQ(trace_.back()["event"], "quit");
  auto taps = events("tap");
  EXPECT_EQ(taps.size(), commands("tap").size() + commands("tap-at").size()) << "every tap of the script was made";
  for (const auto& t : taps) EXPECT_TRUE(t["hit"].get<bool>()) << t.dump();
  std::vector<std::string> scenes;
  for (const auto& e : events("scene_loaded")) scenes.push_back(e["scene"]);
  EXPECT_EQ(scenes, (std::vector<std::string>{"Normal", "Chipmunk"}));
  // Each sound button's tap fires its trigger on the character in the same frame.
  int soundTaps = 0;
  for (const auto& t : taps) {
    std::string target = t.value("target", "");
    if (target.rfind("SoundButton", 0) != 0) continue;
    ++soundTaps;
    bool fired = std::any_of(trace_.begin(), trace_.end(), [&](const json& e) {
      return e["event"] == "trigger" && e["frame"] == t["frame"];
    });
    EXPECT_TRUE(fired) << "no trigger after " << t.dump();
  }
  EXPECT_EQ(soundTaps, 6);
  int outs = 0, ins = 0, ended = 0;
  for (const auto& e : events("transition")) {
    outs += e["phase"] == "start" && e["type"] == "Out";
    ins += e["phase"] == "start" && e["type"] == "In";
    ended += e["phase"] == "end";
  }
  EXPECT_EQ(outs, 3) << "covers: the panel opens twice and closes once";
  EXPECT_EQ(ins, 5) << "the opening, one after each cover, one as the voice's scene arrives";
  EXPECT_EQ(ended, ins) << "every in-transition runs to its end";
  for (const auto& e : events("log")) EXPECT_EQ(e["level"], "info") << e.dump();
}

TEST_F(Tour, EverySoundTapIsHeardInTheCapturedSound) {
  FloatWav wav;
  ASSERT_TRUE(readFloatWav(dir_ / "tour.wav", wav)) << "a 32-bit float WAV";
  EXPECT_EQ(wav.channels, 2);
  double last = trace_.back()["t"];
  EXPECT_NEAR(static_cast<double>(wav.frames()) / wav.rate, last, 0.1)
      << "the capture covers the whole run";
  int heard = 0;
  for (const auto& t : events("tap")) {
    std::string target = t.value("target", "");
    if (target.rfind("SoundButton", 0) != 0 && target != "Chime") continue;
    double at = t["t"];
    float before = wav.peak(at - 0.25, at), after = wav.peak(at, at + 0.6);
    EXPECT_GT(after, 0.05f) << target << " at " << at << " is not heard";
    EXPECT_GT(after, 4 * before) << target << " at " << at << " stands out from what played before";
    heard += after > 0.05f;
  }
  EXPECT_EQ(heard, 7);
}

TEST_F(Tour, WritesItsKeyFramesAndAGifOfTheSceneChange) {
  auto shots = commands("screenshot");
  ASSERT_GE(shots.size(), 10u);
  for (const auto& s : shots) {
    Picture p(dir_ / s[2]);
    ASSERT_TRUE(p.ok()) << s[2];
    EXPECT_EQ(p.width(), 540);
    EXPECT_EQ(p.height(), 960);
  }
  auto gifs = commands("gif");
  ASSERT_EQ(gifs.size(), 1u);
  int error = 0;
  GifFileType* gif = DGifOpenFileName((dir_ / gifs[0][2]).string().c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 270);
  EXPECT_EQ(gif->SHeight, 480);
  double seconds = std::stod(gifs[0][3]);
  EXPECT_NEAR(gif->ImageCount, seconds * 30, 1.5);
  // The cover rises and clears: the middle frame differs much from the first.
  ASSERT_GT(gif->ImageCount, 2);
  const SavedImage& first = gif->SavedImages[0];
  const SavedImage& mid = gif->SavedImages[gif->ImageCount / 2];
  auto rgb = [&](const SavedImage& im, int i) {
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    const GifColorType& c = map->Colors[im.RasterBits[i]];
    return Rgb{c.Red, c.Green, c.Blue};
  };
  int differ = 0, n = gif->SWidth * gif->SHeight;
  for (int i = 0; i < n; i += 7) differ += !(rgb(first, i) == rgb(mid, i));
  EXPECT_GT(differ, n / 7 / 3) << "a third of the picture changes";
  DGifCloseFile(gif, &error);
}

// The tour ends on the red background with the robot; a run from its settings file opens with both.
TEST_F(Tour, ASecondRunWithItsSettingsFileOpensWithTheSameBackgroundAndSkin) {
  Picture start(dir_ / "tour-02-board.png");
  Picture end(dir_ / "tour-15-closed.png");
  ASSERT_TRUE(start.ok() && end.ok());
  EXPECT_EQ(start.at(5, 300), (Rgb{255, 255, 255})) << "a fresh settings file starts on white";
  EXPECT_EQ(tealIn(start, 170, 300, 370, 520), 0) << "with the bunny";
  EXPECT_EQ(end.at(5, 300), (Rgb{236, 48, 48}));
  EXPECT_GT(tealIn(end, 170, 300, 370, 520), 5000);

  fs::path again = dir_ / "again";
  fs::create_directories(again);
  fs::copy_file(dir_ / "settings.json", again / "settings.json");
  ProgramRun r = runProgram("--headless --settings settings.json --seed 2 --seconds 2 --screenshot open.png", again);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Picture open(again / "open.png");
  ASSERT_TRUE(open.ok());
  EXPECT_EQ(open.at(5, 300), (Rgb{236, 48, 48}));
  EXPECT_GT(tealIn(open, 170, 300, 370, 520), 5000) << "the robot";
}

// A background choice shows in the screenshot of the very next frame.
TEST(TourProgram, ABackgroundChoiceShowsInTheNextFramesScreenshot) {
  ProgramFolder folder("background");
  const fs::path& dir = folder.path();
  // Frames start at multiples of 1/60 s: 12 s is frame 720's start, the next frame starts 1/60 s later.
  folder.write("bg.script",
               "1.8 tap SettingsButton\n"
               "5 tap BGTab\n"
               "11.983333 screenshot before.png\n"
               "12 tap-at 460 440\n"
               "12.016667 screenshot after.png\n"
               "12.1 quit\n");
  ProgramRun r = runProgram("--headless --settings settings.json --seed 1 --script bg.script --trace trace.jsonl", dir);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto trace = readTrace(dir / "trace.jsonl");
  bool saved = false;
  for (const auto& e : trace)
    if (e["event"] == "setting" && e["key"] == "background_index") saved = e["value"] == 1;
  EXPECT_TRUE(saved) << "one step right from white is black";
  Picture before(dir / "before.png"), after(dir / "after.png");
  ASSERT_TRUE(before.ok() && after.ok());
  // Beside the panel the background shows through the panel's tinted shade: white, then black. The
  // shade mixes the same amount of the background into each channel, so each drops by the same step.
  Rgb b = before.at(5, 600), a = after.at(5, 600);
  EXPECT_GT(b.r - a.r, 60) << b << " then " << a;
  EXPECT_NEAR(b.g - a.g, b.r - a.r, 2) << b << " then " << a;
  EXPECT_NEAR(b.b - a.b, b.r - a.r, 2) << b << " then " << a;
  folder.remove();
}

}  // namespace
