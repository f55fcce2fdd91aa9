// Resuming many routines that each wait for the next fixed step, one fixed
// step per frame. Reports the time per resume and the heap allocations per
// step, counted by the global operator new of this executable.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/Engine.h"
#include "runtime/Reflection.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

void* countedAlloc(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t a = static_cast<std::size_t>(align);
  std::size_t rounded = (size + a - 1) / a * a;  // aligned_alloc wants a multiple of the alignment
  if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every allocation of the process goes through these, so the benchmark sees
// any the runtime makes while it resumes routines.
void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAlloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) { return countedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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
  const uint64_t allocationsAtStart = g_allocations.load(std::memory_order_relaxed);
  rt::Engine engine;
  if (g_allocations.load(std::memory_order_relaxed) == allocationsAtStart) {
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
  const uint64_t allocationsBefore = g_allocations.load(std::memory_order_relaxed);
  auto began = std::chrono::steady_clock::now();
  for (auto _ : state) engine.step(frame);
  auto ended = std::chrono::steady_clock::now();
  const uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - allocationsBefore;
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

BENCHMARK_MAIN();
