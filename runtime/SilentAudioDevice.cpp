/*
 * Tracks how far sound voices have played without producing sound: gains and the output buffer are
 * ignored. Each voice sits in a slot of voices_, where a null clip marks the slot free; start
 * fills one, and stop or reaching the clip's end in advance frees it.
 */
#include "runtime/SilentAudioDevice.h"

#include "runtime/AudioClip.h"
#include "runtime/Error.h"

namespace rt {

SilentAudioDevice::SilentAudioDevice(int sampleRate) : sampleRate_(sampleRate) {
  RT_ASSERT(sampleRate > 0, "an audio device's sample rate must be positive");
}

VoiceId SilentAudioDevice::start(const ClipRef& clip, float pitch, float /*gain*/) {
  RT_ASSERT(clip != nullptr, "a voice needs a clip");
  // Asking for the frame count decodes a pending clip, so one that fails to decode gets no voice
  // either.
  if (clip->frames() == 0) return {};
  size_t slot = 0;
  while (slot < voices_.size() && voices_[slot].clip) ++slot;
  if (slot == voices_.size()) voices_.emplace_back();
  Voice& v = voices_[slot];
  v.clip = clip;
  v.generation = nextGeneration_++;
  v.position = 0;
  // Clip frames per output frame: a 24000 Hz clip at pitch 1 on a 48000 Hz device steps 0.5, so
  // 480 output frames move it 240.
  v.step = static_cast<double>(pitch) * clip->sampleRate() / sampleRate_;
  return {static_cast<uint32_t>(slot), v.generation};
}

SilentAudioDevice::Voice* SilentAudioDevice::find(VoiceId id) {
  if (!id || id.index >= voices_.size()) return nullptr;
  Voice& v = voices_[id.index];
  // Slots are reused, so the generation keeps an old id from reaching the slot's next voice.
  return v.clip && v.generation == id.generation ? &v : nullptr;
}

const SilentAudioDevice::Voice* SilentAudioDevice::find(VoiceId id) const {
  return const_cast<SilentAudioDevice*>(this)->find(id);
}

void SilentAudioDevice::set(VoiceId voice, float pitch, float /*gain*/) {
  if (Voice* v = find(voice)) v->step = static_cast<double>(pitch) * v->clip->sampleRate() / sampleRate_;
}

void SilentAudioDevice::stop(VoiceId voice) {
  if (Voice* v = find(voice)) v->clip = nullptr;
}

bool SilentAudioDevice::playing(VoiceId voice) const { return find(voice) != nullptr; }

void SilentAudioDevice::advance(float* /*out*/, size_t frames) {
  for (Voice& v : voices_) {
    if (!v.clip) continue;
    v.position += v.step * static_cast<double>(frames);
    if (v.position >= static_cast<double>(v.clip->frames())) v.clip = nullptr;
  }
}

}  // namespace rt
