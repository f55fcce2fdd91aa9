// Until the app's scenes exist: a short headless demo of the runtime that prints what it does.
#include <cstdio>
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
}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path assetsDir = SOUNDBOARD_ASSETS_DIR;
  bool printSchema = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--schema") {
      printSchema = true;
    } else if (arg == "--assets" && i + 1 < argc) {
      assetsDir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: soundboard [--schema] [--assets DIR]\n");
      return 2;
    }
  }
  registerTypes();
  if (printSchema) {
    std::printf("%s\n", rt::sceneSchema().dump(2).c_str());
    return 0;
  }

  rt::EngineConfig config;
  config.assetsDir = assetsDir;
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
  engine.run(100);
  return 0;
}
