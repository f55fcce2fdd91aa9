/*
 * Lets voices run without making sound: advance() moves each one through its clip by its step per
 * output frame and ends it at the clip's last frame. start() and set() work the step out from the
 * pitch and the two sample rates.
 */
#include "runtime/audio/SilentAudioDevice.h"

#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/base/Error.h"

namespace rt {

SilentAudioDevice::SilentAudioDevice(int sampleRate) : sampleRate_(sampleRate) {
  RT_ASSERT(sampleRate > 0, "an audio device's sample rate must be positive");
}

VoiceId SilentAudioDevice::start(const ClipRef& clip, float pitch, float /*gain*/) {
  RT_ASSERT(clip != nullptr, "a voice needs a clip");
  // An empty clip takes no slot and returns an empty id.
  if (clip->frames() == 0) return {};
  const auto id = voices_.acquire();
  // A 24000 Hz clip at pitch 2 on a 48000 Hz device steps by 1.
  voices_[id.slot] = {clip, 0, static_cast<double>(pitch) * clip->sampleRate() / sampleRate_};
  return {id.slot, id.generation};
}

void SilentAudioDevice::set(VoiceId voice, float pitch, float /*gain*/) {
  if (Voice* v = find(voice)) v->step = static_cast<double>(pitch) * v->clip->sampleRate() / sampleRate_;
}

void SilentAudioDevice::advance(float* /*out*/, size_t frames) {
  for (uint32_t slot = 0; slot < voices_.capacity(); ++slot) {
    if (voices_.generation(slot) == 0) continue;
    Voice& v = voices_[slot];
    // At pitch 0 the step is 0, so the voice holds its place until its pitch changes or it is
    // stopped.
    v.position += v.step * static_cast<double>(frames);
    if (v.position >= static_cast<double>(v.clip->frames())) end(slot);
  }
}

std::string useDeviceOrSilence(AudioSystem& audio, std::unique_ptr<AudioDevice> device, const std::string& why,
                               const char* goesOn, int sampleRate) {
  if (device) {
    audio.setDevice(std::move(device));
    return {};
  }
  audio.setDevice(std::make_unique<SilentAudioDevice>(sampleRate > 0 ? sampleRate : 48000));
  return why + "; " + goesOn;
}

}  // namespace rt
