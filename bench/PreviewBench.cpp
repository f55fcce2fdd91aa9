// Writing the preview's GIF of one whole transition of the app's first scene at 270 x 480 and 30 fps,
// against the transition's own duration (reported as the counter "transition_s"): a designer waits less
// for the file than the transition takes to play. Also the parts: one play's frames drawn and read back
// without encoding, and opening the stage (loading the scene and measuring the play).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tools/PreviewPictures.h"

namespace {

preview::StageConfig config() {
  preview::StageConfig c;
  c.scene = std::filesystem::path(SOUNDBOARD_ASSETS_DIR) / "scenes/normal.json";
  c.order = "TransitionOrderDiamond";
  c.seed = 7;
  return c;
}

void BM_WriteTransitionGif(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / ("preview-bench-" + std::to_string(getpid()) + ".gif");
  int frames = 0;
  std::string error;
  for (auto _ : state)
    if (preview::writeGif(config(), 30, file, frames, error) != preview::Outcome::Written) state.SkipWithError(error.c_str());
  auto stage = preview::PreviewStage::open(config(), error);
  if (stage) state.counters["transition_s"] = stage->duration();
  state.counters["frames"] = frames;
  state.counters["bytes"] = static_cast<double>(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0);
  std::filesystem::remove(file);
}
BENCHMARK(BM_WriteTransitionGif)->Unit(benchmark::kMillisecond);

void BM_DrawTransitionFrames(benchmark::State& state) {
  std::string error;
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = preview::PreviewStage::open(config(), error);
    state.ResumeTiming();
    if (!stage) state.SkipWithError(error.c_str());
    frames = 0;
    for (double t = 0; t <= stage->duration(); t += 1.0 / 30, ++frames) {
      stage->advanceTo(t);
      stage->draw();
      benchmark::DoNotOptimize(stage->pixels().data());
    }
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_DrawTransitionFrames)->Unit(benchmark::kMillisecond);

void BM_OpenStage(benchmark::State& state) {
  std::string error;
  for (auto _ : state) {
    auto stage = preview::PreviewStage::open(config(), error);
    if (!stage) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(stage.get());
  }
}
BENCHMARK(BM_OpenStage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
