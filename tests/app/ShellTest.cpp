// The app's run loop linked with the runtime and no backend: a fake video device stands in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AppRunner.h"
#include "app/Script.h"
#include "tests/support/FakeVideo.h"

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

TEST_F(Shell, EveryFrameIsPresentedWithTheBlocksInOneBatchAboveTheUi) {
  // At 0.9 s the blocks are shrinking and the ad banner (drawn above them once loaded, at 1 s) is not up yet.
  ASSERT_EQ(app::runApp(setup("0.9 screenshot mid.png\n0.9 quit\n")), 0);
  ASSERT_EQ(video.frames.size(), 55u);  // frames start at 0, 1/60, ... 0.9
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
  // 1080 / 960 = 1.125 output pixels per view pixel; the 607.5-pixel-wide view is centred.
  EXPECT_EQ(f.view(), (rt::PixelRect{236, 0, 608, 1080}));
  ASSERT_EQ(video.screenshots.size(), 1u);
  EXPECT_EQ(video.screenshots[0].second, f.view());
  for (const auto& v : f.vertices()) {
    EXPECT_GE(v.x, 236 - 80.f) << "the grid's margin may reach past the view, not much further";
    EXPECT_LE(v.x, 236 + 608 + 80.f);
  }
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
