// Resuming many routines that each wait for the next fixed step, one fixed
// step per frame. Reports the time per resume and the heap allocations per
// step, counted by the global operator new of this executable.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bench/AllocationCounter.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"

namespace {

struct Waiter : rt::Component {
  static void Reflect(rt::TypeBuilder<Waiter>& t) { t.name("BenchWaiter"); }
};

rt::Routine waitEveryFixedStep(uint64_t* resumes) {
  for (;;) {
    co_await rt::NextFixedStep{};
    ++*resumes;
  }
}

void BM_ResumeFixedStepWaiters(benchmark::State& state) {
  const int routines = static_cast<int>(state.range(0));
  constexpr int kPerComponent = 100;
  const uint64_t allocationsAtStart = bench::allocations();
  rt::Engine engine;
  if (bench::allocations() == allocationsAtStart) {
    state.SkipWithError("allocations are not being counted");
    return;
  }
  uint64_t resumes = 0;
  for (int i = 0; i < routines; i += kPerComponent) {
    Waiter& w = engine.createObject("Waiter").addComponent<Waiter>();
    for (int j = i; j < routines && j < i + kPerComponent; ++j) w.startRoutine(waitEveryFixedStep(&resumes));
  }
  // A frame exactly one fixed step long runs exactly one fixed step.
  const double frame = engine.fixedDeltaTime();
  for (int i = 0; i < 10; ++i) engine.step(frame);  // start-ups done, wait lists at their full size

  const uint64_t stepsBefore = engine.fixedStepCount(), resumesBefore = resumes;
  const uint64_t allocationsBefore = bench::allocations();
  auto began = std::chrono::steady_clock::now();
  for (auto _ : state) engine.step(frame);
  auto ended = std::chrono::steady_clock::now();
  const uint64_t allocations = bench::allocations() - allocationsBefore;
  const uint64_t steps = engine.fixedStepCount() - stepsBefore, resumed = resumes - resumesBefore;

  if (steps != static_cast<uint64_t>(state.iterations()) || resumed != steps * static_cast<uint64_t>(routines)) {
    state.SkipWithError("frames did not run exactly one fixed step resuming every routine");
    return;
  }
  double ns = std::chrono::duration<double, std::nano>(ended - began).count();
  state.counters["ns_per_resume"] = resumed ? ns / static_cast<double>(resumed) : 0;
  state.counters["resumes_per_step"] = benchmark::Counter(static_cast<double>(resumed), benchmark::Counter::kAvgIterations);
  state.counters["allocs_per_step"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ResumeFixedStepWaiters)->Arg(10000)->Unit(benchmark::kMicrosecond);

rt::Routine waitLong() {
  for (;;) co_await rt::WaitSeconds{1000};
}

// Starting n routines that stay live on one component; the time per start stays flat as n grows when starting is
// amortized constant.
void BM_StartRoutinesOnOneComponent(benchmark::State& state) {
  const int routines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      rt::Engine engine;
      Waiter& w = engine.createObject("Waiter").addComponent<Waiter>();
      state.ResumeTiming();
      for (int i = 0; i < routines; ++i) w.startRoutine(waitLong());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["per_start"] =
      benchmark::Counter(routines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StartRoutinesOnOneComponent)->Arg(1000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
