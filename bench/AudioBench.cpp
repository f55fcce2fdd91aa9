// From a tap to its sound, headless: a tap in a frame plays a one-shot, and
// the frame's audio step mixes it through OpenAL Soft's loopback device.
// Reports, over all iterations, the latest first non-silent sample of the
// tap's clip, measured from the start of the tap frame's output (the bar is
// one frame, 16.7 ms), and the time of a tap frame plus a quiet frame.
// BM_MixFrame: the cost of one headless frame's audio step with N voices
// playing at pitch 1.5 through the sinc resampler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"
#include "runtime/platform/AudioBackend.h"

namespace {

void BM_TapToFirstSound(benchmark::State& state) {
  constexpr int kRate = 48000;
  rt::Engine engine({.assetsDir = {}, .settingsFile = {}, .seed = 1});
  if (!rt::platform::installHeadlessAudio(engine, kRate).empty()) {
    state.SkipWithError("no loopback device");
    return;
  }
  rt::AudioSystem& audio = engine.audio();
  audio.setKeptFrames(kRate);  // the frame's output is read back below
  auto& speaker = engine.createObject("Speaker").addComponent<rt::AudioSource>();
  speaker.setPitch(1.5f);
  std::vector<float> samples(kRate / 2);  // half a second of 440 Hz, starting at 0 as a recorded clip may
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 44100));
  auto clip = std::make_shared<rt::AudioClip>("clips/tone.wav", std::move(samples), 1, 44100);
  engine.taps().subscribe([&](float, float) { speaker.playOneShot(clip); });
  engine.run(3);

  double worstMs = 0;
  int64_t missed = 0;
  for (auto _ : state) {
    engine.input().tap(1, 1);
    const uint64_t frameStart = audio.outputFrames();
    engine.step();
    const std::vector<float>& mixed = audio.mixed();
    size_t first = mixed.size() / 2;
    for (size_t k = static_cast<size_t>(frameStart - audio.firstKeptFrame()); k < mixed.size() / 2; ++k)
      if (std::fabs(mixed[2 * k]) > 1e-4f) {
        first = k;
        break;
      }
    if (first == mixed.size() / 2)
      ++missed;
    else
      worstMs = std::max(worstMs, 1000.0 * static_cast<double>(audio.firstKeptFrame() + first + 1 - frameStart) / kRate);
    speaker.setEnabled(false);  // ends the voice, so the next tap starts from silence
    speaker.setEnabled(true);
    engine.step();
    audio.clearRecord();
  }
  state.counters["tap_to_sound_ms"] = worstMs;
  state.counters["taps_without_sound_in_their_frame"] = static_cast<double>(missed);
  state.counters["frame_ms_bar"] = 1000.0 / 60;
}
BENCHMARK(BM_TapToFirstSound)->Unit(benchmark::kMicrosecond);

void BM_MixFrame(benchmark::State& state) {
  const auto voices = static_cast<int>(state.range(0));
  rt::Engine engine({.assetsDir = {}, .settingsFile = {}, .seed = 1});
  if (!rt::platform::installHeadlessAudio(engine, 48000).empty()) {
    state.SkipWithError("no loopback device");
    return;
  }
  rt::AudioSystem& audio = engine.audio();
  audio.setKeptFrames(0);
  auto& speaker = engine.createObject("Speaker").addComponent<rt::AudioSource>();
  speaker.setPitch(1.5f);
  std::vector<float> samples(44100 * 60);  // a minute, so no voice ends while measured
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.01f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 44100));
  auto clip = std::make_shared<rt::AudioClip>("clips/long.wav", std::move(samples), 1, 44100);
  for (int i = 0; i < voices; ++i) speaker.playOneShot(clip);
  int frames = 0;
  for (auto _ : state) {
    audio.endFrame(1.0 / 60);
    if (++frames == 60 * 30) {  // start again before the clip's end: its minute lasts 40 s at pitch 1.5
      state.PauseTiming();
      speaker.setEnabled(false);
      speaker.setEnabled(true);
      for (int i = 0; i < voices; ++i) speaker.playOneShot(clip);
      frames = 0;
      state.ResumeTiming();
    }
  }
  if (audio.voiceCount() != static_cast<size_t>(voices)) state.SkipWithError("voices ended early");
  state.counters["voices"] = voices;
}
BENCHMARK(BM_MixFrame)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
