// The cost of a running transition at the app's largest grid: 60 blocks
// across a 9:16 orthographic view, 61 x 109 = 6,649 blocks, all six curves
// animated with three keys each and every block playing; and the same at 240
// blocks across (241 x 429 = 103,389 blocks), where the step's cost per block
// must stay flat.
//   BM_TransitionStep/W   one frame holding one fixed step, through the real runtime
//                         (routines, placement and colour writes), W blocks across, in the
//                         every-block-at-once order
//   BM_TransitionStep{Diamond,Spiral,Random}/W  the same with every group of that order
//                         started at once: the same work, in the order's play order
//   BM_CurveFloor/W       the same curves, evaluation and writes (rotation included)
//                         over a flat array of records in a plain loop, same block count
//   BM_BuildTransition    TransitionSetup::BuildTransition of the 6,649-block grid
//   BM_BuildRandomGrid    the same with the random order at 480 blocks across
//                         (481 x 857 = 412,217 blocks)
// Counters: ns_per_block (per step), allocs_per_step (heap allocations counted by
// this executable's global operator new), blocks, heap_bytes_per_block (heap in
// use per block, the allocator's mapped blocks and both arenas' slots included:
// after a build, or with every block playing). The step benches also give the
// grid's bytes per block at rest (rest_bytes_per_block: built and started up,
// before any group starts) and the parts of the playing figure held in the
// arenas' slots (objects_bytes_per_block: the object and its two components;
// values_bytes_per_block: its placement and tint).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <new>
#include <vector>

#include "runtime/draw/Camera.h"
#include "bench/AllocationCounter.h"
#include "runtime/Engine.h"
#include "runtime/core/ObjectArena.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SpriteRenderer.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionOrder.h"
#include "transitions/TransitionSetup.h"
#include "tests/support/BlockCurves.h"
#include "transitions/orders/TransitionOrderAllAtOnce.h"
#include "transitions/orders/TransitionOrderDiamond.h"
#include "transitions/orders/TransitionOrderSpiral.h"
#include "transitions/orders/TransitionOrderRandom.h"

namespace {

using namespace transitions;

// Blocks of a 9:16 grid of a width: (width + 1) columns by the setup's row count.
int64_t blocksFor(int64_t width) {
  switch (width) {
    case 60: return 61 * 109;
    case 240: return 241 * 429;
    case 480: return 481 * 857;
    default: return 0;
  }
}
// Heap in use: the allocator's blocks (mapped large ones included) and the slots of the engine's two arenas, its
// objects' and the values they keep apart (a block's placement and tint).
size_t heapInUse(rt::Engine& engine) {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd + engine.world().objects().liveBytes() + engine.world().values().liveBytes();
}

// Long enough that no block finishes during a run, short enough that every step changes every value.
constexpr float kAnimationTime = 1000;

using Curves = testsupport::BlockCurves;

template <class Order>
struct Rig {
  int width;
  rt::Engine engine;
  rt::Camera& camera;
  TransitionSetup& setup;
  rt::GameObject& blockTemplate;
  rt::GameObject& orderTemplate;
  explicit Rig(int width = 60)
      : width(width),
        engine([] {
          rt::EngineConfig c;
          c.seed = 1;
          c.fixedDelta = 0.02f;
          c.frameDelta = static_cast<double>(0.02f);  // one fixed step per frame
          return c;
        }()),
        camera(engine.createObject("Camera").addComponent<rt::Camera>()),
        setup(engine.createObject("Transitioner").addComponent<TransitionSetup>()),
        blockTemplate(engine.createDormant("Block", nullptr, nullptr, true)),
        orderTemplate(engine.createDormant("Order", nullptr, nullptr, true)) {
    camera.setOrthographicSize(5);
    camera.setAspect(9.0f / 16.0f);
    Curves c;
    auto& b = blockTemplate.addComponent<TransitionBlock>();
    TransitionBlockSettings& edit = b.editSettings();
    edit._xScaleOverTime = c.xScale;
    edit._yScaleOverTime = c.yScale;
    edit._xPositionOverTime = c.xPosition;
    edit._yPositionOverTime = c.yPosition;
    edit._rotationOverTime = c.rotation;
    edit._alphaOverTime = c.alpha;
    orderTemplate.addComponent<Order>();
  }
  rt::Handle<rt::GameObject> build() {
    return setup.BuildTransition(TransitionType::Out, width, kAnimationTime, nullptr, rt::Color{0.2f, 0.3f, 0.4f, 1},
                                 rt::TemplateRef{&blockTemplate, "Block"}, rt::TemplateRef{&orderTemplate, "Order"}, 1,
                                 &camera);
  }
};

template <class Order>
void stepAll(benchmark::State& state) {
  const int64_t blocks = blocksFor(state.range(0));
  Rig<Order> rig(static_cast<int>(state.range(0)));
  const size_t heapBefore = heapInUse(rig.engine);
  const size_t objectsAtStart = rig.engine.world().objects().liveBytes();
  const size_t valuesAtStart = rig.engine.world().values().liveBytes();
  auto order = rig.build();
  auto& o = *order->template getComponent<TransitionOrder>();
  if (o.columns() * o.rows() != blocks) state.SkipWithError("unexpected grid size");
  rig.engine.step();  // start-ups
  const double restPerBlock = static_cast<double>(heapInUse(rig.engine) - heapBefore) / static_cast<double>(blocks);
  o.Advance(1);  // every block playing
  const size_t playing = rig.engine.routines().liveCount();
  for (int i = 0; i < 3; ++i) rig.engine.step();  // wait lists reach their working capacity
  const double heapPerBlock = static_cast<double>(heapInUse(rig.engine) - heapBefore) / static_cast<double>(blocks);
  const double objectsPerBlock =
      static_cast<double>(rig.engine.world().objects().liveBytes() - objectsAtStart) / static_cast<double>(blocks);
  const double valuesPerBlock =
      static_cast<double>(rig.engine.world().values().liveBytes() - valuesAtStart) / static_cast<double>(blocks);
  const uint64_t fixedBefore = rig.engine.fixedStepCount();
  const uint64_t allocsBefore = bench::allocations();
  for (auto _ : state) rig.engine.step();
  const uint64_t allocs = bench::allocations() - allocsBefore;
  const uint64_t steps = rig.engine.fixedStepCount() - fixedBefore;
  if (steps != static_cast<uint64_t>(state.iterations())) state.SkipWithError("not one fixed step per frame");
  if (rig.engine.routines().liveCount() != playing) state.SkipWithError("blocks stopped playing during the run");
  state.counters["ns_per_block"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * blocks,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["blocks"] = blocks;
  state.counters["heap_bytes_per_block"] = heapPerBlock;  // the grid and its plays
  state.counters["rest_bytes_per_block"] = restPerBlock;  // the grid alone
  state.counters["objects_bytes_per_block"] = objectsPerBlock;
  state.counters["values_bytes_per_block"] = valuesPerBlock;
}

void BM_TransitionStep(benchmark::State& state) { stepAll<TransitionOrderAllAtOnce>(state); }
BENCHMARK(BM_TransitionStep)->Arg(60)->Arg(240)->Unit(benchmark::kMicrosecond);

// The same grid in the orders whose groups run across memory, every group started at once, so that each
// runs the same work as the every-block case above in its own play order: the diamond's rings, the spiral's
// path from the corner in, and a random shuffle.
void BM_TransitionStepDiamond(benchmark::State& state) { stepAll<TransitionOrderDiamond>(state); }
BENCHMARK(BM_TransitionStepDiamond)->Arg(60)->Arg(240)->Unit(benchmark::kMicrosecond);
void BM_TransitionStepSpiral(benchmark::State& state) { stepAll<TransitionOrderSpiral>(state); }
BENCHMARK(BM_TransitionStepSpiral)->Arg(60)->Arg(240)->Unit(benchmark::kMicrosecond);
void BM_TransitionStepRandom(benchmark::State& state) { stepAll<TransitionOrderRandom>(state); }
BENCHMARK(BM_TransitionStepRandom)->Arg(60)->Arg(240)->Unit(benchmark::kMicrosecond);

// One block's placement and colour as a flat record, with the state the real block keeps.
struct Record {
  rt::Vec3 baseScale, basePosition;
  float baseAngle;
  float lastScaleX, lastScaleY, lastPositionX, lastPositionY, lastAngle, lastAlpha;
  float elapsed;
  rt::Vec3 scale, position;
  rt::Quat rotation;
  rt::Color color;
};

bool same(float a, float b) { return std::fabs(a - b) < std::numeric_limits<float>::denorm_min(); }

void BM_CurveFloor(benchmark::State& state) {
  const int64_t blocks = blocksFor(state.range(0));
  const Curves c;
  std::vector<Record> records(static_cast<size_t>(blocks));
  for (int64_t i = 0; i < blocks; ++i) {
    Record& r = records[static_cast<size_t>(i)];
    r.baseScale = {0.04f, 0.04f, 0};
    r.basePosition = {0.01f * static_cast<float>(i % 61), 0.01f * static_cast<float>(i / 61), 0};
    r.baseAngle = 0;
    r.lastScaleX = r.lastScaleY = r.lastPositionX = r.lastPositionY = r.lastAngle = r.lastAlpha = 3.4028235e38f;
    r.elapsed = 0;
    r.color = {0.2f, 0.3f, 0.4f, 1};
  }
  const float dt = 0.02f;
  for (auto _ : state) {
    for (Record& r : records) {
      float t = r.elapsed / kAnimationTime;
      float sx = r.baseScale.x * c.xScale.evaluate(t), sy = r.baseScale.y * c.yScale.evaluate(t);
      if (!same(sx, r.lastScaleX) || !same(sy, r.lastScaleY)) {
        r.scale = {sx, sy, r.baseScale.z};
        r.lastScaleX = sx, r.lastScaleY = sy;
      }
      float px = r.basePosition.x + c.xPosition.evaluate(t) * r.baseScale.x;
      float py = r.basePosition.y + c.yPosition.evaluate(t) * r.baseScale.y;
      if (!same(px, r.lastPositionX) || !same(py, r.lastPositionY)) {
        r.position = {px, py, r.basePosition.z};
        r.lastPositionX = px, r.lastPositionY = py;
      }
      float a = r.baseAngle + c.rotation.evaluate(t) * 360.0f;
      if (!same(a, r.lastAngle)) {
        r.rotation = rt::Quat::fromEuler({0, 0, a});
        r.lastAngle = a;
      }
      float alpha = c.alpha.evaluate(t);
      if (!same(alpha, r.lastAlpha)) {
        r.color.a = alpha;
        r.lastAlpha = alpha;
      }
      r.elapsed += dt;
    }
    benchmark::DoNotOptimize(records.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_block"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * blocks,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_CurveFloor)->Arg(60)->Arg(240)->Unit(benchmark::kMicrosecond);

template <class Order>
void buildGrids(benchmark::State& state) {
  const int64_t blocks = blocksFor(state.range(0));
  Rig<Order> rig(static_cast<int>(state.range(0)));
  // One build outside the timing: the grid's size, and the heap it keeps once started up.
  const size_t before = heapInUse(rig.engine);
  auto first = rig.build();
  if (!first || first->template getComponent<TransitionOrder>()->columns() *
                        first->template getComponent<TransitionOrder>()->rows() !=
                    blocks) {
    state.SkipWithError("the build failed or gave an unexpected grid size");
    return;
  }
  rig.engine.step();  // start-ups, and the configured block freed
  const double heapPerBlock = static_cast<double>(heapInUse(rig.engine) - before) / static_cast<double>(blocks);
  rig.engine.destroy(*first);
  rig.engine.step();
  for (auto _ : state) {
    auto order = rig.build();
    state.PauseTiming();
    if (order) rig.engine.destroy(*order);
    rig.engine.step();
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["heap_bytes_per_block"] = heapPerBlock;
}

void BM_BuildTransition(benchmark::State& state) { buildGrids<TransitionOrderAllAtOnce>(state); }
BENCHMARK(BM_BuildTransition)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_BuildRandomGrid(benchmark::State& state) { buildGrids<TransitionOrderRandom>(state); }
BENCHMARK(BM_BuildRandomGrid)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
