// Fuzz target: one scene file, loaded through the scene manager with every
// component type the app registers and clips decoded as the app does,
// activated, and run for three frames.
// The assets folder is a scratch copy made once: a scene list naming the
// input, the shipped clips, sprites and templates, and a sprite, a clip and
// the template files of the seeds, so inputs can name assets that exist.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ads/Register.h"
#include "app/Register.h"
#include "fuzz/FuzzTarget.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/RegisterTypes.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/platform/AudioBackend.h"
#include "transitions/Register.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string wav() {
  std::string out = "RIFF";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff); };
  const uint32_t rate = 8000, samples = 64;
  u32(36 + samples * 2);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(i * 500));
  return out;
}

const fs::path& assetsRoot() {
  static const fs::path root = [] {
    std::string tmpl = (fs::temp_directory_path() / "scene-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    fs::path r = tmpl;
    writeFile(r / "sprites/block.png", "sprites are resolved, not decoded, by a headless run");
    writeFile(r / "clips/beep.wav", wav());
    writeFile(r / "scenes/scenes.json", R"({"scenes": ["fuzz.json"]})");
    std::error_code ec;
    // The shipped assets, so that the shipped scenes among the seeds load whole.
    for (const char* folder : {"clips", "sprites", "templates"})
      fs::copy(fs::path(SOUNDBOARD_ASSETS_DIR) / folder, r / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    for (const auto& e : fs::directory_iterator(fs::path(FUZZ_SEED_DIR) / "templates", ec))
      fs::copy_file(e.path(), r / "templates" / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    rt::registerRuntimeTypes();
    transitions::registerTransitionTypes();
    ads::registerAdTypes();
    app::registerAppTypes();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(assetsRoot(), ignored);
    });
    return r;
  }();
  return root;
}

/// A scene list of one scene: the input.
class OneFile final : public rt::SceneSource {
 public:
  explicit OneFile(fs::path file) : file_(std::move(file)) {}
  int count() const override { return 1; }
  std::string name(int index) const override { return index == 0 ? "Fuzz" : ""; }
  int indexOf(std::string_view n) const override { return n == "Fuzz" ? 0 : -1; }
  bool build(rt::Engine& engine, int index, rt::Scene& scene) override {
    return index == 0 && rt::SceneLoader::loadFile(engine, file_, scene);
  }

 private:
  fs::path file_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& root = assetsRoot();
  const fs::path file = root / "scenes" / "fuzz.json";
  writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
  rt::LogCapture quiet;
  rt::EngineConfig config;
  config.assetsDir = root;
  config.seed = 1;
  rt::Engine engine(config);
  rt::platform::installSoundFiles(engine);  // clips are decoded, as in the app
  // Through the scene list when it opens (its names are read on their own), else straight from the file.
  std::string error;
  std::unique_ptr<rt::SceneSource> source = rt::SceneLoader::open(root, error);
  if (!source) source = std::make_unique<OneFile>(file);
  engine.scenes().setSource(std::move(source));
  if (engine.scenes().loadSceneNow(0))
    for (int i = 0; i < 3; ++i) engine.step();
  return 0;
}
