/*
 * Keeps the list of voices in step with the output device and turns frame time into output frames.
 * play() adds a voice; endFrame() steps the recorder, drops ended voices, passes changed pitch and
 * gain to the device, mixes the frames now due and hands them to the kept samples and the capture.
 * Every removed voice goes through endVoice() first. clock_ counts seconds and outputFrames_ the
 * frames already asked of the device, and setDevice() works the second out again from the first.
 */
#include "runtime/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/core/Stage.h"
#include "runtime/core/GameObject.h"
#include "runtime/base/Log.h"
#include "runtime/audio/SilentAudioDevice.h"

namespace rt {

namespace {
// The longest frame the audio step mixes at once; a longer stall is not made up.
constexpr double kMaxStepSeconds = 1.0;
}  // namespace

AudioSystem::AudioSystem(Stage& stage) : stage_(stage), recorder_(stage) {}

AudioSystem::~AudioSystem() {
  // A recording still running is dropped here, not made into a take.
  recorder_.setMicrophone(nullptr);
  finishCapture();
  for (Voice& v : voices_) endVoice(v);
  voices_.clear();
  device_.reset();
}

AudioDevice& AudioSystem::device() {
  if (!device_) setDevice(std::make_unique<SilentAudioDevice>());
  return *device_;
}

void AudioSystem::setDevice(std::unique_ptr<AudioDevice> device) {
  // Voice ids belong to the old device, so the voices end on it before device_ changes; a capture
  // was opened at its sample rate and cannot go on either.
  for (Voice& v : voices_) endVoice(v);
  voices_.clear();
  finishCapture();
  device_ = std::move(device);
  idle_ = false;  // a device starts out running
  quiet_ = 0;
  // The new device's output starts now; the time before it is not made up.
  if (device_) outputFrames_ = static_cast<uint64_t>(std::llround(clock_ * device_->sampleRate()));
  mixed_.clear();
  firstKept_ = outputFrames_;
}

void AudioSystem::play(AudioSource& source, ClipRef clip, float volumeScale) {
  RT_ASSERT(clip != nullptr, "a voice needs a clip");
  AudioDevice& d = device();
  if (voices_.size() >= kMaxVoices) reclaimEnded();  // voices that ended since the last frame make room first
  // Still full of playing voices: the front one is the oldest, since new voices join at the back
  // and removals keep the order.
  if (voices_.size() >= kMaxVoices) {
    endVoice(voices_.front());
    voices_.erase(voices_.begin());
  }
  const float pitch = source.pitch(), gain = source.volume() * volumeScale;
  PlayedVoice record{source.gameObject().name(), clip->path(), pitch, gain, stage_.frameCount()};
  if (idle_) {
    d.setIdle(false);
    idle_ = false;
  }
  quiet_ = 0;
  // A clip that gives no voice, as an empty one on the silent device, still counts as a play and
  // is recorded below.
  if (VoiceId id = d.start(clip, pitch, gain)) voices_.push_back({id, Handle<AudioSource>(&source), clip, volumeScale, pitch, gain});
  // At 4096 records the oldest 1024 go at once, so the shift is paid once in 1024 plays.
  if (plays_.size() >= kMaxKeptPlays) plays_.erase(plays_.begin(), plays_.begin() + kMaxKeptPlays / 4);
  plays_.push_back(record);
  // The record is passed by copy: a subscriber may play again and grow plays_.
  voiceStarted_.emit([&](const auto& call) { stage_.guard(nullptr, "sound", call); }, record);
}

// Leaves the entry in voices_; each caller removes it afterwards.
void AudioSystem::endVoice(Voice& v) {
  if (device_) device_->stop(v.id);
  v.clip = nullptr;
}

void AudioSystem::stopVoices(const AudioSource& source) {
  std::erase_if(voices_, [&](Voice& v) {
    const AudioSource* s = v.source.get();
    // A voice whose output is gone gives null here and is ended along with the others.
    if (s && s != &source) return false;
    endVoice(v);
    return true;
  });
}

void AudioSystem::stopAll() {
  size_t playing = 0;
  for (Voice& v : voices_) {
    // Counted before endVoice(), which would make the device report the voice as ended.
    if (v.source.get() && device_ && device_->playing(v.id)) ++playing;
    endVoice(v);
  }
  voices_.clear();
  stoppedAll_.emit([&](const auto& call) { stage_.guard(nullptr, "stop all", call); }, playing);
}

size_t AudioSystem::voiceCount(const AudioSource* source) const {
  return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
    const AudioSource* s = v.source.get();
    // device_ needs no null check: voices_ is emptied before the device is replaced.
    return s && (!source || s == source) && device_->playing(v.id);
  }));
}

void AudioSystem::reclaimEnded() {
  std::erase_if(voices_, [&](Voice& v) {
    if (v.source.get() && device_->playing(v.id)) return false;
    endVoice(v);
    return true;
  });
}

void AudioSystem::endFrame(double unscaledSeconds) {
  if (!(unscaledSeconds > 0)) return;  // also refuses NaN
  // A stall of 3 seconds moves the clock by 1.
  clock_ += std::min(unscaledSeconds, kMaxStepSeconds);
  recorder_.step(std::min(unscaledSeconds, kMaxStepSeconds));
  if (!device_) return;
  reclaimEnded();
  // A step counts as quiet when no voice is left to mix in it.
  quiet_ = voices_.empty() ? quiet_ + std::min(unscaledSeconds, kMaxStepSeconds) : 0;
  for (Voice& v : voices_) {
    // Never null here, as reclaimEnded() has just removed the voices without an output.
    const AudioSource& s = *v.source.get();
    const float pitch = s.pitch(), gain = s.volume() * v.volumeScale;
    if (pitch == v.pitch && gain == v.gain) continue;
    device_->set(v.id, pitch, gain);
    v.pitch = pitch;
    v.gain = gain;
  }
  // Rounded from the total time, so rounding errors do not add up: at 48000 Hz two steps of
  // 0.00101 s give 48 and then 49 frames, 97 in all.
  const auto due = static_cast<uint64_t>(std::llround(clock_ * device_->sampleRate()));
  if (due > outputFrames_) {
    const auto frames = static_cast<size_t>(due - outputFrames_);
    outputFrames_ = due;
    if (device_->renders()) {
      scratch_.resize(frames * AudioDevice::kChannels);
      device_->advance(scratch_.data(), frames);
      keep(scratch_.data(), frames);
      if (capture_) capture_->write(scratch_.data(), frames);
    } else {
      device_->advance(nullptr, frames);
      mixed_.clear();
      firstKept_ = outputFrames_;
    }
  }
  reclaimEnded();
  // The small margin covers rounding in the sum: a hundred steps of 0.1 add up to just under 10.
  if (!idle_ && quiet_ + 1e-9 >= kIdleAfter) {
    device_->setIdle(true);
    idle_ = true;
  }
  if (std::string warning = device_->takeWarning(); !warning.empty()) Log::warning(warning);
}

// With maxKept_ at 1000, up to 1501 frames may stay; one more cuts them back to the newest 1000.
void AudioSystem::keep(const float* samples, size_t frames) {
  constexpr size_t ch = AudioDevice::kChannels;
  if (maxKept_ == 0) {
    mixed_.clear();
    firstKept_ = outputFrames_;
    return;
  }
  mixed_.insert(mixed_.end(), samples, samples + frames * ch);
  // Drop the oldest frames in large pieces, so the cost stays linear in what is mixed.
  if (size_t kept = mixed_.size() / ch; kept > maxKept_ + maxKept_ / 2 + 1)
    mixed_.erase(mixed_.begin(), mixed_.begin() + static_cast<std::ptrdiff_t>((kept - maxKept_) * ch));
  firstKept_ = outputFrames_ - mixed_.size() / ch;
}

void AudioSystem::clearRecord() {
  plays_.clear();
  mixed_.clear();
  firstKept_ = outputFrames_;
}

bool AudioSystem::captureTo(const std::filesystem::path& file, std::string& error) {
  if (!captureOpener_) {
    error = "cannot capture the sound into '" + file.string() + "': no sound backend is installed";
    return false;
  }
  AudioDevice& d = device();
  std::string why;
  if (!d.startRendering(why)) {
    error = "cannot capture the sound into '" + file.string() + "': " + why;
    return false;
  }
  std::unique_ptr<AudioSink> sink = captureOpener_(file, d.sampleRate(), error);
  if (!sink) return false;
  // The previous capture ends only now, so a file that fails to open does not cost it.
  setCapture(std::move(sink));
  return true;
}

void AudioSystem::setCapture(std::unique_ptr<AudioSink> sink) {
  finishCapture();
  capture_ = std::move(sink);
}

bool AudioSystem::finishCapture() {
  if (!capture_) return true;
  std::string error;
  bool ok = capture_->finish(error);
  if (!ok) Log::error(error);
  capture_.reset();
  return ok;
}

}  // namespace rt
