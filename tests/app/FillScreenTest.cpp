// The shipped board on outputs of every portrait shape, through the run loop with a fake video device: the view
// takes the output's shape, the controls keep their size on their edges and clear of covered edges, a tap made in
// output pixels plays the sound button under it, and the opening cover reaches every edge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppRunner.h"
#include "runtime/Engine.h"
#include "runtime/draw/Camera.h"
#include "runtime/draw/Letterbox.h"
#include "runtime/ui/Accessibility.h"
#include "runtime/ui/UIRect.h"
#include "tests/support/FakeVideo.h"

namespace {

namespace fs = std::filesystem;

constexpr int kButtons = 5;

std::string soundButton(int b) { return "System/Board/SoundButton" + std::to_string(b); }

// An output whose taps are placed, at the poll they are due, on the centre of a sound button as the last frame
// laid it out, in output pixels through the last frame's letterbox, as a person's finger would land.
struct TouchScreen : testsupport::FakeVideo {
  rt::Insets insets;
  rt::Engine* engine = nullptr;  // set after each frame
  int firstTap = 0;              // the 1-based poll of the first button's tap; one button a poll from there
  int polls = 0;

  rt::Insets safeInsets() const override { return insets; }
  void pollEvents(std::vector<rt::InputEvent>& out) override {
    ++polls;
    const int b = polls - firstTap;
    if (!engine || b < 0 || b >= kButtons) return;
    rt::GameObject* system = engine->find("System");
    rt::GameObject* board = system ? system->findChild("Board") : nullptr;
    rt::GameObject* g = board ? board->findChild("SoundButton" + std::to_string(b)) : nullptr;
    if (!g) return;
    const rt::ScreenRect r = g->getComponent<rt::UIRect>()->screenRect();
    const rt::Letterbox box = rt::Letterbox::fit(engine->screenWidth(), engine->screenHeight(), width, height);
    float x = 0, y = 0;
    box.toOutput(r.x + r.width / 2, r.y + r.height / 2, x, y);
    out.push_back({rt::InputEvent::Kind::Tap, x, y});
  }
};

struct FillScreen : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("soundboard-fill-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // A windowed run of the shipped scenes on the device, frames of 1/60 s, ending at `seconds`.
  app::RunSetup setup(TouchScreen& device, double seconds) {
    app::RunSetup s;
    s.options.assets = fs::path(SOUNDBOARD_ASSETS_DIR);
    s.options.settings = dir / "settings.json";
    s.options.seed = 1;
    s.options.seconds = seconds;
    s.options.trace = (dir / "trace.jsonl").string();
    s.video = &device;
    s.windowed = true;
    s.fixedFrames = true;
    s.afterFrame = [&device](rt::Engine& e) { device.engine = &e; };
    return s;
  }
  std::vector<nlohmann::json> events(const std::string& kind) {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir / "trace.jsonl");
    for (std::string line; std::getline(in, line);)
      if (auto e = nlohmann::json::parse(line); e["event"] == kind) out.push_back(e);
    return out;
  }
};

struct Output {
  const char* what;
  int width, height;
  rt::Insets insets;  // output pixels
};

// Portrait phones from 9:16 to 9:21 and tablets at 3:4, at one to three pixels a point, some with a notch and a
// home bar.
const Output kPortrait[] = {
    {"1080 x 1920", 1080, 1920, {}},
    {"1080 x 1920 with a status bar", 1080, 1920, {72, 0, 0, 0}},
    {"600 x 1300", 600, 1300, {}},
    {"390 x 844 points at 3 pixels a point, notch and home bar", 1170, 2532, {141, 0, 102, 0}},
    {"9:21 with a notch", 1080, 2520, {120, 0, 60, 0}},
    {"768 x 1024", 768, 1024, {}},
    {"768 x 1024 points at 2 pixels a point, a bar at the top", 1536, 2048, {48, 0, 40, 0}},
};

TEST_F(FillScreen, TheBoardFillsEveryPortraitOutputAndATapOnEachSoundButtonPlaysIt) {
  // The reference layout: where each sound button sits from the bottom edge, and the settings button from the
  // top-right corner, on the 540 x 960 screen.
  std::vector<rt::ScreenRect> reference;
  rt::ScreenRect referenceSettings;
  {
    TouchScreen plain;
    app::RunSetup s = setup(plain, 0.1);
    s.afterFrame = [&](rt::Engine& e) {
      reference.clear();
      for (int b = 0; b < kButtons; ++b) {
        rt::GameObject* g = e.find("System")->findChild("Board")->findChild("SoundButton" + std::to_string(b));
        reference.push_back(g->getComponent<rt::UIRect>()->screenRect());
      }
      referenceSettings = e.find("System")->findChild("Board")->findChild("SettingsButton")->getComponent<rt::UIRect>()->screenRect();
    };
    ASSERT_EQ(app::runApp(s), 0);
  }
  ASSERT_EQ(reference.size(), static_cast<size_t>(kButtons));

  for (const Output& o : kPortrait) {
    SCOPED_TRACE(o.what);
    TouchScreen device;
    device.width = o.width;
    device.height = o.height;
    device.insets = o.insets;
    device.firstTap = 151;  // frame 151 starts at 2.5 s, after the opening transition
    app::RunSetup s = setup(device, 2.6);
    struct Control {
      std::string path;
      rt::ScreenRect rect;
    };
    std::vector<Control> controls;  // the shown controls a tap acts on, as the last frame laid them out
    int screenW = 0, screenH = 0;
    rt::Insets safe;
    std::vector<rt::ScreenRect> buttons;
    rt::ScreenRect settings;
    s.afterFrame = [&](rt::Engine& e) {
      device.engine = &e;
      controls.clear();
      for (const rt::AccessibleNode& n : rt::Accessibility::nodes(e))
        if (n.shown && n.control) controls.push_back({n.object->path(), n.rect});
      screenW = e.screenWidth();
      screenH = e.screenHeight();
      safe = e.safeInsets();
      buttons.clear();
      rt::GameObject* board = e.find("System")->findChild("Board");
      for (int b = 0; b < kButtons; ++b)
        buttons.push_back(board->findChild("SoundButton" + std::to_string(b))->getComponent<rt::UIRect>()->screenRect());
      settings = board->findChild("SettingsButton")->getComponent<rt::UIRect>()->screenRect();
    };
    ASSERT_EQ(app::runApp(s), 0);

    // The view reaches every edge of the output: no band of any colour above, below or beside it.
    ASSERT_FALSE(device.frames.empty());
    const rt::PixelRect v = device.frames.back().view();
    EXPECT_LE(v.x, 0);
    EXPECT_LE(v.y, 0);
    EXPECT_GE(v.x + v.width, o.width);
    EXPECT_GE(v.y + v.height, o.height);

    // The controls keep their size, and their place from the edge they are anchored to, inside the safe area.
    const float safeBottom = static_cast<float>(screenH) - safe.bottom;
    const float safeRight = static_cast<float>(screenW) - safe.right;
    for (int b = 0; b < kButtons; ++b) {
      SCOPED_TRACE(b);
      EXPECT_FLOAT_EQ(buttons[b].width, reference[b].width);
      EXPECT_FLOAT_EQ(buttons[b].height, reference[b].height);
      EXPECT_FLOAT_EQ(safeBottom - buttons[b].y, 960 - reference[b].y) << "as far from the bottom as at 9:16";
      EXPECT_FLOAT_EQ(buttons[b].x - static_cast<float>(screenW) / 2, reference[b].x - 270) << "centred as at 9:16";
    }
    EXPECT_FLOAT_EQ(safeRight - settings.x, 540 - referenceSettings.x);
    EXPECT_FLOAT_EQ(settings.y - safe.top, referenceSettings.y);
    // Nothing that can be tapped lies under a covered edge.
    ASSERT_FALSE(controls.empty());
    for (const Control& n : controls) {
      SCOPED_TRACE(n.path);
      EXPECT_GE(n.rect.x, safe.left);
      EXPECT_GE(n.rect.y, safe.top);
      EXPECT_LE(n.rect.x + n.rect.width, safeRight);
      EXPECT_LE(n.rect.y + n.rect.height, safeBottom);
    }

    // Each tap, made in output pixels, reached its sound button and played a sound.
    const auto taps = events("tap");
    ASSERT_EQ(taps.size(), static_cast<size_t>(kButtons));
    for (int b = 0; b < kButtons; ++b) EXPECT_EQ(taps[b]["object"], soundButton(b)) << taps[b].dump();
    EXPECT_EQ(events("sound").size(), static_cast<size_t>(kButtons));
  }
}

// The opening transition's first frame covers the whole output, whatever its portrait shape: the grid follows the
// taller or wider camera.
TEST_F(FillScreen, TheOpeningCoverReachesEveryEdge) {
  for (const Output& o : kPortrait) {
    SCOPED_TRACE(o.what);
    TouchScreen device;
    device.width = o.width;
    device.height = o.height;
    ASSERT_EQ(app::runApp(setup(device, 1.0 / 60)), 0);
    ASSERT_FALSE(device.frames.empty());
    const rt::DrawList& first = device.frames.front();
    uint32_t block = 0;
    for (const auto& [file, id] : device.textures)
      if (file.find("block.png") != std::string::npos) block = id;
    ASSERT_NE(block, 0u);
    // The blocks are the last batch: every block in its covering pose, side by side.
    ASSERT_FALSE(first.batches().empty());
    const rt::DrawBatch& last = first.batches().back();
    ASSERT_EQ(last.texture, block);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (uint32_t i = last.firstVertex; i < last.firstVertex + last.vertexCount; ++i) {
      const rt::DrawVertex& p = first.vertices()[i];
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_LE(minX, 0);
    EXPECT_LE(minY, 0);
    EXPECT_GE(maxX, o.width);
    EXPECT_GE(maxY, o.height);
  }
}

// A phone turned to landscape keeps the portrait view whole, centred between bars of the background colour,
// and its taps still land.
TEST_F(FillScreen, ALandscapeOutputKeepsThePortraitViewWholeAndCentred) {
  TouchScreen device;
  device.width = 2532;
  device.height = 1170;
  device.firstTap = 151;
  app::RunSetup s = setup(device, 2.6);
  rt::Rgba8 background{};
  s.afterFrame = [&](rt::Engine& e) {
    device.engine = &e;
    background = rt::toRgba8(rt::Camera::main(e)->backgroundColor());
  };
  ASSERT_EQ(app::runApp(s), 0);
  ASSERT_FALSE(device.frames.empty());
  const rt::DrawList& f = device.frames.back();
  const rt::PixelRect v = f.view();
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.height, 1170);
  EXPECT_LT(v.width, v.height) << "portrait";
  EXPECT_NEAR(v.x + v.width / 2.0, 2532 / 2.0, 1) << "centred";
  // The output is cleared to the camera's background, bars and all.
  EXPECT_EQ(f.background(), background);
  EXPECT_EQ(events("sound").size(), static_cast<size_t>(kButtons));
}

}  // namespace
