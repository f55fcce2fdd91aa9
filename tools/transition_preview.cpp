// transition-preview: builds one transition order's grid and groups headless
// and prints them, for whoever designs a transition. The --dump JSON is read
// by tools outside the project, so its form stays fixed.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "runtime/Camera.h"
#include "runtime/Engine.h"
#include "runtime/Reflection.h"
#include "transitions/Register.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionOrder.h"
#include "transitions/TransitionSetup.h"

namespace {

using transitions::TransitionOrder;
using transitions::TransitionType;

constexpr const char* kOrders[] = {
    "TransitionOrderAllAtOnce", "TransitionOrderCheckerBoard", "TransitionOrderRandom",
    "TransitionOrderCornerWipe", "TransitionOrderSideWipe",   "TransitionOrderLines",
    "TransitionOrderDiamond",   "TransitionOrderSpiral",      "TransitionOrderTeeth",
};
constexpr std::string_view kPrefix = "TransitionOrder";
// Measured: a grid takes about 0.75 KB a block built and 1.0 KB playing in the app, and this tool about
// 1.5 KB a block with its dump (0.74 GB at 500,000 blocks, where 4,000,000 took 5.7 GB). 500,000 blocks
// stay within the memory a phone gives an app, and well above the largest grid a valid scene asks for
// (60 blocks across an aspect of 0.05: 61 x 1221 = 74,481 blocks).
constexpr long long kMaxCells = 500'000;

// The ranges scene data accepts for a camera; a preview outside them shows nothing the app could play.
struct Range {
  const char* option;
  float min, max;
};
constexpr Range kAspect{"--aspect", 0.05f, 20.0f};
constexpr Range kFieldOfView{"--fov", 1.0f, 179.0f};
constexpr Range kNearClip{"--near", 0.001f, 1000.0f};
constexpr Range kOrthoSize{"--ortho-size", 0.001f, 100000.0f};

[[noreturn]] void bad(const std::string& message) {
  std::fprintf(stderr, "transition-preview: %s\n(see --help)\n", message.c_str());
  std::exit(2);
}

template <class N>
N number(std::string_view option, std::string_view text) {
  N value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    bad(std::string(option) + " takes a number, got '" + std::string(text) + "'");
  if constexpr (std::is_floating_point_v<N>)
    if (!std::isfinite(value)) bad(std::string(option) + " takes a finite number, got '" + std::string(text) + "'");
  return value;
}

// A camera value within the scene data's range for it.
float cameraValue(const Range& range, const std::string& text) {
  float value = number<float>(range.option, text);
  if (!(value >= range.min && value <= range.max)) {
    char bounds[64];
    std::snprintf(bounds, sizeof bounds, "%g to %g", static_cast<double>(range.min), static_cast<double>(range.max));
    bad(std::string(range.option) + " " + text + " lies outside the range a scene's camera accepts (" + bounds +
        "): a scene would have refused this camera");
  }
  return value;
}

// A float as its shortest decimal, so that the JSON shows 0.6875 and 2.1728394 rather than double noise.
double shortFloat(float f) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::strtod(std::string(buf, end).c_str(), nullptr) : static_cast<double>(f);
}

struct Options {
  std::string order;
  bool grid = false;
  int columns = 0, rows = 0;
  bool orthoSizeSet = false, aspectSet = false, widthSet = false, fovSet = false, perspective = false;
  float orthoSize = 0, aspect = 0, fov = 60, nearClip = 0.3f;
  int width = 0;
  std::vector<std::pair<std::string, std::string>> sets;
  TransitionType type = TransitionType::Out;
  bool seeded = false;
  uint64_t seed = 0;
  bool dump = false;
};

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
         "Bad arguments: a message on stderr and exit code 2.";
}

Options parse(int argc, char** argv) {
  CLI::App app("Builds one transition order's grid and groups headless and prints them.", "transition-preview");
  app.footer(footer());
  app.get_formatter()->column_width(26);
  app.allow_extras();  // reported below in the tool's own words
  // Values are taken as text and checked here, so that every refusal names the option and the value.
  std::string order, grid, orthoSize, aspect, width, fov, nearClip, type, seed;
  std::vector<std::string> sets;
  bool perspective = false, dump = false;
  const auto last = CLI::MultiOptionPolicy::TakeLast;  // an option given twice: the last one counts
  app.add_option("--order", order, "the order's class name (TransitionOrderSpiral, ...) or its short name (Spiral)")
      ->type_name("NAME")
      ->multi_option_policy(last);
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
  app.add_flag("--perspective", perspective, "a perspective camera instead of an orthographic one (needs --fov)")
      ->disable_flag_override();
  app.add_option("--fov", fov, "the perspective camera's vertical field of view in degrees")
      ->type_name("F")
      ->multi_option_policy(last);
  app.add_option("--near", nearClip, "the perspective camera's near clip distance (default 0.3)")
      ->type_name("N")
      ->multi_option_policy(last);
  app.add_option("--set", sets,
                 "sets one of the order's fields as a scene file would, enum values by name (repeatable), "
                 "e.g. --set _transitionStartCorner=BottomRight")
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
  if (!app.remaining().empty()) bad("unknown argument '" + app.remaining().front() + "'");

  Options o;
  auto given = [&app](const char* name) { return app.count(name) > 0; };
  if (given("--order")) {
    std::string full = order.starts_with(kPrefix) ? order : std::string(kPrefix) + order;
    bool known = false;
    for (const char* n : kOrders) known = known || full == n;
    if (!known) bad("unknown order '" + order + "'");
    o.order = full;
  }
  if (given("--grid")) {
    std::string_view g = grid;
    size_t x = g.find('x');
    if (x == std::string_view::npos) bad("--grid takes CxR, for example 9x17, got '" + grid + "'");
    o.columns = number<int>("--grid", g.substr(0, x));
    o.rows = number<int>("--grid", g.substr(x + 1));
    if (o.columns < 1 || o.rows < 1) bad("--grid needs at least one column and one row");
    if (static_cast<long long>(o.columns) * o.rows > kMaxCells)
      bad("--grid of more than " + std::to_string(kMaxCells) + " blocks");
    o.grid = true;
  }
  if (given("--ortho-size")) o.orthoSize = cameraValue(kOrthoSize, orthoSize), o.orthoSizeSet = true;
  if (given("--aspect")) o.aspect = cameraValue(kAspect, aspect), o.aspectSet = true;
  if (given("--width")) o.width = number<int>("--width", width), o.widthSet = true;
  o.perspective = perspective;
  if (given("--fov")) o.fov = cameraValue(kFieldOfView, fov), o.fovSet = true;
  if (given("--near")) o.nearClip = cameraValue(kNearClip, nearClip);
  for (const std::string& s : sets) {
    size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) bad("--set takes FIELD=VALUE, got '" + s + "'");
    o.sets.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  if (given("--type") && !rt::enumFromName(type, o.type)) bad("--type takes In or Out, got '" + type + "'");
  if (given("--seed")) o.seed = number<uint64_t>("--seed", seed), o.seeded = true;
  o.dump = dump;

  if (o.order.empty()) bad("--order is required");
  bool camera = o.orthoSizeSet || o.aspectSet || o.widthSet || o.perspective || o.fovSet;
  if (o.grid && camera) bad("--grid and the camera options exclude each other");
  if (!o.grid) {
    if (!(o.orthoSizeSet && o.aspectSet && o.widthSet)) bad("give --grid CxR, or --ortho-size, --aspect and --width");
    if (o.fovSet && !o.perspective) bad("--fov needs --perspective");
    if (o.perspective && !o.fovSet) bad("--perspective needs --fov");
    // About columns x (columns / aspect) blocks; refused here, before the setup tries to make them all.
    if (o.aspect > 0 && o.width > 0) {
      double columns = o.width % 2 == 0 ? o.width + 1.0 : o.width;
      double cells = columns * (columns / o.aspect + 2);
      if (cells > kMaxCells)
        bad("--width " + std::to_string(o.width) + " with --aspect " + std::to_string(o.aspect) + " asks for about " +
            std::to_string(static_cast<long long>(std::min(cells, 1e18))) + " blocks, more than " +
            std::to_string(kMaxCells));
    }
  }
  return o;
}

// Applies --set FIELD=VALUE through the same reflection scene files use; only plain values are accepted.
void applySettings(rt::Component& order, const Options& o) {
  const rt::TypeInfo& type = order.type();
  rt::FieldContext plainValues;
  for (const auto& [name, text] : o.sets) {
    const rt::FieldInfo* field = type.field(name);
    if (!field || field->hidden) {
      std::string known;
      for (const auto& f : type.fields)
        if (!f->hidden) known += (known.empty() ? "" : ", ") + f->name;
      bad(o.order + " has no field '" + name + "'" + (known.empty() ? " (it has none)" : " (fields: " + known + ")"));
    }
    nlohmann::json value;
    std::string_view kind = field->kind();
    if (kind == "enum" || kind == "string") {
      value = text;
    } else {
      value = nlohmann::json::parse(text, nullptr, false);
      if (value.is_discarded()) bad("--set " + name + ": '" + text + "' is not a value of kind " + std::string(kind));
    }
    try {
      field->read(order, value, plainValues);
    } catch (const rt::FieldError& e) {
      bad("--set " + name + "=" + text + ": " + e.what());
    }
  }
}

nlohmann::ordered_json dumpOf(const TransitionOrder& order, const Options& o) {
  std::map<const transitions::TransitionBlock*, std::pair<int, int>> cell;
  for (int r = 0; r < order.rows(); ++r)
    for (int c = 0; c < order.columns(); ++c) cell[order.blocks()[r][c].get()] = {r, c};
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (const auto& g : order.queuedGroups()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& b : g) {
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
  rt::Vec3 scale = order.transform().localScale();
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
  std::vector<std::vector<int>> groupOf(static_cast<size_t>(order.rows()),
                                        std::vector<int>(static_cast<size_t>(order.columns()), -1));
  int k = 0;
  for (const auto& g : d["groups"]) {
    for (const auto& rc : g) groupOf[rc[0].get<size_t>()][rc[1].get<size_t>()] = k;
    ++k;
  }
  int widthDigits = static_cast<int>(std::to_string(std::max(k - 1, 0)).size());
  for (int r = order.rows() - 1; r >= 0; --r) {
    for (int c = 0; c < order.columns(); ++c) std::printf(" %*d", widthDigits, groupOf[r][c]);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  rt::EngineConfig config;
  if (o.seeded) config.seed = o.seed;
  rt::Engine engine(config);
  transitions::registerTransitionTypes();
  const rt::TypeInfo* orderType = rt::TypeRegistry::get().find(o.order);
  if (!orderType) bad("order '" + o.order + "' is not registered");

  rt::GameObject& block = engine.createDormant("TransitionBlock", nullptr, nullptr, true);
  block.addComponent<transitions::TransitionBlock>();

  TransitionOrder* order = nullptr;
  if (o.grid) {
    rt::GameObject& object = engine.createObject(o.order);
    auto& component = object.addComponent(*orderType);
    applySettings(component, o);
    order = static_cast<TransitionOrder*>(&component);
    order->Setup(o.columns, o.rows, 1.0f, o.type, block, nullptr);
  } else {
    rt::GameObject& orderTemplate = engine.createDormant(o.order, nullptr, nullptr, true);
    applySettings(orderTemplate.addComponent(*orderType), o);
    auto& camera = engine.createObject("Camera").addComponent<rt::Camera>();
    camera.setOrthographic(!o.perspective);
    camera.setOrthographicSize(o.orthoSize);
    camera.setAspect(o.aspect);
    camera.setFieldOfView(o.fov);
    camera.setNearClipPlane(o.nearClip);
    auto& setup = engine.createObject("TransitionSetup").addComponent<transitions::TransitionSetup>();
    rt::Handle<rt::GameObject> built = setup.BuildTransition(
        o.type, o.width, 1.0f, nullptr, rt::Color{}, rt::TemplateRef{&block, block.name()},
        rt::TemplateRef{&orderTemplate, orderTemplate.name()}, 1, &camera);
    if (!built) {
      std::fprintf(stderr, "transition-preview: the transition setup refused this camera (see the warning above)\n");
      return 2;
    }
    order = built->getComponent<TransitionOrder>();
  }

  nlohmann::ordered_json d = dumpOf(*order, o);
  if (o.dump) std::printf("%s\n", d.dump().c_str());
  else printSummary(*order, d);
  return 0;
}
