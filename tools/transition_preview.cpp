// transition-preview: builds one transition order's grid and groups headless
// and prints them, for whoever designs a transition. The --dump JSON is read
// by tools outside the project, so its form stays fixed. It also draws the
// transition as the app plays it from a scene: one frame, a contact sheet of
// orders by moments, or an animated GIF.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"
#include "runtime/scene/SceneLoader.h"
#include "tools/PreviewPictures.h"
#include "transitions/Register.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionOrder.h"
#include "transitions/TransitionSetup.h"

namespace {

using transitions::TransitionOrder;
using transitions::TransitionType;

// Full class names. parse() checks every --order against this list, and a sheet without --order
// shows its rows in this sequence. The footer's short names and the help's "all nine" are typed by
// hand, so a change here has to be carried over to them.
constexpr const char* kOrders[] = {
    "TransitionOrderAllAtOnce", "TransitionOrderCheckerBoard", "TransitionOrderRandom",
    "TransitionOrderCornerWipe", "TransitionOrderSideWipe",   "TransitionOrderLines",
    "TransitionOrderDiamond",   "TransitionOrderSpiral",      "TransitionOrderTeeth",
};
// Put in front of an --order that does not already start with it, so Spiral and
// TransitionOrderSpiral reach the lookup as the same name.
constexpr std::string_view kPrefix = "TransitionOrder";
// Measured: a grid takes about 0.75 KB a block built and 1.0 KB playing in the app, and this tool about
// 1.5 KB a block with its dump (0.74 GB at 500,000 blocks, where 4,000,000 took 5.7 GB). 500,000 blocks
// stay within the memory a phone gives an app, and well above the largest grid a valid scene asks for
// (60 blocks across an aspect of 0.05: 61 x 1221 = 74,481 blocks).
constexpr long long kMaxCells = 500'000;

// The ranges scene data accepts for a camera; a preview outside them shows nothing the app could play.
struct Range {
  // Spelled with its dashes, because cameraValue() quotes it in refusals.
  const char* option;
  // Both ends are accepted values.
  float min, max;
};
// These four ranges are repeated as plain text in footer(), which does not follow a change made
// here.
constexpr Range kAspect{"--aspect", 0.05f, 20.0f};
constexpr Range kFieldOfView{"--fov", 1.0f, 179.0f};
constexpr Range kNearClip{"--near", 0.001f, 1000.0f};
constexpr Range kOrthoSize{"--ortho-size", 0.001f, 100000.0f};

// Ends the process with exit code 2, so callers need no else or return after it and may rely on
// the checked condition from there on. It leaves through std::exit, which does not run the
// destructors of the callers' local objects.
[[noreturn]] void bad(const std::string& message) {
  std::fprintf(stderr, "transition-preview: %s\n(see --help)\n", message.c_str());
  std::exit(2);
}

// Converts the whole of text or refuses it. std::from_chars skips no leading spaces and takes no
// plus sign, and a value too large for N comes back as an error instead of wrapping. For an
// unsigned N a minus sign is refused as well, so --seed -1 does not turn into a huge seed.
template <class N>
N number(std::string_view option, std::string_view text) {
  N value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer has to be checked too: "12px" converts to 12 without an error and stops at the
  // p.
  if (ec != std::errc() || end != text.data() + text.size())
    bad(std::string(option) + " takes a number, got '" + std::string(text) + "'");
  // std::from_chars reads "inf" and "nan" as valid floating-point values, so they have to be
  // turned away separately.
  if constexpr (std::is_floating_point_v<N>)
    if (!std::isfinite(value)) bad(std::string(option) + " takes a finite number, got '" + std::string(text) + "'");
  return value;
}

// A camera value within the scene data's range for it.
float cameraValue(const Range& range, const std::string& text) {
  // Parsed as a float because the bounds are floats: 0.05 then equals the lower aspect bound
  // exactly, whereas the double 0.05 is slightly less than 0.05f and would be refused.
  float value = number<float>(range.option, text);
  if (!(value >= range.min && value <= range.max)) {
    char bounds[64];
    // %g rounds to six significant digits, so the float bound reads 0.05 and not 0.0500000007.
    std::snprintf(bounds, sizeof bounds, "%g to %g", static_cast<double>(range.min), static_cast<double>(range.max));
    bad(std::string(range.option) + " " + text + " lies outside the range a scene's camera accepts (" + bounds +
        "): a scene would have refused this camera");
  }
  return value;
}

// A float as its shortest decimal, so that the JSON shows 0.6875 and 2.1728394 rather than double noise.
double shortFloat(float f) {
  // std::to_chars gives the fewest digits that still read back as the same float, and strtod turns
  // them into the nearest double. 0.1f widened directly would print as 0.10000000149011612; this
  // way it prints as 0.1. The std::string in between supplies the terminating zero that strtod
  // needs and to_chars does not write.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::strtod(std::string(buf, end).c_str(), nullptr) : static_cast<double>(f);
}

// What a picture run writes.
enum class Picture { None, Render, Sheet, Gif };

// The command line after checking. parse() fills it, and the printing and picture paths read it.
// The ...Set flags tell a value the user gave from a default, which matters for pictures, where a
// value not given is left to the scene.
struct Options {
  // The last --order given, as a full class name; empty for a sheet run without --order.
  std::string order;
  // Full class names without duplicates, in the sequence they were first given.
  std::vector<std::string> orders;  // every --order given, for a sheet
  bool grid = false;
  int columns = 0, rows = 0;
  bool orthoSizeSet = false, aspectSet = false, widthSet = false, fovSet = false, nearSet = false, perspective = false;
  float orthoSize = 0, aspect = 0, fov = 60, nearClip = 0.3f;
  int width = 0;
  // Field and value text in command-line order, not yet checked against an order's fields;
  // applySettings() does that once the order's type is known.
  std::vector<std::pair<std::string, std::string>> sets;
  TransitionType type = TransitionType::Out;
  bool seeded = false;
  uint64_t seed = 0;
  bool dump = false;
  Picture picture = Picture::None;
  std::string file;  // the picture's file
  std::filesystem::path scene;
  double progress = 0;
  // Replaced as a whole, not extended, when --moments is given.
  std::vector<double> moments{0, 0.2, 0.4, 0.6, 0.8, 1};
  double fps = 30;
  int sizeWidth = 270, sizeHeight = 480;
  // True after an explicit --size, which keeps --aspect from changing the height.
  bool sizeSet = false;
};

// Picture sizes and rates a preview accepts.
constexpr int kMinSide = 16, kMaxSide = 4096;
constexpr double kMinFps = 1, kMaxFps = 50;  // a GIF's delays are whole centiseconds; above 50 fps viewers slow it

// Put together at run time so that the block limit in the text follows kMaxCells; the other
// numbers in it are fixed text.
std::string footer() {
  return "Short order names: AllAtOnce, CheckerBoard, Random, CornerWipe, SideWipe, Lines, Diamond, Spiral, Teeth.\n"
         "Use --grid CxR, or --ortho-size, --aspect and --width (with --perspective, also --fov and --near).\n"
         "Camera-sized grids go through the transition setup exactly as a transition does; the camera values\n"
         "take the ranges a scene's camera accepts: aspect 0.05 to 20, field of view 1 to 179, near clip\n"
         "distance 0.001 to 1000, orthographic size 0.001 to 100000.\n"
         "A grid of more than " +
         std::to_string(kMaxCells) +
         " blocks is refused: at about 1.5 KB a block that bounds a run by the memory a\n"
         "phone gives an app (0.74 GB).\n"
         "\n"
         "Pictures (--render, --sheet, --gif) play the transition as the app does: the block template's six\n"
         "curves, sprite and colour, the block animation time, the transition time and the width in blocks come\n"
         "from the Transitioner of --scene (default: the app's first scene), framed by that scene's camera; the\n"
         "camera options and --width override it, --order, --set, --type and --seed choose what plays (the\n"
         "order of the scene's order template starts from the scene's settings of it). --grid draws no pictures.\n"
         " Progress 0 is the frame the transition starts on, 1 the end of the last block's\n"
         "animation. Cells the blocks do not cover show a grey chequer. A bar on stderr shows how far a sheet\n"
         "or GIF has got when stderr is a terminal; the file written is reported on stdout.\n"
         "Bad arguments: a message on stderr and exit code 2; a picture that cannot be written: exit code 1.";
}

// A WxH size of whole pixels within the sides a picture accepts.
void sizeOf(const std::string& text, int& width, int& height) {
  // Splits at the first x, so 270x480 gives 270 and 480. In 1x2x3 the height text would be "2x3",
  // which number() refuses because it does not convert to its end.
  std::string_view t = text;
  size_t x = t.find('x');
  if (x == std::string_view::npos) bad("--size takes WxH, for example 270x480, got '" + text + "'");
  width = number<int>("--size", t.substr(0, x));
  height = number<int>("--size", t.substr(x + 1));
  if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide)
    bad("--size " + text + ": each side takes " + std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) +
        " pixels");
}

// A progress value: a finite number from 0 to 1.
double progressValue(const char* option, std::string_view text) {
  double p = number<double>(option, text);
  // Stated as "not inside the range", a form that a NaN would fail as well.
  if (!(p >= 0 && p <= 1)) bad(std::string(option) + " takes progress values from 0 to 1, got '" + std::string(text) + "'");
  return p;
}

// The picture options: which picture, its file and its settings, each checked against the picture it belongs to.
template <class Given>
void parsePictures(Options& o, const Given& given, const std::string& scene, const std::string& render,
                   const std::string& progress, const std::string& sheet, const std::string& moments,
                   const std::string& gif, const std::string& fps, const std::string& size) {
  // Counts the picture options so that two different ones are noticed. The conflict checks come
  // first; after them o.picture stands for the single picture asked for, and the checks further
  // down compare against it.
  int pictures = 0;
  if (given("--render")) o.picture = Picture::Render, o.file = render, ++pictures;
  if (given("--sheet")) o.picture = Picture::Sheet, o.file = sheet, ++pictures;
  if (given("--gif")) o.picture = Picture::Gif, o.file = gif, ++pictures;
  if (pictures > 1) bad("--render, --sheet and --gif exclude each other: one picture a run");
  // An option can be given with an empty value, in which case it counts as given but names no
  // file.
  if (pictures == 1 && o.file.empty()) bad("the picture needs a file name");
  if (pictures == 1 && o.dump) bad("--dump prints the grid; it does not go with a picture");
  if (pictures == 1 && o.grid) bad("--grid draws no pictures: a picture shows the grid as the scene's camera sees it");
  if (given("--progress") && o.picture != Picture::Render) bad("--progress needs --render");
  if (o.picture == Picture::Render) {
    // The default progress of 0 is not used silently: a frame has to say which moment it shows.
    if (!given("--progress")) bad("--render needs --progress P (0 to 1)");
    o.progress = progressValue("--progress", progress);
  }
  if (given("--moments")) {
    if (o.picture != Picture::Sheet) bad("--moments needs --sheet");
    // The defaults go first, otherwise the given values would be added behind them.
    o.moments.clear();
    std::string_view rest = moments;
    while (true) {
      // For "0,0.5,1" the passes take 0, then 0.5, then 1. Without a further comma, find() returns
      // npos, substr() takes all that is left and the loop ends. A trailing comma leaves an empty
      // last piece, which number() refuses.
      size_t comma = rest.find(',');
      o.moments.push_back(progressValue("--moments", rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (o.moments.size() > 100) bad("--moments takes at most 100 values");
  }
  if (given("--fps")) {
    if (o.picture != Picture::Gif) bad("--fps needs --gif");
    o.fps = number<double>("--fps", fps);
    // Fractions such as 12.5 are fine; both limits are included.
    if (!(o.fps >= kMinFps && o.fps <= kMaxFps)) bad("--fps takes 1 to 50 frames a second, got '" + fps + "'");
  }
  if (given("--size")) {
    if (o.picture == Picture::None) bad("--size needs --render, --sheet or --gif");
    sizeOf(size, o.sizeWidth, o.sizeHeight);
    o.sizeSet = true;
  } else if (o.picture == Picture::Sheet) {
    // Half the default frame on each side. sizeSet stays false, so parse() may still fit the cell
    // height to --aspect.
    o.sizeWidth = 135, o.sizeHeight = 240;
  }
  if (given("--scene")) {
    if (o.picture == Picture::None) bad("--scene needs --render, --sheet or --gif");
    o.scene = scene;
    // With an error_code the check reports a failure as false instead of throwing. A directory
    // also counts as "no such file" here.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.scene, ec)) bad("--scene " + scene + ": no such file");
  } else if (o.picture != Picture::None) {
    std::string error;
    // Without --scene the first entry of the app's scene list is used, its path taken relative to
    // the assets folder. A list that opens but holds no scene is refused before file(0) is asked
    // for.
    auto list = rt::SceneLoader::open(SOUNDBOARD_ASSETS_DIR, error);
    if (!list || list->count() == 0) bad("the app's scene list cannot be read (" + error + "): give --scene FILE");
    o.scene = std::filesystem::path(SOUNDBOARD_ASSETS_DIR) / list->file(0);
  }
  // Any --order given replaces the full set; the list is not added to it.
  if (o.picture == Picture::Sheet && o.orders.empty()) o.orders.assign(std::begin(kOrders), std::end(kOrders));
}

// Reads the arguments in two stages: the library collects them as text, then the values are
// converted and checked against each other. It returns options that passed these checks, or ends
// the process through bad() or after printing the help.
Options parse(int argc, char** argv) {
  CLI::App app("Builds one transition order's grid and groups headless and prints them.", "transition-preview");
  app.footer(footer());
  app.get_formatter()->column_width(26);
  app.allow_extras();  // reported below in the tool's own words
  // Values are taken as text and checked here, so that every refusal names the option and the value.
  std::string grid, orthoSize, aspect, width, fov, nearClip, type, seed;
  std::string scene, render, progress, sheet, moments, gif, fps, size;
  // Vectors, because --order and --set may be repeated and each occurrence counts; the options
  // taken as a single string use the policy below.
  std::vector<std::string> sets, orders;
  bool perspective = false, dump = false;
  const auto last = CLI::MultiOptionPolicy::TakeLast;  // an option given twice: the last one counts
  // allow_extra_args(false) gives each --order exactly one value. A vector option would otherwise
  // also take the words behind it, and a stray word would be reported as an unknown order and not
  // as an unknown argument.
  app.add_option("--order", orders,
                 "the order's class name (TransitionOrderSpiral, ...) or its short name (Spiral); the last one "
                 "counts, except for --sheet, which shows a row for each")
      ->type_name("NAME")
      ->allow_extra_args(false);
  app.add_option("--grid", grid, "C columns and R rows of block size 1; the order's Setup is called directly, scale 1")
      ->type_name("CxR")
      ->multi_option_policy(last);
  app.add_option("--ortho-size", orthoSize, "the camera's orthographic size (half the view height)")
      ->type_name("S")
      ->multi_option_policy(last);
  app.add_option("--aspect", aspect, "the camera's aspect (view width / view height)")
      ->type_name("A")
      ->multi_option_policy(last);
  app.add_option("--width", width, "the requested width in blocks (made odd)")->type_name("W")->multi_option_policy(last);
  // disable_flag_override() makes the library refuse a form like --perspective=false; the catch
  // below rewords that refusal.
  app.add_flag("--perspective", perspective, "a perspective camera instead of an orthographic one (needs --fov)")
      ->disable_flag_override();
  app.add_option("--fov", fov, "the perspective camera's vertical field of view in degrees")
      ->type_name("F")
      ->multi_option_policy(last);
  app.add_option("--near", nearClip, "the perspective camera's near clip distance (default 0.3)")
      ->type_name("N")
      ->multi_option_policy(last);
  // One value for each --set, for the same reason as with --order. The value stays text here
  // because its kind depends on the order's field.
  app.add_option("--set", sets,
                 "sets one of the order's fields as a scene file would, enum values by name (repeatable), "
                 "e.g. --set _transitionStartCorner=BottomRight; on a sheet, to each row's order that has the field")
      ->type_name("FIELD=VALUE")
      ->allow_extra_args(false);
  app.add_option("--type", type, "the transition type (default Out)")->type_name("In|Out")->multi_option_policy(last);
  app.add_option("--seed", seed, "seeds the shared random generator (without it a run is not reproducible)")
      ->type_name("N")
      ->multi_option_policy(last);
  app.add_flag("--dump", dump,
               "prints one JSON object: order, type, columns, rows, blockSize, scale, settings, groups "
               "([[row, column], ...] per group, in queue order) and starts")
      ->disable_flag_override();
  app.add_option("--scene", scene, "the scene file whose Transitioner and camera the pictures use")
      ->type_name("FILE")
      ->multi_option_policy(last);
  app.add_option("--render", render, "writes one frame at --progress as a PNG file")
      ->type_name("FILE.png")
      ->multi_option_policy(last);
  app.add_option("--progress", progress, "the frame's progress, 0 to 1 of the whole transition (--render)")
      ->type_name("P")
      ->multi_option_policy(last);
  app.add_option("--sheet", sheet,
                 "writes a contact sheet as a PNG file: a row for each --order (default all nine), labelled with "
                 "its resolved direction settings, a column for each moment")
      ->type_name("FILE.png")
      ->multi_option_policy(last);
  app.add_option("--moments", moments, "the sheet's columns as progress values (default 0,0.2,0.4,0.6,0.8,1)")
      ->type_name("P,P,...")
      ->multi_option_policy(last);
  app.add_option("--gif", gif, "writes the whole transition as a looping animated GIF")
      ->type_name("FILE.gif")
      ->multi_option_policy(last);
  app.add_option("--fps", fps, "the GIF's frames per second, 1 to 50 (default 30)")->type_name("N")->multi_option_policy(last);
  app.add_option("--size", size,
                 "a frame's size in pixels (default 270x480, a sheet's cells 135x240; with --aspect the height "
                 "follows it)")
      ->type_name("WxH")
      ->multi_option_policy(last);
  // CallForHelp derives from ParseError, so its handler has to come first; in the other order
  // --help would end as a bad argument with exit code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    std::exit(0);
  } catch (const CLI::ParseError& e) {
    // The library names a flag given a value by its bare name; say it as the option is written.
    const std::string what = e.what(), override = " was given a disallowed flag override";
    if (size_t at = what.find(override); at != std::string::npos) bad("--" + what.substr(0, at) + " takes no value");
    bad(what);
  }
  // allow_extras() lets unknown words through the library's parsing, so they have to be refused
  // here. The first one is named.
  if (!app.remaining().empty()) bad("unknown argument '" + app.remaining().front() + "'");

  Options o;
  // Counts occurrences instead of testing the text, so an option given an empty value still counts
  // as given. The name must be one declared above, since the library throws for one it does not
  // know.
  auto given = [&app](const char* name) { return app.count(name) > 0; };
  // Each pass overwrites o.order, which leaves the last one standing, while o.orders gathers the
  // distinct names. "--order Spiral --order TransitionOrderSpiral" therefore makes one sheet row.
  for (const std::string& order : orders) {
    std::string full = order.starts_with(kPrefix) ? order : std::string(kPrefix) + order;
    bool known = false;
    for (const char* n : kOrders) known = known || full == n;
    if (!known) bad("unknown order '" + order + "'");
    o.order = full;
    if (std::find(o.orders.begin(), o.orders.end(), full) == o.orders.end()) o.orders.push_back(full);
  }
  if (given("--grid")) {
    std::string_view g = grid;
    size_t x = g.find('x');
    if (x == std::string_view::npos) bad("--grid takes CxR, for example 9x17, got '" + grid + "'");
    o.columns = number<int>("--grid", g.substr(0, x));
    o.rows = number<int>("--grid", g.substr(x + 1));
    if (o.columns < 1 || o.rows < 1) bad("--grid needs at least one column and one row");
    // Widened before multiplying: 100000x100000 is 10,000,000,000 blocks, which an int product
    // could not hold, and the limit would then be compared with a meaningless number.
    if (static_cast<long long>(o.columns) * o.rows > kMaxCells)
      bad("--grid of more than " + std::to_string(kMaxCells) + " blocks");
    o.grid = true;
  }
  if (given("--ortho-size")) o.orthoSize = cameraValue(kOrthoSize, orthoSize), o.orthoSizeSet = true;
  if (given("--aspect")) o.aspect = cameraValue(kAspect, aspect), o.aspectSet = true;
  if (given("--width")) o.width = number<int>("--width", width), o.widthSet = true;
  o.perspective = perspective;
  if (given("--fov")) o.fov = cameraValue(kFieldOfView, fov), o.fovSet = true;
  if (given("--near")) o.nearClip = cameraValue(kNearClip, nearClip), o.nearSet = true;
  // Only the first equals sign splits, so name=a=b sets name to "a=b". An empty value passes here
  // and is judged by the field it goes to; an empty field name is refused.
  for (const std::string& s : sets) {
    size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) bad("--set takes FIELD=VALUE, got '" + s + "'");
    o.sets.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  // enumFromName() fills o.type itself; without --type the default Out stays.
  if (given("--type") && !rt::enumFromName(type, o.type)) bad("--type takes In or Out, got '" + type + "'");
  if (given("--seed")) o.seed = number<uint64_t>("--seed", seed), o.seeded = true;
  o.dump = dump;
  // Runs after the orders, --grid and --dump are stored because it reads all three, and before the
  // height adjustment below, which needs the picture kind and its width. With the default width of
  // 270, --aspect 0.5 then gives a height of 540.
  parsePictures(o, given, scene, render, progress, sheet, moments, gif, fps, size);
  // Without --size a picture takes the shape --aspect gives the view, so nothing is squeezed.
  if (o.picture != Picture::None && o.aspectSet && !o.sizeSet)
    o.sizeHeight = std::clamp(static_cast<int>(std::lround(o.sizeWidth / o.aspect)), kMinSide, kMaxSide);

  // A sheet is exempt because parsePictures() has already given it the full list of orders.
  if (o.order.empty() && o.picture != Picture::Sheet) bad("--order is required");
  bool camera = o.orthoSizeSet || o.aspectSet || o.widthSet || o.perspective || o.fovSet;
  if (o.grid && camera) bad("--grid and the camera options exclude each other");
  if (!o.grid) {
    // A printed grid has no scene to take missing values from, so it needs all three; a picture
    // may leave out any of them.
    if (o.picture == Picture::None && !(o.orthoSizeSet && o.aspectSet && o.widthSet))
      bad("give --grid CxR, or --ortho-size, --aspect and --width");
    // The two options are only accepted together. A field of view means nothing to an orthographic
    // camera, and a perspective one should not quietly run on the default of 60.
    if (o.fovSet && !o.perspective) bad("--fov needs --perspective");
    if (o.perspective && !o.fovSet) bad("--perspective needs --fov");
    // About columns x (columns / aspect) blocks; refused here, before the setup tries to make them all.
    // A picture without --aspect follows its frame's shape.
    const float aspect = o.aspectSet || o.picture == Picture::None
                             ? o.aspect
                             : static_cast<float>(o.sizeWidth) / static_cast<float>(o.sizeHeight);
    // Without --width the count depends on the scene, which has not been read yet, so there is
    // nothing to estimate.
    if (aspect > 0 && o.width > 0) {
      // An even width gains one column, as the setup makes widths odd: 60 counts as 61. Adding 1.0
      // moves the sum to double, so the largest int does not overflow.
      double columns = o.width % 2 == 0 ? o.width + 1.0 : o.width;
      // The 2 extra rows leave room for rounding. Width 60 at aspect 0.05 gives 61 x (1220 + 2) =
      // 74,542, slightly above the 74,481 blocks of the real grid.
      double cells = columns * (columns / aspect + 2);
      // The estimate can exceed what a long long holds, for instance with a width near the int
      // limit at aspect 0.05, and converting such a double is undefined. The cap of 1e18 in the
      // message keeps the conversion in range.
      if (cells > kMaxCells)
        bad("--width " + std::to_string(o.width) + " with --aspect " + std::to_string(aspect) + " asks for about " +
            std::to_string(static_cast<long long>(std::min(cells, 1e18))) + " blocks, more than " +
            std::to_string(kMaxCells));
    }
  }
  return o;
}

// Applies --set FIELD=VALUE through the same reflection scene files use; only plain values are accepted.
// With onlyOwnFields, a field the order lacks is passed over (a sheet's rows share the settings).
void applySettings(rt::Component& order, const Options& o, bool onlyOwnFields = false) {
  // Fields are looked up in the component's own type, so the same code serves every order. The
  // settings are applied in the order given, and the first one that fails ends the process through
  // bad().
  const rt::TypeInfo& type = order.type();
  rt::FieldContext plainValues;
  for (const auto& [name, text] : o.sets) {
    // A hidden field is treated just like a missing one, and the list of known fields in the
    // message leaves it out too.
    const rt::FieldInfo* field = type.field(name);
    if ((!field || field->hidden) && onlyOwnFields) continue;
    if (!field || field->hidden) {
      std::string known;
      for (const auto& f : type.fields)
        if (!f->hidden) known += (known.empty() ? "" : ", ") + f->name;
      bad(o.order + " has no field '" + name + "'" + (known.empty() ? " (it has none)" : " (fields: " + known + ")"));
    }
    nlohmann::json value;
    std::string_view kind = field->kind();
    // Names and strings are taken as typed, so the user writes BottomRight without JSON quotes.
    // Other kinds are parsed as JSON, which gives 3 or true their proper type.
    if (kind == "enum" || kind == "string") {
      value = text;
    } else {
      // The false turns off the parser's exceptions; text that is not JSON comes back as a
      // discarded value.
      value = nlohmann::json::parse(text, nullptr, false);
      if (value.is_discarded()) bad("--set " + name + ": '" + text + "' is not a value of kind " + std::string(kind));
    }
    // Text can be well-formed and still not suit the field, such as an unknown enum name; the
    // field's own message is then passed on to the user.
    try {
      field->read(order, value, plainValues);
    } catch (const rt::FieldError& e) {
      bad("--set " + name + "=" + text + ": " + e.what());
    }
  }
}

// Turns the order's queue into plain data. The queued groups hold blocks, not positions, so a map
// from block to (row, column) is built from the grid first and each queued block is looked up in
// it. printSummary() reads the same result, so both outputs describe the same groups.
nlohmann::ordered_json dumpOf(const TransitionOrder& order, const Options& o) {
  std::map<const transitions::TransitionBlock*, std::pair<int, int>> cell;
  for (int r = 0; r < order.rows(); ++r)
    for (int c = 0; c < order.columns(); ++c) cell[order.blocks()[r][c].get()] = {r, c};
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (const auto& g : order.queuedGroups()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& b : g) {
      // at() throws for a block that is not in the grid, where operator[] would quietly report it
      // as row 0, column 0.
      auto [r, c] = cell.at(b.get());
      list.push_back({r, c});
    }
    groups.push_back(std::move(list));
  }
  nlohmann::ordered_json starts = nlohmann::ordered_json::array();
  for (float s : order.queuedGroupStarts()) starts.push_back(shortFloat(s));
  // Only the direction settings, by value name; a group size is no direction.
  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
  for (const auto& f : order.type().fields)
    if (!f->hidden && std::string_view(f->kind()) == "enum") settings[f->name] = f->write(order);
  // The setup's scale is read from the order's own transform; with --grid it stays 1.
  rt::Vec3 scale = order.transform().localScale();
  // ordered_json keeps the keys in the sequence written here, where plain json would sort them by
  // name. Renaming or moving a key changes the form that outside readers get.
  return {{"order", o.order},
          {"type", rt::enumName(o.type)},
          {"columns", order.columns()},
          {"rows", order.rows()},
          {"blockSize", shortFloat(order.blockSize())},
          {"scale", {shortFloat(scale.x), shortFloat(scale.y), shortFloat(scale.z)}},
          {"settings", settings},
          {"groups", groups},
          {"starts", starts}};
}

// A picture of the grid, top row first: each cell shows the number of its group.
void printSummary(const TransitionOrder& order, const nlohmann::ordered_json& d) {
  std::printf("%s (%s): %d columns x %d rows, block size %g, scale %s\nsettings %s\n%zu groups\n",
              d["order"].get<std::string>().c_str(), d["type"].get<std::string>().c_str(), order.columns(),
              order.rows(), order.blockSize(), d["scale"].dump().c_str(), d["settings"].dump().c_str(),
              d["groups"].size());
  // A cell that belongs to no group keeps -1 and is printed that way.
  std::vector<std::vector<int>> groupOf(static_cast<size_t>(order.rows()),
                                        std::vector<int>(static_cast<size_t>(order.columns()), -1));
  int k = 0;
  for (const auto& g : d["groups"]) {
    // Each entry is a [row, column] pair as dumpOf() wrote it. Should a cell appear in several
    // groups, the last one is shown.
    for (const auto& rc : g) groupOf[rc[0].get<size_t>()][rc[1].get<size_t>()] = k;
    ++k;
  }
  // Sizes the columns by the highest group number: 12 groups end at 11, so two digits. The max
  // covers an empty queue, where k - 1 would be -1.
  int widthDigits = static_cast<int>(std::to_string(std::max(k - 1, 0)).size());
  // Row 0 is the bottom of the grid, so the rows are printed from the highest index down.
  for (int r = order.rows() - 1; r >= 0; --r) {
    for (int c = 0; c < order.columns(); ++c) std::printf(" %*d", widthDigits, groupOf[r][c]);
    std::printf("\n");
  }
}

// A bar on stderr, redrawn as the share done grows; nothing when stderr is not a terminal.
class ProgressBar {
 public:
  // Asked once at the start; when stderr goes to a file or pipe, the bar's control characters stay
  // out of it.
  explicit ProgressBar(std::string label) : label_(std::move(label)), shown_(isatty(STDERR_FILENO) == 1) {}
  void operator()(double done) {
    if (!shown_) return;
    int filled = static_cast<int>(std::lround(std::clamp(done, 0.0, 1.0) * kWidth));
    int percent = static_cast<int>(std::lround(std::clamp(done, 0.0, 1.0) * 100));
    // Callers may report far more often than the bar can change; a report that rounds to the same
    // percentage writes nothing.
    if (percent == last_) return;
    last_ = percent;
    // The carriage return goes back to the start of the line. The bar is padded to kWidth and the
    // number to three places, so each drawing fully covers the one before.
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), percent);
    if (done >= 1) std::fputc('\n', stderr);
    // The bar's text ends without a newline, so it is flushed explicitly to show at once.
    std::fflush(stderr);
  }
  /// Ends the bar's line when a write stopped before the end.
  void finish() {
    if (shown_ && last_ >= 0 && last_ < 100) std::fputc('\n', stderr);
  }

 private:
  static constexpr int kWidth = 30;
  std::string label_;
  bool shown_;
  // Differs from any percentage, so even a first report of 0 is drawn, and finish() can tell that
  // no bar was started and no line needs ending.
  int last_ = -1;
};

// Writes the picture the options ask for; the exit code.
int writePicture(const Options& o) {
  // Only what the user gave is copied into the optional fields. Those left empty make the stage
  // keep the scene's camera values and width.
  preview::StageConfig config;
  config.scene = o.scene;
  config.order = o.order;
  const bool sheet = o.picture == Picture::Sheet;
  if (sheet) {
    // Each setting must belong to at least one of the sheet's orders.
    transitions::registerTransitionTypes();
    // Rows skip settings they do not have, so a misspelt field would pass unnoticed on all of
    // them; this check catches it before anything is drawn. A single picture needs no such check,
    // because applySettings() refuses the field itself.
    for (const auto& [name, text] : o.sets) {
      bool owned = false;
      for (const std::string& order : o.orders)
        if (const rt::TypeInfo* t = rt::TypeRegistry::get().find(order))
          if (const rt::FieldInfo* f = t->field(name)) owned = owned || !f->hidden;
      if (!owned) bad("--set " + name + ": none of the sheet's orders has a field '" + name + "'");
    }
  }
  // Holds o by reference, so config must not be used after this function returns. The copy of the
  // options exists to replace the order's name: on a sheet, a refused value is then reported
  // against the order of the row being set up and not against the last --order.
  config.configureOrder = [&o, sheet](rt::Component& order) {
    Options forOrder = o;
    forOrder.order = order.type().name;
    applySettings(order, forOrder, sheet);
  };
  config.type = o.type;
  // Left empty without --seed, in which case the stage picks a seed of its own.
  if (o.seeded) config.seed = o.seed;
  config.width = o.sizeWidth;
  config.height = o.sizeHeight;
  // Set to true or not at all: without --perspective the scene camera's own projection stays,
  // whichever it is.
  if (o.perspective) config.perspective = true;
  if (o.orthoSizeSet) config.orthoSize = o.orthoSize;
  if (o.aspectSet) config.aspect = o.aspect;
  if (o.fovSet) config.fov = o.fov;
  if (o.nearSet) config.nearClip = o.nearClip;
  if (o.widthSet) config.widthInBlocks = o.width;

  std::string error;
  preview::Outcome outcome = preview::Outcome::Written;
  const char* type = o.type == TransitionType::Out ? "Out" : "In";
  // Each successful case prints its report and returns 0; a failed one breaks out to the shared
  // error handling below the switch.
  switch (o.picture) {
    case Picture::Render:
      outcome = preview::writeFrame(config, o.progress, o.file, error);
      if (outcome != preview::Outcome::Written) break;
      std::printf("wrote %s: %s %s at progress %g, %dx%d\n", o.file.c_str(), o.order.c_str(), type, o.progress,
                  o.sizeWidth, o.sizeHeight);
      return 0;
    case Picture::Sheet: {
      preview::SheetLayout layout{o.orders, o.moments, o.sizeWidth, o.sizeHeight};
      ProgressBar bar("sheet");
      outcome = preview::writeSheet(config, layout, o.file, error, [&bar](double d) { bar(d); });
      // Called before the outcome is looked at, so that an error message starts on a line of its
      // own and not behind a half-drawn bar.
      bar.finish();
      if (outcome != preview::Outcome::Written) break;
      // The size of the whole sheet, which differs from the cell size in o.
      preview::SheetGeometry g = preview::sheetGeometry(layout);
      std::printf("wrote %s: %zu orders x %zu moments (%s), %dx%d\n", o.file.c_str(), o.orders.size(),
                  o.moments.size(), type, g.width, g.height);
      return 0;
    }
    case Picture::Gif: {
      ProgressBar bar("gif");
      // Filled in by writeGif() for the report.
      int frames = 0;
      outcome = preview::writeGif(config, o.fps, o.file, frames, error, [&bar](double d) { bar(d); });
      bar.finish();
      if (outcome != preview::Outcome::Written) break;
      std::printf("wrote %s: %s %s, %d frames at %g fps, %dx%d\n", o.file.c_str(), o.order.c_str(), type, frames,
                  o.fps, o.sizeWidth, o.sizeHeight);
      return 0;
    }
    case Picture::None: return 0;
  }
  // Bad input found while drawing gets the same exit code 2 as a bad argument; other failures
  // return 1.
  if (outcome == preview::Outcome::BadInput) bad(error);
  std::fprintf(stderr, "transition-preview: %s: %s\n", o.file.c_str(), error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  // A picture run ends here; the engine set up below serves the printed grid.
  if (o.picture != Picture::None) return writePicture(o);
  rt::EngineConfig config;
  if (o.seeded) config.seed = o.seed;
  rt::Engine engine(config);
  // Has to come before the lookup by name, which finds registered types.
  transitions::registerTransitionTypes();
  const rt::TypeInfo* orderType = rt::TypeRegistry::get().find(o.order);
  if (!orderType) bad("order '" + o.order + "' is not registered");

  // The block template carries nothing but its TransitionBlock component: sprite, colour and
  // curves play no part in a printed grid.
  rt::GameObject& block = engine.createDormant("TransitionBlock", nullptr, nullptr, true);
  block.addComponent<transitions::TransitionBlock>();

  TransitionOrder* order = nullptr;
  // Either branch leaves order pointing at an order whose Setup has run and whose groups are
  // queued, which is what dumpOf() reads.
  if (o.grid) {
    rt::GameObject& object = engine.createObject(o.order);
    auto& component = object.addComponent(*orderType);
    // Must come before Setup, which arranges the groups according to these settings.
    applySettings(component, o);
    // The cast is unchecked. It relies on parse() having limited the name to kOrders, so each
    // entry there has to be a type derived from TransitionOrder.
    order = static_cast<TransitionOrder*>(&component);
    order->Setup(o.columns, o.rows, 1.0f, o.type, block, nullptr);
  } else {
    rt::GameObject& orderTemplate = engine.createDormant(o.order, nullptr, nullptr, true);
    // The settings go onto the template, before the setup builds the order from it; changing the
    // template after that would come too late for this grid.
    applySettings(orderTemplate.addComponent(*orderType), o);
    auto& camera = engine.createObject("Camera").addComponent<rt::Camera>();
    camera.setOrthographic(!o.perspective);
    camera.setOrthographicSize(o.orthoSize);
    camera.setAspect(o.aspect);
    // Without --perspective these are the defaults of Options, 60 and 0.3, as --fov is refused
    // without it.
    camera.setFieldOfView(o.fov);
    camera.setNearClipPlane(o.nearClip);
    auto& setup = engine.createObject("TransitionSetup").addComponent<transitions::TransitionSetup>();
    // The sprite is null and the colour a default because nothing is drawn. The camera is the one
    // configured above, from which the setup works out rows, block size and scale.
    rt::Handle<rt::GameObject> built = setup.BuildTransition(
        o.type, o.width, 1.0f, nullptr, rt::Color{}, rt::TemplateRef{&block, block.name()},
        rt::TemplateRef{&orderTemplate, orderTemplate.name()}, 1, &camera);
    // An empty handle means that the setup refused to build. It counts as bad input, hence exit
    // code 2.
    if (!built) {
      std::fprintf(stderr, "transition-preview: the transition setup refused this camera (see the warning above)\n");
      return 2;
    }
    // Taken from the built object, not from the template, which has no grid of its own.
    order = built->getComponent<TransitionOrder>();
  }

  // No engine step runs between the setup and this line, so no group has been started and taken
  // off the queue yet.
  nlohmann::ordered_json d = dumpOf(*order, o);
  if (o.dump) std::printf("%s\n", d.dump().c_str());
  else printSummary(*order, d);
  return 0;
}
