// A frame of script playback with many lines still pending: its cost follows what is due in the frame, not how
// many lines wait (ns per frame at 1,000 and 1,000,000 pending lines; one tap due each frame).
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "app/ScriptPlayer.h"
#include "runtime/Engine.h"

namespace {

struct CountingTarget : app::ScriptTarget {
  size_t taps = 0;
  void tap(float, float, rt::Handle<rt::GameObject>, const std::string&) override { ++taps; }
  void press(float, float, rt::Handle<rt::GameObject>, const std::string&, int) override {}
  void release(float, float, const std::string&, int) override {}
  void cancelPress(int) override {}
  void pressKey(int) override {}
  void releaseKey(int) override {}
  void screenshot(const std::filesystem::path&) override {}
  void gif(const std::filesystem::path&, double) override {}
  void quit() override {}
};

void BM_ScriptFrameWithPendingLines(benchmark::State& state) {
  const size_t pending = static_cast<size_t>(state.range(0));
  std::vector<app::ScriptCommand> script(pending);
  for (size_t i = 0; i < pending; ++i) {
    script[i].kind = app::ScriptCommand::Kind::TapAt;
    script[i].time = static_cast<double>(i) / 60.0;  // one a frame, in file order
    script[i].line = static_cast<int>(i + 1);
  }
  rt::Engine engine;
  std::optional<app::ScriptPlayer> player(std::in_place, script);
  CountingTarget target;
  uint64_t frame = 0;
  for (auto _ : state) {
    player->play(engine, static_cast<double>(frame++) / 60.0, target);
    if (frame == pending) {
      state.PauseTiming();
      player.emplace(script);
      frame = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(target.taps);
}
BENCHMARK(BM_ScriptFrameWithPendingLines)->Arg(1000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
