/*
 * Turns playing clips into interleaved stereo samples, in step with the engine's frames. play()
 * appends voices to a list ordered oldest first, and at each frame's end AudioSystem::endFrame()
 * passes the elapsed seconds to advance(), which works out how many output frames are due, has
 * mix() sum the voices into a scratch buffer and hands that to the virtual output(). The headless
 * device appends those samples to a bounded history.
 */
#include "runtime/AudioDevice.h"

#include <algorithm>
#include <cmath>

#include "runtime/Assets.h"
#include "runtime/AudioClip.h"
#include "runtime/AudioSource.h"
#include "runtime/Engine.h"

namespace rt {

namespace {
// The longest frame the audio step mixes at once; a longer stall is not made up.
constexpr double kMaxStepSeconds = 1.0;
}  // namespace

AudioDevice::AudioDevice(int sampleRate) : sampleRate_(sampleRate) {
  // The rate is a divisor in mix().
  RT_ASSERT(sampleRate > 0, "an audio device's sample rate must be positive");
}

AudioDevice::~AudioDevice() = default;

void AudioDevice::play(AudioSource& source, ClipRef clip, float volumeScale) {
  RT_ASSERT(clip != nullptr, "a voice needs a clip");
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  // The record is filled before the next line moves clip away.
  PlayedVoice record{clip->path(), source.pitch(), source.volume() * volumeScale, Engine::current().frameCount()};
  voices_.push_back({std::move(clip), Handle<AudioSource>(&source), volumeScale, 0.0});
  started(record);
}

void AudioDevice::stopVoices(const AudioSource& source) {
  // Voices whose output no longer resolves are swept out too.
  std::erase_if(voices_, [&](const Voice& v) { return v.source.get() == &source || v.source == nullptr; });
}

size_t AudioDevice::voiceCount(const AudioSource* source) const {
  // A voice whose output is gone ends at the next mix; it no longer counts.
  return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
    const AudioSource* s = v.source.get();
    return s && (!source || s == source);
  }));
}

void AudioDevice::mix(float* out, size_t frames) {
  std::fill(out, out + frames * kChannels, 0.0f);
  for (Voice& v : voices_) {
    const AudioSource* src = v.source.get();
    if (!src) {
      v.clip = nullptr;  // its output is gone: the voice ends
      continue;
    }
    const AudioClip& clip = *v.clip;
    const int64_t length = clip.frames();
    const int ch = clip.channels();
    const float* s = clip.samples().data();
    // Clip frames advanced per output frame: a 24000 Hz clip at pitch 1 on a 48000 Hz device gives
    // 0.5, so each clip frame spans two output frames.
    const double step = static_cast<double>(src->pitch()) * clip.sampleRate() / sampleRate_;
    const float gain = src->volume() * v.volumeScale;
    for (size_t k = 0; k < frames; ++k) {
      // Testing before the read also covers an empty clip.
      if (v.position >= static_cast<double>(length)) break;
      auto i = static_cast<int64_t>(v.position);
      auto frac = static_cast<float>(v.position - static_cast<double>(i));
      // The last clip frame has no successor, so it blends with itself.
      int64_t j = i + 1 < length ? i + 1 : i;
      for (int c = 0; c < kChannels; ++c) {
        int cc = c < ch ? c : 0;
        float a = s[i * ch + cc], b = s[j * ch + cc];
        out[k * kChannels + c] += (a + (b - a) * frac) * gain;
      }
      v.position += step;
    }
    if (v.position >= static_cast<double>(length)) v.clip = nullptr;
  }
  // Finished voices are removed only after the loop, since erasing inside it would invalidate its
  // iterators.
  std::erase_if(voices_, [](const Voice& v) { return v.clip == nullptr; });
}

void AudioDevice::advance(double seconds) {
  if (!(seconds > 0)) return;  // also refuses NaN
  clock_ += std::min(seconds, kMaxStepSeconds);
  // Rounding the running total keeps errors from adding up: at 44100 Hz, steps of 1/128 s make
  // 345, 689, then 1034 frames due, so the shares are 345, 344 and 345.
  auto due = static_cast<uint64_t>(std::llround(clock_ * sampleRate_));
  // Time too short for a whole frame stays in clock_ and counts towards a later call.
  if (due <= mixedFrames_) return;
  size_t frames = static_cast<size_t>(due - mixedFrames_);
  scratch_.resize(frames * kChannels);
  mix(scratch_.data(), frames);
  mixedFrames_ = due;
  output(scratch_.data(), frames);
}

// ---------------------------------------------------------------- headless

HeadlessAudioDevice::HeadlessAudioDevice(int sampleRate, size_t maxKeptFrames)
    : AudioDevice(sampleRate), maxKept_(maxKeptFrames) {}

void HeadlessAudioDevice::output(const float* samples, size_t frames) {
  mixed_.insert(mixed_.end(), samples, samples + frames * kChannels);
  size_t kept = mixed_.size() / kChannels;
  // Drop the oldest frames in large pieces, so the cost stays linear in what is mixed.
  if (kept > maxKept_ + maxKept_ / 2 + 1) {
    // With maxKept_ at 100, trimming starts at 152 kept frames and drops 52.
    size_t drop = kept - maxKept_;
    mixed_.erase(mixed_.begin(), mixed_.begin() + static_cast<std::ptrdiff_t>(drop * kChannels));
    firstKept_ += drop;
  }
}

void HeadlessAudioDevice::clear() {
  plays_.clear();
  // Must precede the clearing of mixed_, so that mixedFrameCount() stays unchanged.
  firstKept_ += mixed_.size() / kChannels;
  mixed_.clear();
}

// ---------------------------------------------------------------- system

AudioSystem::AudioSystem(Engine& engine) {
  engine.assets().setClipLoader(&AudioClip::decode);
}

AudioSystem::~AudioSystem() = default;

AudioDevice& AudioSystem::device() {
  if (!device_) device_ = std::make_unique<HeadlessAudioDevice>();
  return *device_;
}

void AudioSystem::endFrame(double unscaledSeconds) {
  // Without a device the time is discarded; one made later starts its clock at zero.
  if (device_) device_->advance(unscaledSeconds);
}

AudioDevice& Audio::device() { return Engine::current().audio().device(); }

HeadlessAudioDevice* Audio::headless() { return dynamic_cast<HeadlessAudioDevice*>(&device()); }

void Audio::setDevice(std::unique_ptr<AudioDevice> device) { Engine::current().audio().setDevice(std::move(device)); }

}  // namespace rt
