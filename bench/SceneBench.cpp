// Scene loading and template cloning, per object.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/draw/SpriteRenderer.h"

namespace {

/// Shaped like a transition block: six curves of three keys each.
class BenchBlock : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<BenchBlock>& t) {
    t.name("BenchBlock");
    t.field("scaleX", &BenchBlock::scaleX);
    t.field("scaleY", &BenchBlock::scaleY);
    t.field("moveX", &BenchBlock::moveX);
    t.field("moveY", &BenchBlock::moveY);
    t.field("rotation", &BenchBlock::rotation);
    t.field("alpha", &BenchBlock::alpha);
    t.field("delay", &BenchBlock::delay);
  }
  rt::Curve scaleX, scaleY, moveX, moveY, rotation, alpha;
  float delay = 0;
};

/// Holds the block template the clone benchmarks use.
class BenchHolder : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<BenchHolder>& t) {
    t.name("BenchHolder");
    t.field("block", &BenchHolder::block);
  }
  rt::TemplateRef block;
};

constexpr int kObjects = 10000;

/// A scratch assets folder with one sprite.
struct Folder {
  std::filesystem::path root;
  Folder() {
    std::random_device rd;
    root = std::filesystem::temp_directory_path() / ("scene-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "sprites");
    std::ofstream(root / "sprites/block.png") << "pixels";
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path write(const std::string& rel, const std::string& text) const {
    std::ofstream(root / rel) << text;
    return root / rel;
  }
};

std::string curve(float a, float b, float c) {
  return "[{\"time\": 0, \"value\": " + std::to_string(a) + "}, {\"time\": 0.5, \"value\": " + std::to_string(b) +
         ", \"inTangent\": 1, \"outTangent\": 1}, {\"time\": 1, \"value\": " + std::to_string(c) + "}]";
}

std::string blockObject(const std::string& name, int i) {
  return "{\"name\": \"" + name + "\", \"position\": [" + std::to_string(i % 100) + ", " + std::to_string(i / 100) +
         ", 0], \"components\": [{\"type\": \"SpriteRenderer\", \"fields\": {\"sprite\": \"sprites/block.png\", "
         "\"color\": [1, 1, 1, 1], \"sortingOrder\": " +
         std::to_string(i % 50) + "}}, {\"type\": \"BenchBlock\", \"fields\": {\"scaleX\": " + curve(0, 1.2f, 1) +
         ", \"scaleY\": " + curve(0, 1.2f, 1) + ", \"moveX\": " + curve(0, 0.1f, 0) + ", \"moveY\": " +
         curve(0, 0.1f, 0) + ", \"rotation\": " + curve(0, 45, 90) + ", \"alpha\": " + curve(0, 0.5f, 1) +
         ", \"delay\": 0.25}}]}";
}

rt::EngineConfig configFor(const Folder& f) {
  rt::EngineConfig c;
  c.assetsDir = f.root;
  return c;
}

void registerBenchTypes() {
  rt::registerRuntimeTypes();
  rt::typeOf<BenchBlock>();
  rt::typeOf<BenchHolder>();
}

std::string plainObject(int i) {
  return "{\"name\": \"Tile " + std::to_string(i) + "\", \"position\": [" + std::to_string(i % 100) + ", " +
         std::to_string(i / 100) +
         ", 0], \"components\": [{\"type\": \"SpriteRenderer\", \"fields\": {\"sprite\": \"sprites/block.png\", "
         "\"sortingOrder\": " +
         std::to_string(i % 50) + "}}]}";
}

/// A scene of 10,000 objects: plain sprites (arg 0) or blocks with six curves (arg 1); refused at the last object when bad.
std::string bigScene(bool blocks, bool bad) {
  std::string objects;
  for (int i = 0; i < kObjects; ++i)
    objects += (i ? ",\n" : "") + (blocks ? blockObject("Block " + std::to_string(i), i) : plainObject(i));
  if (bad) objects += ",\n{\"name\": \"Bad\", \"components\": [{\"type\": \"SpriteRenderer\", \"fields\": {\"sortingOrder\": \"x\"}}]}";
  return "{\"name\": \"Big\", \"objects\": [\n" + objects + "\n]}";
}

// Loading a scene of 10,000 objects: read, parse, build dormant, read every field.
void BM_LoadScene10k(benchmark::State& state) {
  registerBenchTypes();
  Folder folder;
  auto file = folder.write("scenes/big.json", bigScene(state.range(0) == 1, false));
  rt::Engine engine(configFor(folder));
  for (auto _ : state) {
    rt::Scene scene;
    if (!rt::SceneLoader::loadFile(engine, file, scene)) state.SkipWithError("the scene was refused");
    state.PauseTiming();
    for (auto it = scene.roots.rbegin(); it != scene.roots.rend(); ++it) engine.discardDormant(**it);
    state.ResumeTiming();
  }
  state.counters["per_object"] =
      benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadScene10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same scene refused at its last object: built, then discarded whole.
void BM_RefuseScene10k(benchmark::State& state) {
  registerBenchTypes();
  Folder folder;
  auto file = folder.write("scenes/big.json", bigScene(false, true));
  rt::Engine engine(configFor(folder));
  rt::LogCapture quiet;
  for (auto _ : state) {
    rt::Scene scene;
    if (rt::SceneLoader::loadFile(engine, file, scene)) state.SkipWithError("the scene was accepted");
    quiet.clear();
  }
  state.counters["per_object"] =
      benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefuseScene10k)->Unit(benchmark::kMillisecond);

// Opening a scene list of one 10,000-object scene: only the scene's name is read.
void BM_OpenListOfBigScene(benchmark::State& state) {
  Folder folder;
  folder.write("scenes/scenes.json", R"({"scenes": ["big.json"]})");
  auto file = folder.write("scenes/big.json", bigScene(true, false));
  std::string error;
  for (auto _ : state)
    if (!rt::SceneLoader::open(folder.root, error)) state.SkipWithError(error.c_str());
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_OpenListOfBigScene)->Unit(benchmark::kMillisecond);

// Loading a scene of n templates that name none of each other, one in ten with an instance (n = 80,000 stays
// within the objects a scene may build): the time per template stays the same from 10,000 to 80,000 (loading is
// linear in the file's size).
void BM_LoadIndependentTemplates(benchmark::State& state) {
  registerBenchTypes();
  Folder folder;
  const auto n = static_cast<int>(state.range(0));
  std::string defs, objects;
  for (int i = 0; i < n; ++i) {
    const std::string name = "\"T" + std::to_string(i) + "\"";
    defs += (i ? ", " : "") + name + ": {}";
    if (i % 10 == 0) objects += (i ? ", {\"template\": " : "{\"template\": ") + name + "}";
  }
  auto file = folder.write("scenes/wide.json",
                           "{\"name\": \"Wide\", \"templates\": {" + defs + "}, \"objects\": [" + objects + "]}");
  for (auto _ : state) {
    state.PauseTiming();
    bool loaded = false;
    {
      rt::Engine engine(configFor(folder));
      rt::Scene scene;
      state.ResumeTiming();
      loaded = rt::SceneLoader::loadFile(engine, file, scene);
      state.PauseTiming();
      for (auto it = scene.roots.rbegin(); it != scene.roots.rend(); ++it) engine.discardDormant(**it);
    }
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the scene was refused");
      break;
    }
  }
  state.counters["per_template"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadIndependentTemplates)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

/// An engine with one block template loaded from a scene file.
struct CloneSetup {
  Folder folder;
  rt::Engine engine{configFor(folder)};
  rt::GameObject* block = nullptr;
  CloneSetup() {
    registerBenchTypes();
    auto file = folder.write("scenes/clone.json",
                             "{\"name\": \"Clone\", \"templates\": {\"Block\": " + blockObject("Block", 0) +
                                 "}, \"objects\": [{\"name\": \"Holder\", \"components\": [{\"type\": \"BenchHolder\", "
                                 "\"fields\": {\"block\": \"Block\"}}]}]}");
    rt::Scene& scene = engine.scenes().createScene("Clone");
    if (rt::SceneLoader::loadFile(engine, file, scene)) block = scene.roots[0]->getComponent<BenchHolder>()->block.get();
  }
  void clear(std::vector<rt::GameObject*>& clones) {
    for (rt::GameObject* g : clones) engine.destroy(*g);
    clones.clear();
    engine.step();
  }
};

// Cloning the block template 10,000 times (each clone activated, as instantiate does).
void BM_CloneTemplate10k(benchmark::State& state) {
  CloneSetup setup;
  if (!setup.block) {
    state.SkipWithError("the template was refused");
    return;
  }
  std::vector<rt::GameObject*> clones;
  clones.reserve(kObjects);
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i)
      clones.push_back(&setup.engine.instantiate(*setup.block, {static_cast<float>(i), 0, 0}, rt::Quat::identity()));
    state.PauseTiming();
    setup.clear(clones);
    state.ResumeTiming();
  }
  state.counters["per_object"] =
      benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CloneTemplate10k)->Unit(benchmark::kMillisecond);

// One block clone at a time, into a scene that holds at most 1,000 of them.
void BM_CloneOneBlock(benchmark::State& state) {
  CloneSetup setup;
  if (!setup.block) {
    state.SkipWithError("the template was refused");
    return;
  }
  std::vector<rt::GameObject*> clones;
  clones.reserve(1000);
  for (auto _ : state) {
    clones.push_back(&setup.engine.instantiate(*setup.block, {1, 2, 0}, rt::Quat::identity()));
    if (clones.size() == 1000) {
      state.PauseTiming();
      setup.clear(clones);
      state.ResumeTiming();
    }
  }
  state.counters["per_object"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CloneOneBlock);

// Tearing down a scene of n root objects, each with one component: destroyed together, freed
// at the end of the frame. The time per root stays flat as n grows when the teardown is linear.
void BM_TeardownRoots(benchmark::State& state) {
  const int roots = static_cast<int>(state.range(0));
  rt::Engine engine;
  std::vector<rt::GameObject*> built;
  built.reserve(roots);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < roots; ++i) {
      rt::GameObject& go = engine.createObject("Root");
      go.addComponent<BenchBlock>();
      built.push_back(&go);
    }
    state.ResumeTiming();
    for (rt::GameObject* g : built) engine.destroy(*g);
    engine.step();
    built.clear();
  }
  state.counters["per_root"] =
      benchmark::Counter(roots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TeardownRoots)->Arg(10000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
