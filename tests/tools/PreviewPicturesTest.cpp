// The preview tool's pictures, decoded and checked pixel by pixel: frames
// with SDL2_image, GIFs with giflib, the sheet against its geometry.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/Component.h"
#include "runtime/core/Reflection.h"
#include "tests/support/CommandRun.h"
#include "tests/support/Picture.h"
#include "tools/PreviewPictures.h"

namespace fs = std::filesystem;

namespace {

using testsupport::CommandRun;

CommandRun run(const std::string& args, const char* redirect = " 2>/dev/null") {
  return testsupport::runCommand(std::string(TRANSITION_PREVIEW) + " " + args + redirect);
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool near(Rgb o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
  friend bool operator<(Rgb a, Rgb b) { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); }
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  // Pixels of a region within tolerance of a colour.
  long count(Rgb c, int tolerance, int x0, int y0, int w, int h) const {
    long n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += at(x, y).near(c, tolerance);
    return n;
  }
  long count(Rgb c, int tolerance = 0) const { return count(c, tolerance, 0, 0, width, height); }
};

Image loadPng(const fs::path& file) {
  Image image;
  const programtest::Picture picture(file);
  if (!picture.ok()) return image;
  image.width = picture.width(), image.height = picture.height();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const programtest::Rgb c = picture.at(x, y);
      image.pixels.push_back({c.r, c.g, c.b});
    }
  return image;
}

// The app's first scene's block colour, as its template file gives it.
Rgb blockColor() {
  std::ifstream in(fs::path(SOUNDBOARD_ASSETS_DIR) / "templates/transitions.json");
  auto j = nlohmann::json::parse(in);
  auto c = j["templates"]["Transitioner"]["components"][0]["fields"]["_transitionBlockColor"]["rgba8"];
  return {c[0].get<int>(), c[1].get<int>(), c[2].get<int>()};
}

// The transition's nominal length from the same file: its pacing time plus the block animation.
double nominalSeconds() {
  std::ifstream in(fs::path(SOUNDBOARD_ASSETS_DIR) / "templates/transitions.json");
  auto j = nlohmann::json::parse(in);
  auto f = j["templates"]["Transitioner"]["components"][0]["fields"];
  return f["_transitionTime"].get<double>() + f["_transitionBlockAnimationTime"].get<double>();
}

class PreviewPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("preview-pictures-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The distinct colours of an image (small sets only: the chequer).
std::set<Rgb> colorsOf(const Image& image) { return {image.pixels.begin(), image.pixels.end()}; }

TEST_F(PreviewPictures, FramesShowNothingBeforeAndEverythingCoveredAfter) {
  const Rgb block = blockColor();
  // Per order: an Out transition starts on the bare chequer and ends covered; an In one the other way round.
  const char* orders[] = {"AllAtOnce", "CheckerBoard", "Random", "CornerWipe", "SideWipe",
                          "Lines",     "Diamond",      "Spiral", "Teeth"};
  for (const char* order : orders)
    for (const char* type : {"Out", "In"}) {
      SCOPED_TRACE(std::string(order) + " " + type);
      const bool out = std::string(type) == "Out";
      fs::path bare = dir / "bare.png", covered = dir / "covered.png";
      std::string common = std::string("--order ") + order + " --type " + type + " --seed 5";
      ASSERT_EQ(run(common + " --render " + bare.string() + " --progress " + (out ? "0" : "1")).exitCode, 0);
      ASSERT_EQ(run(common + " --render " + covered.string() + " --progress " + (out ? "1" : "0")).exitCode, 0);
      Image b = loadPng(bare), c = loadPng(covered);
      ASSERT_EQ(b.width, 270);
      ASSERT_EQ(b.height, 480);
      ASSERT_EQ(c.width, 270);
      // Uncovered: no block pixel, only the two chequer colours.
      EXPECT_EQ(b.count(block, 0), 0);
      std::set<Rgb> chequer = colorsOf(b);
      ASSERT_EQ(chequer.size(), 2u);
      // Covered: not one chequer pixel shows, and the block's own colour fills most of the frame
      // (the rest is the sprite's darker outline).
      for (Rgb q : chequer) EXPECT_EQ(c.count(q, 0), 0);
      EXPECT_GT(c.count(block, 0), static_cast<long>(c.pixels.size()) / 2);
    }
}

TEST_F(PreviewPictures, AFrameMidwayIsPartlyCoveredAndASeedRepeatsIt) {
  const Rgb block = blockColor();
  fs::path a = dir / "a.png", b = dir / "b.png";
  ASSERT_EQ(run("--order Random --seed 9 --render " + a.string() + " --progress 0.5").exitCode, 0);
  ASSERT_EQ(run("--order Random --seed 9 --render " + b.string() + " --progress 0.5").exitCode, 0);
  Image ia = loadPng(a), ib = loadPng(b);
  long blocks = ia.count(block, 0);
  EXPECT_GT(blocks, 0);
  EXPECT_LT(blocks, static_cast<long>(ia.pixels.size()) * 9 / 10);
  EXPECT_EQ(ia.pixels.size(), ib.pixels.size());
  EXPECT_TRUE(ia.pixels.size() == ib.pixels.size() &&
              std::equal(ia.pixels.begin(), ia.pixels.end(), ib.pixels.begin(),
                         [](Rgb x, Rgb y) { return !(x < y) && !(y < x); }));
}

TEST(PreviewStage, TheScenesOwnOrderStartsFromTheScenesSettings) {
  // The app's first scene plays Diamond with a random direction, resolved per play; a designer's
  // setting replaces it, and another order starts from its own defaults.
  std::set<std::string> directions, chosen;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    preview::StageConfig config;
    config.scene = fs::path(SOUNDBOARD_ASSETS_DIR) / "scenes/normal.json";
    config.order = "TransitionOrderDiamond";
    config.seed = seed;
    config.width = 54, config.height = 96;
    std::string error;
    auto stage = preview::PreviewStage::open(config, error);
    ASSERT_NE(stage, nullptr) << error;
    directions.insert(stage->settings()["_direction"].get<std::string>());
    config.configureOrder = [](rt::Component& order) {
      rt::FieldContext plain;
      order.type().field("_direction")->read(order, "Outward", plain);
    };
    stage.reset();  // one engine at a time
    stage = preview::PreviewStage::open(config, error);
    ASSERT_NE(stage, nullptr) << error;
    chosen.insert(stage->settings()["_direction"].get<std::string>());
  }
  EXPECT_EQ(directions, (std::set<std::string>{"Inward", "Outward"}));
  EXPECT_EQ(chosen, std::set<std::string>{"Outward"});
}

TEST_F(PreviewPictures, CameraOptionsFrameThePicture) {
  const Rgb block = blockColor();
  fs::path file = dir / "square.png";
  struct Case {
    std::string args;
    int width, height;
  } cases[] = {{"--ortho-size 5 --aspect 1 --width 9", 270, 270},       // the frame takes the view's shape
               {"--ortho-size 5 --aspect 1 --width 9 --size 100x50", 100, 50},  // unless --size says otherwise
               {"--perspective --fov 60 --width 5", 270, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(run("--order Lines --seed 1 --render " + file.string() + " --progress 1 " + c.args).exitCode, 0);
    Image image = loadPng(file);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_GT(image.count(block, 0), static_cast<long>(image.pixels.size()) / 2);
  }
}

// Checks a sheet's rows and columns: size, the cells at 0 and 1 (bare and covered for Out, the other way
// round for In), and a distinct label per row.
void checkSheet(const Image& sheet, const preview::SheetLayout& layout, Rgb block, bool out) {
  const preview::SheetGeometry g = preview::sheetGeometry(layout);
  ASSERT_EQ(sheet.width, g.width);
  ASSERT_EQ(sheet.height, g.height);
  const Rgb paper = sheet.at(0, sheet.height - 1);
  std::vector<std::vector<Rgb>> labels;
  for (size_t r = 0; r < layout.orders.size(); ++r) {
    SCOPED_TRACE(layout.orders[r]);
    const int y = g.cellY(static_cast<int>(r), layout.cellHeight);
    for (size_t c = 0; c < layout.moments.size(); ++c) {
      const int x = g.cellX(static_cast<int>(c), layout.cellWidth);
      const long cell = static_cast<long>(layout.cellWidth) * layout.cellHeight;
      long blocks = sheet.count(block, 0, x, y, layout.cellWidth, layout.cellHeight);
      const double bareAt = out ? 0 : 1, coveredAt = out ? 1 : 0;
      if (layout.moments[c] == bareAt) {
        EXPECT_EQ(blocks, 0) << "moment " << bareAt;
      } else if (layout.moments[c] == coveredAt) {
        EXPECT_GT(blocks, cell / 2) << "moment " << coveredAt;
      }
    }
    // The label: ink on the paper left of the row, different from every other row's.
    std::vector<Rgb> label;
    long ink = 0;
    for (int ly = y; ly < y + layout.cellHeight; ++ly)
      for (int lx = 0; lx < g.labelWidth; ++lx) {
        label.push_back(sheet.at(lx, ly));
        ink += !sheet.at(lx, ly).near(paper, 60);
      }
    EXPECT_GT(ink, 100) << "row " << r << " has no label";
    for (const auto& other : labels)
      EXPECT_FALSE(std::equal(label.begin(), label.end(), other.begin(), [](Rgb x, Rgb y) { return !(x < y) && !(y < x); }))
          << "row " << r << " repeats a label";
    labels.push_back(std::move(label));
  }
  // Each column's moment is written above it.
  for (size_t c = 0; c < layout.moments.size(); ++c) {
    long ink = 0;
    for (int y = 0; y < g.headerHeight; ++y)
      for (int x = g.cellX(static_cast<int>(c), layout.cellWidth); x < g.cellX(static_cast<int>(c), layout.cellWidth) + layout.cellWidth; ++x)
        ink += !sheet.at(x, y).near(paper, 60);
    EXPECT_GT(ink, 10) << "column " << c << " has no moment";
  }
}

TEST_F(PreviewPictures, SheetHasALabelledRowPerOrderAndAColumnPerMoment) {
  const Rgb block = blockColor();
  fs::path file = dir / "sheet.png";
  for (const char* type : {"Out", "In"}) {
    SCOPED_TRACE(type);
    CommandRun r = run(std::string("--sheet ") + file.string() + " --seed 2 --type " + type);
    ASSERT_EQ(r.exitCode, 0);
    preview::SheetLayout all;
    all.orders = {"TransitionOrderAllAtOnce", "TransitionOrderCheckerBoard", "TransitionOrderRandom",
                  "TransitionOrderCornerWipe", "TransitionOrderSideWipe",   "TransitionOrderLines",
                  "TransitionOrderDiamond",   "TransitionOrderSpiral",      "TransitionOrderTeeth"};
    all.moments = {0, 0.2, 0.4, 0.6, 0.8, 1};
    checkSheet(loadPng(file), all, block, std::string(type) == "Out");
  }
  // Chosen orders and moments, in the order given, at a chosen cell size.
  ASSERT_EQ(run("--sheet " + file.string() + " --order Spiral --order Teeth --moments 1,0,0.5 --size 60x100").exitCode,
            0);
  preview::SheetLayout two{{"TransitionOrderSpiral", "TransitionOrderTeeth"}, {1, 0, 0.5}, 60, 100};
  checkSheet(loadPng(file), two, block, true);
}

// A decoded GIF: its frames' pixels through each frame's colour map, and whether it loops.
struct Gif {
  int width = 0, height = 0, frames = 0;
  bool loops = false;
  std::vector<Image> images;
};

Gif decodeGif(const fs::path& file) {
  Gif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.string().c_str(), &error);
  if (!gif) return out;
  if (DGifSlurp(gif) == GIF_OK) {
    out.width = gif->SWidth, out.height = gif->SHeight, out.frames = gif->ImageCount;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      for (int e = 0; e < s.ExtensionBlockCount; ++e)
        if (s.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE && s.ExtensionBlocks[e].ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(s.ExtensionBlocks[e].Bytes), 11) == "NETSCAPE2.0")
          out.loops = true;
      const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
      Image image;
      image.width = s.ImageDesc.Width, image.height = s.ImageDesc.Height;
      for (int p = 0; p < image.width * image.height; ++p) {
        const GifColorType c = map->Colors[s.RasterBits[p]];
        image.pixels.push_back({c.Red, c.Green, c.Blue});
      }
      out.images.push_back(std::move(image));
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST_F(PreviewPictures, GifDecodesWithTheFramesOfTheWholeTransition) {
  const Rgb block = blockColor();
  struct Case {
    std::string args;
    double fps;
    int width, height;
  } cases[] = {{"", 30, 270, 480}, {" --fps 12 --size 90x160", 12, 90, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    fs::path file = dir / "t.gif";
    CommandRun r = run("--order Diamond --seed 4 --gif " + file.string() + c.args);
    ASSERT_EQ(r.exitCode, 0);
    Gif gif = decodeGif(file);
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    EXPECT_TRUE(gif.loops);
    // A frame every 1/fps from 0 to the end of the last block's animation, which is a few fixed steps
    // later than the nominal times add up to.
    const double nominal = nominalSeconds();
    EXPECT_GE(gif.frames, static_cast<int>(std::floor(nominal * c.fps)) + 1);
    EXPECT_LE(gif.frames, static_cast<int>(std::ceil((nominal + 0.1) * c.fps)) + 1);
    EXPECT_NE(r.output.find(std::to_string(gif.frames) + " frames"), std::string::npos) << r.output;
    ASSERT_FALSE(gif.images.empty());
    // Out: bare at the start, covered at the end (the palette per frame keeps the block's colour close).
    const Image& first = gif.images.front();
    const Image& last = gif.images.back();
    EXPECT_EQ(first.count(block, 12), 0);
    EXPECT_GT(last.count(block, 12), static_cast<long>(last.pixels.size()) / 2);
    // The middle frames move on: consecutive frames differ while blocks play.
    const Image& mid = gif.images[gif.images.size() / 2];
    const Image& next = gif.images[gif.images.size() / 2 + 1];
    EXPECT_NE(mid.count(block, 12), next.count(block, 12));
  }
}

TEST_F(PreviewPictures, BadPictureArgumentsExitWithTwoAndSayWhy) {
  fs::path noTransitioner = dir / "scenes/empty.json";
  fs::create_directories(noTransitioner.parent_path());
  std::ofstream(noTransitioner) << R"({"name": "Empty", "objects": [{"name": "Nothing"}]})";
  fs::path broken = dir / "scenes/broken.json";
  std::ofstream(broken) << R"({"name": "Broken", "objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})";
  const std::string png = (dir / "x.png").string();
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--order Spiral --render " + png, "--render needs --progress"},
      {"--order Spiral --render " + png + " --progress 1.5", "--progress takes progress values from 0 to 1"},
      {"--order Spiral --render " + png + " --progress nan", "--progress takes a finite number"},
      {"--order Spiral --progress 0.5", "--progress needs --render"},
      {"--render " + png + " --progress 0", "--order is required"},
      {"--order Spiral --render " + png + " --progress 0 --gif x.gif", "exclude each other"},
      {"--order Spiral --render " + png + " --progress 0 --dump", "--dump"},
      {"--order Spiral --grid 3x3 --render " + png + " --progress 0", "--grid draws no pictures"},
      {"--sheet " + png + " --moments 0,,1", "--moments takes a number"},
      {"--sheet " + png + " --moments 0,2", "--moments takes progress values from 0 to 1"},
      {"--order Spiral --moments 0,1 --gif x.gif", "--moments needs --sheet"},
      {"--order Spiral --gif x.gif --fps 0", "--fps takes 1 to 50"},
      {"--order Spiral --gif x.gif --fps 51", "--fps takes 1 to 50"},
      {"--order Spiral --render " + png + " --progress 0 --fps 10", "--fps needs --gif"},
      {"--order Spiral --gif x.gif --size 270", "--size takes WxH"},
      {"--order Spiral --gif x.gif --size 8x480", "each side takes 16 to 4096"},
      {"--order Spiral --dump --grid 3x3 --size 90x160", "--size needs"},
      {"--order Spiral --gif x.gif --scene " + (dir / "none.json").string(), "no such file"},
      {"--order Spiral --gif x.gif --scene " + noTransitioner.string(), "has no Transitioner"},
      {"--order Spiral --gif x.gif --scene " + broken.string(), "NoSuchType"},
      {"--order Spiral --gif x.gif --set _noSuchField=1", "has no field '_noSuchField'"},
      {"--order Spiral --gif x.gif --width -3", "the transition setup refused this transition"},
      {"--sheet " + png + " --order Spiral --order Teeth --set _startCorner=TopLeft",
       "none of the sheet's orders has a field '_startCorner'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    CommandRun r = run(c.args, " 2>&1");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(png));
}

// A sheet past its pixel bound is refused at once, before anything is drawn; 4096 x 4096 cells of nine orders
// would need gigabytes.
TEST_F(PreviewPictures, ASheetLargerThanItsBoundIsRefused) {
  const std::string png = (dir / "huge.png").string();
  CommandRun r = run("--sheet " + png + " --size 4096x4096", " 2>&1");
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("is larger than 16384 a side or 16777216 pixels"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(png));
  // Just within it: one order, one moment, the largest cell.
  r = run("--sheet " + png + " --order Spiral --moments 1 --size 3600x4096", " 2>&1");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// A picture that cannot be written is an error, not "wrote": exit 1.
TEST_F(PreviewPictures, APictureThatCannotBeWrittenExitsWithOne) {
  fs::create_directories(dir / "folder.png");
  for (const std::string& args : {std::string("--order Spiral --render /dev/full --progress 0.5"),
                                  std::string("--order Spiral --sheet /dev/full --moments 0.5"),
                                  "--order Spiral --render " + (dir / "folder.png").string() + " --progress 0.5"}) {
    CommandRun r = run(args, " 2>&1");
    EXPECT_EQ(r.exitCode, 1) << args << " -> " << r.output;
    EXPECT_EQ(r.output.find("wrote"), std::string::npos) << args << " -> " << r.output;
  }
}

TEST_F(PreviewPictures, ProgressBarOnlyOnATerminalAndHelpDescribesThePictures) {
  fs::path file = dir / "t.gif";
  // A pipe: no bar.
  CommandRun piped = run("--order Spiral --gif " + file.string(), " 2>&1 >/dev/null");
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.output, "");
  // A terminal (a pseudo-terminal made by script): the bar runs to 100%.
  std::string command = "script -qec \"" + std::string(TRANSITION_PREVIEW) + " --order Spiral --gif " + file.string() +
                        " >/dev/null\" /dev/null";
  CommandRun terminal = testsupport::runCommand(command);
  EXPECT_EQ(terminal.exitCode, 0);
  const std::string& tty = terminal.output;
  EXPECT_NE(tty.find("100%"), std::string::npos) << tty;
  EXPECT_NE(tty.find("#"), std::string::npos) << tty;

  CommandRun help = run("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--render", "--progress", "--sheet", "--moments", "--gif", "--fps", "--size", "--scene",
                             "chequer", "first scene"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

}  // namespace
