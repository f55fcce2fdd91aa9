// A headless frame in the middle of a width-60 transition (61 x 109 = 6,649 blocks), update and draw,
// against the floor of drawing the same quads with one bare SDL_RenderGeometry call on the same
// software renderer; and the start-up to the first drawn frame.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/AppRunner.h"
#include "runtime/Engine.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/platform/SdlVideoDevice.h"

namespace {

constexpr int kWideScene = 2;  // tests/scenes: the Wide scene, a width-60 grid whose blocks play for 5 s

// The app's scene, headless, drawn on an offscreen software renderer.
struct HeadlessApp {
  std::unique_ptr<rt::SdlVideoDevice> video;
  std::unique_ptr<rt::Engine> engine;
  std::unique_ptr<rt::SceneDrawer> drawer;

  explicit HeadlessApp(int scene, const char* assets = TEST_SCENES) {
    std::string error;
    video = rt::SdlVideoDevice::openOffscreen(540, 960, error);
    rt::EngineConfig config;
    config.assetsDir = assets;
    config.seed = 1;
    engine = std::make_unique<rt::Engine>(config);
    drawer = std::make_unique<rt::SceneDrawer>(*video);
    engine->setRenderer(drawer.get());
    engine->scenes().setSource(rt::SceneLoader::open(assets, error));
    engine->scenes().loadSceneNow(scene);
  }
  // Runs frames until the app time reaches seconds.
  void runTo(double seconds) {
    while (static_cast<double>(engine->frameCount()) / 60.0 < seconds) engine->step();
  }
};

// Frames mid-transition; parts: 0 update and draw, 1 update only, 2 building the draw list only (after an
// untimed update).
void midTransition(benchmark::State& state, int parts) {
  app::registerAllTypes();
  std::unique_ptr<HeadlessApp> app;
  auto fresh = [&] {
    app.reset();
    app = std::make_unique<HeadlessApp>(kWideScene);
    if (parts != 0) app->engine->setRenderer(nullptr);
    app->runTo(1.0);  // every block is playing from here until 5.5 s
  };
  fresh();
  for (auto _ : state) {
    if (app->engine->frameCount() >= 5 * 60) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
    if (parts == 2) {
      // Each build follows a step that moved every block, as in a running transition.
      state.PauseTiming();
      app->engine->step();
      state.ResumeTiming();
      app->drawer->build(*app->engine);
    } else {
      app->engine->step();
    }
  }
  state.counters["quads"] = static_cast<double>(app->drawer->list().quadCount());
}

void BM_FrameMidTransition(benchmark::State& state) { midTransition(state, 0); }
BENCHMARK(BM_FrameMidTransition)->Unit(benchmark::kMillisecond);

// Breakdown: the frame without drawing, and the draw list without the engine's update or the rasterising.
void BM_UpdateMidTransition(benchmark::State& state) { midTransition(state, 1); }
BENCHMARK(BM_UpdateMidTransition)->Unit(benchmark::kMillisecond);
void BM_DrawListMidTransition(benchmark::State& state) {
  midTransition(state, 2);
  state.counters["ns_per_quad"] = benchmark::Counter(static_cast<double>(state.iterations()) * state.counters["quads"],
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawListMidTransition)->Unit(benchmark::kMillisecond);

// The draw list's floor: the same quads built by a flat loop over their world placements (centre, scale,
// angle, tint) through the same orthographic projection, rounding and DrawList::addQuad, with nothing else.
void BM_DrawListFlatFloor(benchmark::State& state) {
  app::registerAllTypes();
  HeadlessApp app(kWideScene);
  app.runTo(2.0);
  struct Flat {
    float x, y, sx, sy, angle;
    rt::Rgba8 color;
    uint32_t texture;
  };
  // Every quad of the frame as a placement: its centre, its half axes' lengths and its turn, read off its corners.
  std::vector<Flat> flats;
  const rt::DrawList& list = app.drawer->list();
  for (const rt::DrawBatch& b : list.batches())
    for (uint32_t i = 0; i < b.vertexCount; i += 4) {
      const rt::DrawVertex* c = list.vertices().data() + b.firstVertex + i;
      float cx = (c[0].x + c[2].x) * 0.5f, cy = (c[0].y + c[2].y) * 0.5f;
      float ax = (c[1].x - c[0].x) * 0.5f, ay = (c[1].y - c[0].y) * 0.5f;
      float bx = (c[3].x - c[0].x) * 0.5f, by = (c[3].y - c[0].y) * 0.5f;
      flats.push_back({cx, cy, std::sqrt(ax * ax + ay * ay), std::sqrt(bx * bx + by * by),
                       std::atan2(ay, ax) * 57.29578f, c[0].color, b.texture});
    }
  rt::DrawList out;
  const float halfHeight = 5, aspect = 540.0f / 960.0f, w = 540, h = 960;
  for (auto _ : state) {
    out.reset(540, 960, {0, 0, 540, 960}, {255, 255, 255, 255});
    for (const Flat& f : flats) {
      const float rad = f.angle * 0.017453292f, cs = std::cos(rad), sn = std::sin(rad);
      // World units in, pixels out: the projection of the centre and of the two half axes.
      const float wx = (f.x / w - 0.5f) * 2 * halfHeight * aspect, wy = (0.5f - f.y / h) * 2 * halfHeight;
      const float px = (wx / (halfHeight * aspect) * 0.5f + 0.5f) * w, py = (0.5f - wy / halfHeight * 0.5f) * h;
      const float ax = cs * f.sx, ay = sn * f.sx, bx = -sn * f.sy, by = cs * f.sy;
      float xy[8] = {px - ax - bx, py - ay - by, px + ax - bx, py + ay - by,
                     px + ax + bx, py + ay + by, px - ax + bx, py - ay + by};
      for (float& v : xy) v = static_cast<float>(static_cast<long long>(v + (v >= 0 ? 0.5f : -0.5f)));
      static constexpr float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      out.addQuad(f.texture, xy, uv, f.color);
    }
    benchmark::DoNotOptimize(out.vertices().data());
  }
  state.counters["quads"] = static_cast<double>(flats.size());
  state.counters["ns_per_quad"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(flats.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawListFlatFloor)->Unit(benchmark::kMillisecond);

void BM_BareGeometryFloor(benchmark::State& state) {
  app::registerAllTypes();
  // The quads of a real mid-transition frame, as bare SDL vertices with the block texture.
  HeadlessApp app(kWideScene);
  app.runTo(2.0);
  const rt::DrawList& list = app.drawer->list();
  const rt::DrawBatch& blocks = list.batches().back();
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  for (uint32_t i = 0; i < blocks.indexCount; i += 6) {  // each quad's four corners once
    int base = static_cast<int>(vertices.size());
    for (int k = 0; k < 4; ++k) {
      const rt::DrawVertex& c =
          list.vertices()[blocks.firstVertex + static_cast<size_t>(list.indices()[blocks.firstIndex + i] + k)];
      vertices.push_back({{c.x, c.y}, {c.color.r, c.color.g, c.color.b, c.color.a}, {c.u, c.v}});
    }
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
  }
  // The same renderer and the same block texture (with its scaling) as the frame's.
  SDL_Renderer* r = app.video->renderer();
  SDL_Texture* texture = app.video->sdlTexture(blocks.texture);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderGeometry(r, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
    SDL_RenderFlush(r);
  }
  state.counters["quads"] = static_cast<double>(vertices.size() / 4);
}
BENCHMARK(BM_BareGeometryFloor)->Unit(benchmark::kMillisecond);

// Breakdown: presenting one fixed mid-transition list (blocks, UI and text) on the device.
void BM_PresentMidTransition(benchmark::State& state) {
  app::registerAllTypes();
  HeadlessApp app(kWideScene);
  app.runTo(2.0);
  for (auto _ : state) app.video->present(app.drawer->list());
  state.counters["quads"] = static_cast<double>(app.drawer->list().quadCount());
}
BENCHMARK(BM_PresentMidTransition)->Unit(benchmark::kMillisecond);

// From nothing to the first drawn frame: device, engine, scene list, the first scene, one frame.
void BM_StartupToFirstFrame(benchmark::State& state) {
  app::registerAllTypes();
  for (auto _ : state) {
    HeadlessApp app(0);
    app.engine->step();
    benchmark::DoNotOptimize(app.drawer->list().quadCount());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same with the app's own first scene (its pictures decoded and uploaded, its text laid out).
void BM_StartupToFirstFrameShipped(benchmark::State& state) {
  app::registerAllTypes();
  for (auto _ : state) {
    HeadlessApp app(0, SOUNDBOARD_ASSETS_DIR);
    app.engine->step();
    benchmark::DoNotOptimize(app.drawer->list().quadCount());
  }
}
BENCHMARK(BM_StartupToFirstFrameShipped)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
