// From the release of the record control to "My voice" being playable, for a
// 10 s take: the take is trimmed and normalised into the recording (and, with
// a kept file, written whole beside the settings). Bar: under 50 ms.
// Saving a 10 s recording to share at pitch 0.25 (40 s of sound): rendered
// through the loopback mix and encoded as MP3. Bar: under 0.5 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/FileMicrophone.h"
#include "runtime/platform/VoiceShare.h"

namespace {

constexpr int kRate = 48000;

rt::ClipRef speechLike(double seconds) {
  // A 10 s "voice": a tone whose loudness swells and fades, with quiet ends to trim.
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = std::sin(std::numbers::pi * t / seconds) * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t));
    s[i] = static_cast<float>(0.2 * envelope * std::sin(2 * std::numbers::pi * 220 * t));
  }
  return std::make_shared<rt::AudioClip>("voice.wav", std::move(s), 1, kRate);
}

void BM_ReleaseToPlayable(benchmark::State& state) {
  const bool keep = state.range(0) != 0;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("soundboard-bench-" + std::to_string(::getpid())) / "my-voice.wav";
  rt::Engine engine({.assetsDir = {}, .settingsFile = {}, .seed = 1});
  rt::VoiceRecorder& recorder = engine.audio().recorder();
  recorder.setMicrophone(std::make_unique<rt::FileMicrophone>(speechLike(rt::VoiceRecorder::kMaxSeconds + 1)));
  if (keep) recorder.keepIn(file);
  for (auto _ : state) {
    state.PauseTiming();
    recorder.start();
    for (int i = 0; i < 599; ++i) engine.step(1.0 / 60);  // just under the 10 s at which a take ends itself
    state.ResumeTiming();
    recorder.stop();
    benchmark::DoNotOptimize(recorder.recordingClip());
  }
  state.counters["take_s"] = recorder.lastTake().capturedSeconds;
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_ReleaseToPlayable)->ArgName("kept_file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ShareAtPitch(benchmark::State& state) {
  const double pitch = static_cast<double>(state.range(0)) / 100;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("soundboard-share-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const rt::ClipRef clip = speechLike(rt::VoiceRecorder::kMaxSeconds);
  for (auto _ : state) {
    std::string error;
    std::filesystem::path file = rt::platform::shareRecording(*clip, static_cast<float>(pitch), folder, error);
    if (file.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ShareAtPitch)->ArgName("pitch_x100")->Arg(25)->Arg(250)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
