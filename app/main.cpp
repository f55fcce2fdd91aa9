// The app: loads the scene list from the assets folder and runs it headless. Until the
// app's scenes are shipped it runs a short demo of the runtime that prints what it does.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Reflection.h"
#include "runtime/RegisterTypes.h"
#include "runtime/SceneLoader.h"
#include "runtime/Schema.h"
#include "transitions/Register.h"
#include "ads/Register.h"
#include "app/Register.h"

namespace {
class Ticker : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<Ticker>& t) { t.name("Ticker"); }

 protected:
  void onStart() override { startRoutine(run()); }
  rt::Routine run() {
    for (int i = 1; i <= 3; ++i) {
      rt::Log::info("tick " + std::to_string(i) + " at game time " + std::to_string(rt::Time::time()));
      co_await rt::WaitSeconds{0.5f};
    }
    rt::Log::info("demo done after " + std::to_string(rt::Engine::current().frameCount()) + " frames");
  }
};

// Every component type a scene file may name, so that loading and --schema know them.
void registerTypes() {
  rt::registerRuntimeTypes();
  transitions::registerTransitionTypes();
  ads::registerAdTypes();
  app::registerAppTypes();
}

const char kUsage[] =
    "usage: soundboard [--schema] [--assets DIR] [--settings FILE] [--seed N] [--frames N]\n"
    "  --schema         print the JSON Schema of scene files and exit\n"
    "  --assets DIR     the assets folder (scenes, sprites, clips)\n"
    "  --settings FILE  the settings file (default: $SOUNDBOARD_SETTINGS, else\n"
    "                   $XDG_CONFIG_HOME/soundboard/settings.json, else ~/.config/...)\n"
    "  --seed N         seed the shared random generator for a reproducible run\n"
    "  --frames N       run N headless frames of 1/60 s (default 100)\n";

bool parseCount(const char* text, unsigned long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}
}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path assetsDir = SOUNDBOARD_ASSETS_DIR;
  std::filesystem::path settingsFile;
  if (const char* env = std::getenv("SOUNDBOARD_SETTINGS"); env && *env) settingsFile = env;
  std::optional<uint64_t> seed;
  unsigned long long frames = 100;
  bool printSchema = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    unsigned long long n = 0;
    if (arg == "--schema") {
      printSchema = true;
    } else if (arg == "--assets" && hasValue) {
      assetsDir = argv[++i];
    } else if (arg == "--settings" && hasValue) {
      settingsFile = argv[++i];
    } else if (arg == "--seed" && hasValue && parseCount(argv[i + 1], n)) {
      seed = n;
      ++i;
    } else if (arg == "--frames" && hasValue && parseCount(argv[i + 1], n)) {
      frames = n;
      ++i;
    } else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "soundboard: bad argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (settingsFile.empty()) settingsFile = rt::SettingsStore::defaultPath("soundboard");
  registerTypes();
  if (printSchema) {
    std::printf("%s\n", rt::sceneSchema().dump(2).c_str());
    return 0;
  }

  rt::EngineConfig config;
  config.assetsDir = assetsDir;
  config.settingsFile = settingsFile;
  config.seed = seed;
  rt::Engine engine(config);
  if (std::filesystem::exists(assetsDir / rt::SceneLoader::kListPath)) {
    std::string error;
    auto scenes = rt::SceneLoader::open(assetsDir, error);
    if (!scenes) {
      rt::Log::error(error);
      return 1;
    }
    engine.scenes().setSource(std::move(scenes));
    if (!engine.scenes().loadSceneNow(0)) return 1;
  } else {
    engine.createObject("Ticker").addComponent<Ticker>();
  }
  for (unsigned long long f = 0; f < frames; ++f) engine.step();
  return 0;
}
