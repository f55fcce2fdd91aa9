// Whole processes, from exec to exit, against a bare SDL program doing the least the same job needs:
//   BM_ProcessStartupApp        soundboard --headless --frames 1: start-up to the first drawn frame, then exit
//   BM_ProcessStartupBareSdl    bare_sdl: SDL's software renderer, one PNG decoded, one quad drawn
//   BM_ResidentApp              soundboard --headless --seconds 10: peak resident memory (counter rss_mb)
//   BM_ResidentBareSdl          bare_sdl offscreen staying alive: its peak resident memory
// Times are wall-clock per process; each run gets a fresh settings file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a program to its end; returns its peak resident memory in bytes (0 when it failed).
size_t runProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

std::string settingsFile() {
  static const std::string file = (std::filesystem::temp_directory_path() / ("process-bench-" + std::to_string(getpid()) + ".json")).string();
  std::filesystem::remove(file);
  return file;
}

std::vector<std::string> app(const char* length, const char* value) {
  // Without a display the app would look for one first; the offscreen run needs none.
  return {SOUNDBOARD_BIN, "--headless", length, value, "--seed", "1", "--settings", settingsFile()};
}
std::vector<std::string> bare(double staySeconds) {
  std::vector<std::string> a{BARE_SDL_BIN, BARE_SDL_PICTURE};
  if (staySeconds > 0) a.insert(a.end(), {"--stay", std::to_string(staySeconds)});
  return a;
}

void timed(benchmark::State& state, const std::vector<std::string>& args) {
  size_t rss = 0;
  for (auto _ : state) {
    rss = runProcess(args);
    if (rss == 0) {
      state.SkipWithError("the process failed");
      return;
    }
  }
  state.counters["rss_mb"] = static_cast<double>(rss) / 1e6;
}

void BM_ProcessStartupApp(benchmark::State& state) { timed(state, app("--frames", "1")); }
BENCHMARK(BM_ProcessStartupApp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
void BM_ProcessStartupBareSdl(benchmark::State& state) { timed(state, bare(0)); }
BENCHMARK(BM_ProcessStartupBareSdl)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_ResidentApp(benchmark::State& state) { timed(state, app("--seconds", "10")); }
BENCHMARK(BM_ResidentApp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_ResidentBareSdl(benchmark::State& state) { timed(state, bare(1)); }
BENCHMARK(BM_ResidentBareSdl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
