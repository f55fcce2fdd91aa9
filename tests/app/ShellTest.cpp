// The app's run loop linked with the runtime and no backend: a fake video device stands in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/AppRunner.h"
#include "app/Names.h"
#include "app/Script.h"
#include "app/camColor.h"
#include "runtime/base/KeyCode.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "tests/support/FakeVideo.h"
#include "transitions/Transitioner.h"

namespace {

namespace fs = std::filesystem;

struct Shell : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("soundboard-shell-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  app::RunSetup setup(const std::string& script) {
    app::RunSetup s;
    s.options.headless = true;
    s.options.assets = fs::path(TEST_SCENES);
    s.options.settings = dir / "settings.json";
    s.options.seed = 1;
    std::string error;
    EXPECT_TRUE(app::parseScript(script, "test", s.script, error)) << error;
    s.video = &video;
    return s;
  }
  testsupport::FakeVideo video;
};

// The blocks' texture: the one texture of the test scenes' block sprite.
uint32_t blockTexture(const testsupport::FakeVideo& v) {
  for (const auto& [file, id] : v.textures)
    if (file.find("white.png") != std::string::npos) return id;
  return 0;
}

TEST_F(Shell, AChangedFrameIsPresentedWithTheBlocksInOneBatchAboveTheUi) {
  // At 0.9 s the blocks are shrinking and the ad banner (drawn above them once loaded, at 1 s) is not up yet.
  app::RunSetup s = setup("0.9 screenshot mid.png\n0.9 quit\n");
  size_t ran = 0;
  s.afterFrame = [&](rt::Engine&) { ++ran; };
  ASSERT_EQ(app::runApp(s), 0);
  ASSERT_EQ(ran, 55u);  // frames start at 0, 1/60, ... 0.9
  // A frame that draws what the last one drew is not presented (a frame without a fixed step moves nothing);
  // every presented one differs from the one before it.
  ASSERT_GT(video.frames.size(), 10u);
  EXPECT_LT(video.frames.size(), 55u);
  for (size_t i = 1; i < video.frames.size(); ++i) EXPECT_FALSE(video.frames[i] == video.frames[i - 1]) << i;
  const rt::DrawList& mid = video.frames.back();
  uint32_t block = blockTexture(video);
  ASSERT_NE(block, 0u);
  ASSERT_FALSE(mid.batches().empty());
  const rt::DrawBatch& last = mid.batches().back();
  EXPECT_EQ(last.texture, block);
  // The 9 x 17 grid with its margin is 1122 pixels tall: its top and bottom rows lie wholly off the
  // 960-pixel view and are left out; every other block is in the one batch.
  EXPECT_EQ(last.indexCount, 9u * 15u * 6u);
  // The UI (plain rectangles and glyphs) comes before it.
  int untextured = 0, glyphs = 0;
  for (size_t i = 0; i + 1 < mid.batches().size(); ++i) {
    EXPECT_NE(mid.batches()[i].texture, block);
    untextured += mid.batches()[i].texture == rt::DrawList::kNoTexture;
    glyphs += mid.batches()[i].texture == testsupport::FakeVideo::kGlyphTexture;
  }
  EXPECT_GT(untextured, 0);
  EXPECT_GT(glyphs, 0);
  EXPECT_EQ(mid.background(), (rt::Rgba8{255, 255, 255, 255})) << "background index 0 is white";
  ASSERT_EQ(video.screenshots.size(), 1u);
  EXPECT_EQ(video.screenshots[0].first, "mid.png");
  EXPECT_EQ(video.screenshots[0].second, (rt::PixelRect{0, 0, 540, 960}));
}

TEST_F(Shell, ASquareOutputLetterboxesTheView) {
  video.width = 1080;
  video.height = 1080;
  ASSERT_EQ(app::runApp(setup("0.5 screenshot a.png\n0.5 quit\n")), 0);
  const rt::DrawList& f = video.frames.back();
  // Wider than 3:4: the view keeps that shape, 720 x 960 view pixels at 1080 / 960 = 1.125 output pixels
  // each, 810 pixels wide and centred.
  EXPECT_EQ(f.view(), (rt::PixelRect{135, 0, 810, 1080}));
  ASSERT_EQ(video.screenshots.size(), 1u);
  EXPECT_EQ(video.screenshots[0].second, f.view());
  for (const auto& v : f.vertices()) {
    EXPECT_GE(v.x, 135 - 80.f) << "the grid's margin may reach past the view, not much further";
    EXPECT_LE(v.x, 135 + 810 + 80.f);
  }
}

// Hands the run taps in output pixels, each at the poll it is due, as a window's device does.
struct TappingVideo : testsupport::FakeVideo {
  std::vector<std::pair<int, rt::InputEvent>> due;  // 1-based poll -> event
  int polls = 0;
  void pollEvents(std::vector<rt::InputEvent>& out) override {
    ++polls;
    for (const auto& [at, e] : due)
      if (at == polls) out.push_back(e);
  }
};

// A window of 1080 x 960 points at two pixels per point: the drawing and the device's taps are in its
// 2160 x 1920 pixels, so the view is letterboxed by pixels and a tap lands where it was made on the view.
TEST_F(Shell, AHiDpiOutputKeepsTheLetterboxAndTheTapsOnTheView) {
  TappingVideo hidpi;
  hidpi.width = 2160;
  hidpi.height = 1920;
  // The widest view, 720 x 960, at two output pixels per view pixel; bars of 360 pixels left and right.
  auto at = [](float viewX, float viewY) {
    return rt::InputEvent{rt::InputEvent::Kind::Tap, 360 + 2 * viewX, 2 * viewY};
  };
  // Frame 151 starts at 2.5 s, after the opening transition.
  hidpi.due = {{151, at(270, 480)}, {152, at(10.5f, 900.25f)}, {153, {rt::InputEvent::Kind::Tap, 359, 960}},
               {154, {rt::InputEvent::Kind::Tap, 1800, 960}}};
  app::RunSetup s = setup("2.6 quit\n");
  s.video = &hidpi;
  s.options.headless = false;
  s.windowed = true;
  s.fixedFrames = true;
  s.options.trace = (dir / "hidpi.jsonl").string();
  app::SteppedRun run(s);
  ASSERT_EQ(run.begin(), -1);
  while (run.frame()) {
  }
  ASSERT_EQ(run.end(), 0);

  ASSERT_FALSE(hidpi.frames.empty());
  EXPECT_EQ(hidpi.frames.back().view(), (rt::PixelRect{360, 0, 1440, 1920}));
  std::vector<nlohmann::json> taps;
  std::ifstream in(dir / "hidpi.jsonl");
  for (std::string line; std::getline(in, line);)
    if (auto e = nlohmann::json::parse(line); e["event"] == "tap") taps.push_back(e);
  ASSERT_EQ(taps.size(), 2u) << "the taps on the bars, just left and just right of the view, are no taps on it";
  EXPECT_EQ(taps[0]["x"], 270.0);
  EXPECT_EQ(taps[0]["y"], 480.0);
  EXPECT_EQ(taps[0]["object"], "Canvas/Centre");
  EXPECT_EQ(taps[1]["x"], 10.5);
  EXPECT_EQ(taps[1]["y"], 900.25);
}

// ---------------------------------------------------------------- --record

int keyCode(const char* name) {
  rt::KeyCode k;
  EXPECT_TRUE(rt::keyFromName(name, k)) << name;
  return k.code;
}

// A key down for one frame is a `key` line, one down longer a `hold` with its length, whether the press came
// from a script or from the device; the recording ends with the session's quit.
TEST_F(Shell, TheRecordingHasAOneFramePressAsAKeyAndALongerOneAsAHold) {
  using Kind = app::ScriptCommand::Kind;
  for (bool windowed : {false, true}) {
    SCOPED_TRACE(windowed ? "from the device" : "scripted");
    TappingVideo device;
    app::RunSetup s = setup(windowed ? "1 quit\n" : "0.5 key q\n0.6 hold w 0.25\n1 quit\n");
    s.options.record = dir / "rec.txt";
    if (windowed) {
      // Poll n comes before frame n, which starts at (n - 1) / 60 s.
      device.due = {{31, {rt::InputEvent::Kind::KeyDown, 0, 0, keyCode("q")}},
                    {32, {rt::InputEvent::Kind::KeyUp, 0, 0, keyCode("q")}},
                    {37, {rt::InputEvent::Kind::KeyDown, 0, 0, keyCode("w")}},
                    {52, {rt::InputEvent::Kind::KeyUp, 0, 0, keyCode("w")}}};
      s.video = &device;
      s.options.headless = false;
      s.windowed = true;
      s.fixedFrames = true;
    }
    ASSERT_EQ(app::runApp(s), 0);
    std::vector<app::ScriptCommand> rec;
    std::string error;
    ASSERT_TRUE(app::loadScript(dir / "rec.txt", rec, error)) << error;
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

// A device's presses are written where they were made on the view, a script's by the name it pressed; a release on
// a bar is a cancel. Each line reads back as the command written, so the session replays.
TEST_F(Shell, TheRecordingKeepsPressesReleasesAndCancelsInOrderWithTheTaps) {
  using Kind = app::ScriptCommand::Kind;
  TappingVideo device;
  device.width = 2160;
  device.height = 1920;
  auto at = [](rt::InputEvent::Kind kind, float viewX, float viewY, int pointer) {
    return rt::InputEvent{kind, 360 + 2 * viewX, 2 * viewY, 0, pointer};
  };
  device.due = {{31, at(rt::InputEvent::Kind::PointerDown, 270, 480, 0)},
                {40, at(rt::InputEvent::Kind::PointerUp, 10.5f, 900.25f, 0)},
                {40, at(rt::InputEvent::Kind::Tap, 10.5f, 900.25f, 0)},
                {41, at(rt::InputEvent::Kind::PointerDown, 100, 100, 4)},
                {45, {rt::InputEvent::Kind::PointerUp, 20, 960, 0, 4}},  // on the left bar
                {46, at(rt::InputEvent::Kind::PointerDown, 100, 100, 5)},
                {47, {rt::InputEvent::Kind::PointerCancel, 0, 0, 0, 5}}};
  app::RunSetup s = setup("0.9 press Centre\n0.95 release Centre\n1.2 quit\n");
  s.options.record = dir / "rec.txt";
  s.video = &device;
  s.options.headless = false;
  s.windowed = true;
  s.fixedFrames = true;
  ASSERT_EQ(app::runApp(s), 0);
  std::vector<app::ScriptCommand> rec;
  std::string error;
  ASSERT_TRUE(app::loadScript(dir / "rec.txt", rec, error)) << error;
  const struct {
    Kind kind;
    double time;
    float x, y;
    const char* name;
  } expected[] = {{Kind::PressAt, 0.5, 270, 480, ""},      {Kind::ReleaseAt, 0.65, 10.5f, 900.25f, ""},
                  {Kind::TapAt, 0.65, 10.5f, 900.25f, ""}, {Kind::PressAt, 40.0 / 60, 100, 100, ""},
                  {Kind::Cancel, 44.0 / 60, 0, 0, ""},     {Kind::PressAt, 45.0 / 60, 100, 100, ""},
                  {Kind::Cancel, 46.0 / 60, 0, 0, ""},     {Kind::Press, 0.9, 0, 0, "Centre"},
                  {Kind::Release, 0.95, 0, 0, "Centre"},   {Kind::Quit, 1.2, 0, 0, ""}};
  ASSERT_EQ(rec.size(), std::size(expected));
  for (size_t i = 0; i < rec.size(); ++i) {
    SCOPED_TRACE(app::formatCommand(rec[i]));
    EXPECT_EQ(rec[i].kind, expected[i].kind);
    EXPECT_NEAR(rec[i].time, expected[i].time, 1e-6);
    EXPECT_EQ(rec[i].name, expected[i].name);
    if (expected[i].kind == Kind::PressAt || expected[i].kind == Kind::ReleaseAt || expected[i].kind == Kind::TapAt) {
      EXPECT_EQ(rec[i].x, expected[i].x);
      EXPECT_EQ(rec[i].y, expected[i].y);
    }
  }
}

// The press commands: their forms, what they refuse, and the line each formats to, which parses back the same.
TEST(ScriptPress, PressReleaseAndCancelParseAndFormatBack) {
  std::vector<app::ScriptCommand> out;
  std::string error;
  ASSERT_TRUE(app::parseScript("1 press Mic\n1.5 release-at 10.25 -3\n2 press-at 0 7\n2.5 release A/B\n3 cancel\n", "s",
                               out, error))
      << error;
  const char* lines[] = {"1 press Mic", "1.5 release-at 10.25 -3", "2 press-at 0 7", "2.5 release A/B", "3 cancel"};
  ASSERT_EQ(out.size(), std::size(lines));
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(app::formatCommand(out[i]), lines[i]);
  const struct {
    const char* line;
    const char* error;
  } bad[] = {
      {"1 press\n", "s:1: missing argument for press (usage: TIME press NAME)"},
      {"1 release a b\n", "s:1: too many arguments for release (usage: TIME release NAME)"},
      {"1 press-at 1 x\n", "s:1: press-at needs two view pixel coordinates, got '1' 'x'"},
      {"1 release-at 1 2e7\n", "s:1: release-at needs two view pixel coordinates, got '1' '2e7'"},
      {"1 cancel now\n", "s:1: too many arguments for cancel (usage: TIME cancel)"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(app::parseScript(b.line, "s", out, error)) << b.line;
    EXPECT_EQ(error, b.error);
  }
}

// ---------------------------------------------------------------- the script's gif command

// Reads back every frame as one colour: the frame's background.
struct ReadableVideo : testsupport::FakeVideo {
  bool readPixels(rt::PixelRect region, std::vector<uint8_t>& rgba, std::string&) override {
    rt::Rgba8 c = frames.back().background();
    rgba.clear();
    for (int i = 0; i < region.width * region.height; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return true;
  }
};

struct CountingSink : app::AnimationSink {
  int* frames;
  bool* closed;
  std::vector<uint8_t>* first;
  size_t bytes;
  bool addFrame(const uint8_t* rgba, std::string&) override {
    if ((*frames)++ == 0) first->assign(rgba, rgba + bytes);
    return true;
  }
  bool close(std::string&) override { return *closed = true; }
};

TEST_F(Shell, AnAppLeftAlonePresentsNothingWhileTheRandomGreyPresentsEveryFrame) {
  // After the opening transition (2 s) nothing moves on the white board; the random grey background draws
  // a new grey every frame, so each of its frames is presented.
  struct Case {
    int background;
    bool everyFrame;
  };
  for (const Case c : {Case{0, false}, Case{app::kRandomGrey, true}}) {
    SCOPED_TRACE(c.background);
    video.frames.clear();
    std::ofstream(dir / "settings.json") << nlohmann::json{{app::names::kBackgroundKey, c.background}}.dump();
    app::RunSetup s = setup("4 quit\n");
    std::vector<size_t> presentedBy;  // presented frames after each frame
    s.afterFrame = [&](rt::Engine&) { presentedBy.push_back(video.frames.size()); };
    ASSERT_EQ(app::runApp(s), 0);
    ASSERT_EQ(presentedBy.size(), 241u);
    const size_t late = presentedBy.back() - presentedBy[180];  // the last second's 60 frames
    if (c.everyFrame) EXPECT_EQ(late, 60u);
    else EXPECT_EQ(late, 0u);
  }
}

TEST_F(Shell, AWindowShowsAFrameASixtiethOfASecondAtMostWhenItsDeviceDoesNotWaitForTheDisplay) {
  // The random grey presents every frame; a device whose presents return at once leaves the pace to the loop,
  // which waits for each frame's time (half a second of frames following the wall clock: 31 at most).
  std::ofstream(dir / "settings.json") << nlohmann::json{{app::names::kBackgroundKey, app::kRandomGrey}}.dump();
  app::RunSetup s = setup("");
  s.options.headless = false;
  s.options.seconds = 0.5;
  s.windowed = true;
  s.sleepWhenUnchanged = true;
  size_t ran = 0;
  s.afterFrame = [&](rt::Engine&) { ++ran; };
  ASSERT_EQ(app::runApp(s), 0);
  EXPECT_GE(ran, 2u);
  EXPECT_LE(ran, 31u);
  EXPECT_GT(video.frames.size(), ran / 2) << "the frames are presented (a grey may come twice in a row)";
}

TEST_F(Shell, GifCommandWritesHalfSizeFramesAtThirtyASecond) {
  ReadableVideo readable;
  app::RunSetup s = setup("0.5 gif a.gif 0.5\n");
  s.video = &readable;
  int frames = 0, width = 0, height = 0;
  double fps = 0;
  bool closed = false;
  std::vector<uint8_t> first;
  int ran = 0;
  s.afterFrame = [&](rt::Engine&) { ++ran; };
  s.openAnimation = [&](const fs::path& file, int w, int h, double f, std::string&) -> std::unique_ptr<app::AnimationSink> {
    EXPECT_EQ(file, "a.gif");
    width = w;
    height = h;
    fps = f;
    auto sink = std::make_unique<CountingSink>();
    sink->frames = &frames;
    sink->closed = &closed;
    sink->first = &first;
    sink->bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    return sink;
  };
  ASSERT_EQ(app::runApp(s), 0);
  EXPECT_EQ(width, 270);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(fps, 30);
  EXPECT_EQ(frames, 15) << "half a second at 30 frames a second";
  EXPECT_TRUE(closed);
  ASSERT_EQ(first.size(), 270u * 480u * 4u);
  EXPECT_EQ(first[0], 255) << "the white background, averaged 2x2, stays white";
  // The run lasts as long as the animation: from 0.5 s, 30 engine frames.
  EXPECT_NEAR(ran, 31 + 30, 1);
}

TEST_F(Shell, GifOnADeviceThatCannotReadPixelsFailsTheRun) {
  app::RunSetup s = setup("0.1 gif a.gif 0.2\n");
  int frames = 0;
  bool closed = false;
  std::vector<uint8_t> first;
  s.openAnimation = [&](const fs::path&, int, int, double, std::string&) -> std::unique_ptr<app::AnimationSink> {
    auto sink = std::make_unique<CountingSink>();
    sink->frames = &frames;
    sink->closed = &closed;
    sink->first = &first;
    sink->bytes = 0;
    return sink;
  };
  EXPECT_EQ(app::runApp(s), 1);
  EXPECT_EQ(frames, 0);
}

// ---------------------------------------------------------------- --watch

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes text over a file; the padding gives each version its own size, so a
// coarse modification clock cannot hide an edit.
void writeText(const fs::path& p, const std::string& text, int version) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text << std::string(static_cast<size_t>(version), ' ');
}

// Edits made between frames: a good edit is shown within a second, keeping the
// settings and the survivors; a bad one is refused with its place and the
// running scene is left as it is; the next good edit shows again.
TEST_F(Shell, WatchRebuildsTheSceneOnEditsAndKeepsItOnARefusal) {
  fs::path assets = dir / "assets";
  fs::remove_all(assets);
  fs::copy(TEST_SCENES, assets, fs::copy_options::recursive);
  fs::path board = assets / "scenes" / "board.json";
  const std::string original = readText(board);
  auto withSize = [&](const std::string& size) {
    std::string t = std::regex_replace(original, std::regex(R"("orthographicSize": 5)"), "\"orthographicSize\": " + size);
    EXPECT_NE(t, original);
    return t;
  };
  app::RunSetup s = setup("");
  s.options.assets = assets;
  s.options.watch = true;
  s.options.seconds = 4;
  s.options.trace = (dir / "trace.jsonl").string();

  auto camera = [](rt::Engine& e) -> rt::Camera* {
    rt::GameObject* g = e.find("Main Camera");
    return g ? g->getComponent<rt::Camera>() : nullptr;
  };
  auto transitioners = [](rt::Engine& e) {
    std::vector<rt::GameObject*> out;
    e.forEachObject([&](rt::GameObject& g) {
      if (g.getComponent<transitions::Transitioner>()) out.push_back(&g);
    });
    return out;
  };
  rt::Handle<rt::GameObject> survivor, rebuiltCamera;
  std::vector<std::string> failures;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  s.afterFrame = [&](rt::Engine& e) {
    uint64_t f = e.frameCount();
    if (f == 10) {
      auto t = transitioners(e);
      check(t.size() == 1, "one transition manager at the start");
      if (!t.empty()) survivor = rt::Handle<rt::GameObject>(t[0]);
      e.settings().setInt(app::names::kBackgroundKey, 2);
      writeText(board, withSize("7"), 1);
    } else if (f == 70) {  // a second later
      rt::Camera* c = camera(e);
      check(c && c->orthographicSize() == 7, "the edit shows within a second");
      rt::GameObject* cam = e.find("Main Camera");
      check(cam && cam->getComponent<app::camColor>()->BGChoose_Code == 2, "the rebuilt scene reads the kept settings");
      auto t = transitioners(e);
      check(t.size() == 1 && survivor && t[0] == survivor.get(), "the surviving transition manager is the same one");
      if (cam) rebuiltCamera = rt::Handle<rt::GameObject>(cam);
      writeText(board, withSize("\"wide\""), 2);
    } else if (f == 130) {
      check(rebuiltCamera && e.find("Main Camera") == rebuiltCamera.get(), "a refused file leaves the running scene");
      rt::Camera* c = camera(e);
      check(c && c->orthographicSize() == 7, "the refused edit changes nothing");
      writeText(board, withSize("9"), 3);
    } else if (f == 190) {
      rt::Camera* c = camera(e);
      check(c && c->orthographicSize() == 9, "the file mended shows again");
    }
  };
  ASSERT_EQ(app::runApp(s), 0);
  EXPECT_TRUE(failures.empty()) << failures.front();

  int loads = 0;
  std::vector<std::string> errors;
  std::istringstream trace(readText(dir / "trace.jsonl"));
  for (std::string line; std::getline(trace, line);) {
    auto e = nlohmann::json::parse(line);
    if (e["event"] == "scene_loaded") ++loads;
    if (e["event"] == "log" && e["level"] == "error") errors.push_back(e["message"]);
  }
  EXPECT_EQ(loads, 3) << "the first load and the two good edits";
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("board.json"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Main Camera"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("orthographicSize"), std::string::npos) << errors[0];
}

// The watcher stats what it watches before it reads anything: a scene file that became a FIFO is not opened (the
// rebuild the change asks for is refused by the loader, once, with its place), and a symbolic link is followed as
// it is at each look, so pointing it at another file is an edit.
TEST_F(Shell, WatchNeverOpensAFifoAndFollowsALinkAsItIs) {
  fs::path assets = dir / "watched";
  fs::path scenes = assets / "scenes";
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    fs::remove_all(assets);
    fs::copy(TEST_SCENES, assets, fs::copy_options::recursive);
    const std::string five = readText(scenes / "board.json");
    const std::string seven =
        std::regex_replace(five, std::regex(R"("orthographicSize": 5)"), "\"orthographicSize\": 7");
    ASSERT_NE(five, seven);
    if (!fifo) {
      // board.json links to one of two versions of one size and one time, apart from their camera size.
      writeText(scenes / "five.json", five, 0);
      writeText(scenes / "seven.json", seven, 0);
      fs::last_write_time(scenes / "seven.json", fs::last_write_time(scenes / "five.json"));
      fs::remove(scenes / "board.json");
      fs::create_symlink("five.json", scenes / "board.json");
    }
    app::RunSetup s = setup("");
    s.options.assets = assets;
    s.options.watch = true;
    s.options.seconds = 2;
    s.options.trace = (dir / "watch.jsonl").string();
    float size = 0;
    s.afterFrame = [&](rt::Engine& e) {
      if (e.frameCount() == 10) {
        fs::remove(scenes / "board.json");
        if (fifo) EXPECT_EQ(::mkfifo((scenes / "board.json").c_str(), 0600), 0);
        else fs::create_symlink("seven.json", scenes / "board.json");
      } else if (e.frameCount() == 70) {
        rt::GameObject* g = e.find("Main Camera");
        size = g ? g->getComponent<rt::Camera>()->orthographicSize() : 0;
      }
    };
    // A look blocked on the FIFO would never return: after a while the test opens it for writing, which lets such
    // a reader go on, and fails.
    auto run = std::async(std::launch::async, [&] { return app::runApp(s); });
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the run is blocked on the FIFO";
      std::ofstream(scenes / "board.json") << "{}";
    }
    EXPECT_EQ(run.get(), 0);
    int errors = 0;
    std::istringstream trace(readText(dir / "watch.jsonl"));
    for (std::string line; std::getline(trace, line);) {
      auto e = nlohmann::json::parse(line);
      if (e["event"] == "log" && e["level"] == "error") {
        ++errors;
        EXPECT_NE(e["message"].get<std::string>().find("board.json"), std::string::npos) << e["message"];
      }
    }
    EXPECT_EQ(errors, fifo ? 1 : 0);
    EXPECT_EQ(size, fifo ? 5 : 7) << (fifo ? "the refused FIFO leaves the scene" : "the link now names another file");
  }
}

// Templates edited again and again are held once: each rebuild frees the templates that the one before it
// replaced, once nothing refers to them, while those the surviving transition manager still uses stay.
TEST_F(Shell, WatchFreesTheTemplatesThatRebuildsReplace) {
  fs::path assets = dir / "edited";
  fs::remove_all(assets);
  fs::copy(TEST_SCENES, assets, fs::copy_options::recursive);
  fs::path board = assets / "scenes" / "board.json";
  const std::string original = readText(board);
  auto edition = [&](int n) {
    std::string t = std::regex_replace(original, std::regex(R"("Block": \{)"), "\"Block\": {\"tag\": \"v" + std::to_string(n) + "\",");
    EXPECT_NE(t, original);
    return t;
  };
  app::RunSetup s = setup("");
  s.options.assets = assets;
  s.options.watch = true;
  s.options.seconds = 5;
  s.options.trace = (dir / "edits.jsonl").string();
  constexpr int kEdits = 14, kEvery = 20;  // frames between edits: more than a look's 15
  // The objects that no scene holds: the templates (nothing awaits destruction between frames).
  auto templateObjects = [](rt::Engine& e) {
    size_t live = 0;
    e.forEachObject([&](rt::GameObject&) { ++live; });
    return e.objectCount() - live;
  };
  std::vector<size_t> held;
  bool survivorHasItsTemplate = false;
  s.afterFrame = [&](rt::Engine& e) {
    const uint64_t f = e.frameCount();
    if (f < 10 || (f - 10) % kEvery != 0) return;
    const int n = static_cast<int>((f - 10) / kEvery);
    if (n > 0) held.push_back(templateObjects(e));
    if (n < kEdits) writeText(board, edition(n + 1), n + 1);
    if (n == kEdits)
      e.forEachObject([&](rt::GameObject& g) {
        auto* t = g.getComponent<transitions::Transitioner>();
        if (!t) return;
        std::vector<const rt::GameObject*> roots;
        t->type().field("_transitionBlockTemplate")->templateRoots(*t, roots);
        survivorHasItsTemplate = roots.size() == 1 && roots[0]->isTemplate();
      });
  };
  ASSERT_EQ(app::runApp(s), 0);
  int loads = 0;
  std::istringstream trace(readText(dir / "edits.jsonl"));
  for (std::string line; std::getline(trace, line);)
    if (nlohmann::json::parse(line)["event"] == "scene_loaded") ++loads;
  EXPECT_EQ(loads, 1 + kEdits) << "every edit rebuilt the scene";
  ASSERT_EQ(held.size(), static_cast<size_t>(kEdits));
  // The first load's templates (the survivor's), the current ones and those the last rebuild replaced.
  for (size_t i = 2; i < held.size(); ++i) EXPECT_EQ(held[i], held[1]) << "after edit " << i + 1;
  EXPECT_GT(held[1], 0u);
  EXPECT_TRUE(survivorHasItsTemplate) << "the surviving transition manager keeps the templates it was built with";
}

}  // namespace

namespace {

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A page drives the run one frame at a time, windowed, with fixed 1/60 s frames; with the same script and seed
// it must trace exactly what the headless loop traces, quit line included.
TEST_F(Shell, ASteppedRunWithFixedFramesTracesWhatTheLoopTraces) {
  const std::string script = "0.5 tap-at 270 480\n1.2 key t\n1.5 quit\n";
  app::RunSetup looped = setup(script);
  looped.options.trace = (dir / "looped.jsonl").string();
  ASSERT_EQ(app::runApp(looped), 0);

  fs::remove(dir / "settings.json");
  app::RunSetup stepped = setup(script);
  stepped.options.headless = false;
  stepped.windowed = true;
  stepped.fixedFrames = true;
  stepped.options.trace = (dir / "stepped.jsonl").string();
  app::SteppedRun run(stepped);
  ASSERT_EQ(run.begin(), -1);
  int frames = 0;
  while (run.frame()) ++frames;
  EXPECT_FALSE(run.frame()) << "a finished run runs no more frames";
  EXPECT_EQ(run.end(), 0);
  EXPECT_EQ(run.end(), 0) << "ending twice is one end";
  EXPECT_EQ(frames + 1, 91);  // frames at 0, 1/60, ... 1.5 s; the last returns false

  const std::string a = readAll(dir / "looped.jsonl"), b = readAll(dir / "stepped.jsonl");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a.find("\"event\":\"tap\""), std::string::npos);
  EXPECT_EQ(a, b);
}

}  // namespace

namespace {

// A recording is a press of the microphone control and its release SECONDS later, both of its own line;
// one that would end past the last time a script may name is refused.
TEST(ScriptRecord, IsAPressAndALaterReleaseOfTheMicrophoneAndMustEndInTime) {
  std::vector<app::ScriptCommand> out;
  std::string error;
  ASSERT_TRUE(app::parseScript("1.5 record 2\n", "s", out, error)) << error;
  ASSERT_EQ(out.size(), 2u);
  for (const auto& c : out) {
    EXPECT_EQ(c.name, app::kMicrophoneControl);
    EXPECT_EQ(c.line, 1);
  }
  EXPECT_EQ(out[0].kind, app::ScriptCommand::Kind::Press);
  EXPECT_EQ(out[1].kind, app::ScriptCommand::Kind::Release);
  EXPECT_EQ(out[0].time, 1.5);
  EXPECT_EQ(out[1].time, 3.5);
  out.clear();
  EXPECT_FALSE(app::parseScript("1e9 record 5\n", "s", out, error));
  EXPECT_EQ(error, "s:1: a recording must end by 1e9 seconds");
}

// A script is refused past its limits with its place, and what a message quotes of it is cut short.
TEST(ScriptLimits, LongLinesWordsAndFilesAreRefusedAndNamesEchoedShort) {
  std::vector<app::ScriptCommand> out;
  std::string error;
  const std::string longName(5000, 'n');
  EXPECT_FALSE(app::parseScript("1 tap a\n1 tap " + longName + "\n", "s", out, error));
  EXPECT_EQ(error, "s:2: a line is at most 4096 bytes long");
  const std::string name(2000, 'x');
  EXPECT_FALSE(app::parseScript("1 tap " + name + "\n", "s", out, error));
  EXPECT_NE(error.find("'" + std::string(80, 'x') + "...' is longer than a name may be (1024 bytes)"), std::string::npos);
  EXPECT_LT(error.size(), 200u) << "the name is not echoed whole";
  EXPECT_FALSE(app::parseScript("1 " + std::string(500, 'j') + "\n", "s", out, error));
  EXPECT_LT(error.size(), 200u) << error;
  // A name at the word limit still plays; its warning quotes it cut short.
  EXPECT_TRUE(app::parseScript("1 tap " + std::string(1024, 'y') + "\n", "s", out, error)) << error;
  EXPECT_EQ(app::echoed(std::string(100, 'z')), std::string(80, 'z') + "...");
  EXPECT_EQ(app::echoed("\xC3\xA9" + std::string(100, 'z')).substr(0, 2), "\xC3\xA9");
  std::string cut = app::echoed(std::string(79, 'z') + "\xC3\xA9" + std::string(10, 'z'));
  EXPECT_EQ(cut, std::string(79, 'z') + "...") << "not cut inside a character";

  fs::path big = fs::temp_directory_path() / ("soundboard-big-" + std::to_string(::getpid()) + ".script");
  std::ofstream(big) << "1 quit\n";
  fs::resize_file(big, app::kMaxScriptBytes + 1);  // sparse: no disk is used
  EXPECT_FALSE(app::loadScript(big, out, error));
  EXPECT_NE(error.find("larger than 16 MB"), std::string::npos) << error;
  fs::remove(big);
}

}  // namespace
