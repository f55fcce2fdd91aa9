/*
 * Plays clips through OpenAL, which the browser implements over Web Audio. Starting a voice finds
 * or fills the clip's buffer, takes a slot and plays the slot's source. Advancing mixes nothing:
 * it polls the sources, ends the voices that have stopped and, after enough quiet, lets the page
 * rest its sound output.
 */
#include "runtime/platform/web/WebAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "runtime/audio/AudioClip.h"

// The page keeps the sound's rest state (web/page.js): it wakes the output on every gesture too, inside the gesture,
// where a browser lets a suspended context resume. Without the page's script (a bare build) both do nothing.
EM_JS(void, sb_sound_rest, (double quietMs), {
  if (Module.soundboardRestSound) Module.soundboardRestSound(quietMs);
});
EM_JS(void, sb_sound_wake, (), {
  if (Module.soundboardWakeSound) Module.soundboardWakeSound();
});

namespace rt::platform {

namespace {
// AL_EXT_float32's stereo format; the toolchain's headers do not declare the extension's names.
constexpr ALenum kStereoFloat32 = 0x10011;

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }
}  // namespace

// Early returns destroy the half-built device, so the destructor copes with a missing context or
// device.
std::unique_ptr<WebAlDevice> WebAlDevice::open(std::string& error) {
  std::unique_ptr<WebAlDevice> d(new WebAlDevice);
  d->device_ = alcOpenDevice(nullptr);
  if (!d->device_) {
    error = "the browser offers no sound output (OpenAL over Web Audio)";
    return nullptr;
  }
  d->context_ = alcCreateContext(dev(d->device_), nullptr);
  if (!d->context_) {
    error = "OpenAL could not create a sound context in the browser";
    return nullptr;
  }
  alcMakeContextCurrent(ctx(d->context_));
  ALCint frequency = 0;
  alcGetIntegerv(dev(d->device_), ALC_FREQUENCY, 1, &frequency);
  if (frequency > 0) d->rate_ = frequency;
  // Quiet is counted from opening, so a device that never plays can rest as well.
  d->quietSince_ = emscripten_get_now();
  d->floats_ = alIsExtensionPresent("AL_EXT_float32") || alIsExtensionPresent("AL_EXT_FLOAT32");
  alDistanceModel(AL_NONE);
  alGetError();
  return d;
}

// Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a source.
// Both need the context current.
WebAlDevice::~WebAlDevice() {
  if (context_) {
    alcMakeContextCurrent(ctx(context_));
    voices_.forEachRecord([](Voice& v) {
      if (v.source) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
      }
    });
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(context_));
  }
  if (device_) alcCloseDevice(dev(device_));
}

unsigned WebAlDevice::buffer(const ClipRef& clip) {
  // The cache is keyed by the clip's address but does not keep the clip alive. Dead entries are
  // swept before the lookup, since a new clip may be allocated at a dead one's address and would
  // otherwise get its sound.
  std::erase_if(buffers_, [](auto& entry) {
    if (!entry.second.clip.expired()) return false;
    alDeleteBuffers(1, &entry.second.id);
    return true;
  });
  if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.id;
  const int64_t frames = clip->frames();
  // OpenAL takes the byte size as an int. A stereo float frame is 8 bytes, so at most 268435455
  // frames pass; the 16-bit path keeps the same limit.
  if (frames == 0 || frames > INT_MAX / static_cast<int64_t>(2 * sizeof(float))) return 0;
  const int ch = clip->channels();
  const float* in = clip->samples().data();
  // Clears any older error, so the checks below report only this buffer's calls.
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  // A mono clip feeds both sides at full level, as on the desktop.
  const size_t n = static_cast<size_t>(frames) * 2;
  if (floats_) {
    std::vector<float> stereo(n);
    for (int64_t i = 0; i < frames; ++i) {
      stereo[static_cast<size_t>(2 * i)] = in[i * ch];
      stereo[static_cast<size_t>(2 * i + 1)] = in[i * ch + (ch > 1 ? 1 : 0)];
    }
    alBufferData(id, kStereoFloat32, stereo.data(), static_cast<ALsizei>(n * sizeof(float)), clip->sampleRate());
  } else {
    std::vector<int16_t> stereo(n);
    // Clamping comes first because a louder sample would not fit 16 bits: 1.5 becomes 32767, and
    // -1 becomes -32767.
    auto q = [](float s) { return static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); };
    for (int64_t i = 0; i < frames; ++i) {
      stereo[static_cast<size_t>(2 * i)] = q(in[i * ch]);
      stereo[static_cast<size_t>(2 * i + 1)] = q(in[i * ch + (ch > 1 ? 1 : 0)]);
    }
    alBufferData(id, AL_FORMAT_STEREO16, stereo.data(), static_cast<ALsizei>(n * sizeof(int16_t)), clip->sampleRate());
  }
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return 0;
  }
  buffers_[clip.get()] = {clip, id};
  return id;
}

bool WebAlDevice::sounding(uint32_t slot) const {
  alcMakeContextCurrent(ctx(context_));
  // This starting value stands if the query fails, so such a voice counts as ended.
  ALint state = AL_STOPPED;
  alGetSourcei(voices_[slot].source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

// Returns an empty id when the clip is missing or empty, all sources are taken or OpenAL fails.
// The wake must follow advance, which may itself ask for rest.
VoiceId WebAlDevice::start(const ClipRef& clip, float pitch, float gain) {
  if (!clip || clip->frames() == 0) return {};
  advance(nullptr, 0);  // a voice that has ended gives its slot back first
  if (voices_.freeCount() == 0 && voices_.capacity() >= kMaxSources) return {};
  alcMakeContextCurrent(ctx(context_));
  ALuint b = buffer(clip);
  if (!b) return {};
  sb_sound_wake();  // before the play, which schedules the voice on the context's clock
  const auto id = voices_.acquire();
  Voice& v = voices_[id.slot];
  alGetError();
  // A source stays with its slot for later voices, so this setup runs only when the slot has none.
  // Placed at the listener with no rolloff, it plays at the gain given.
  if (!v.source) {
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) {
      v.source = 0;
      voices_.release(id.slot);
      return {};
    }
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 0, 0, 0);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
    alSourcei(v.source, AL_LOOPING, AL_FALSE);
  }
  // OpenAL rejects a change of buffer on a playing source, so it is stopped first.
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, static_cast<ALint>(b));
  alSourcef(v.source, AL_PITCH, pitch);
  alSourcef(v.source, AL_GAIN, gain);
  alSourcePlay(v.source);
  if (alGetError() != AL_NO_ERROR) {
    voices_.release(id.slot);
    return {};
  }
  v.clip = clip;
  // The generation tells this voice from others that use the same slot.
  return {id.slot, id.generation};
}

void WebAlDevice::set(VoiceId v, float pitch, float gain) {
  if (!find(v)) return;
  alcMakeContextCurrent(ctx(context_));
  alSourcef(voices_[v.index].source, AL_PITCH, pitch);
  alSourcef(voices_[v.index].source, AL_GAIN, gain);
}

// Detaching the buffer after the stop lets buffer() delete it once its clip is gone.
void WebAlDevice::silence(uint32_t slot) {
  alcMakeContextCurrent(ctx(context_));
  alSourceStop(voices_[slot].source);
  alSourcei(voices_[slot].source, AL_BUFFER, 0);
}

void WebAlDevice::advance(float*, size_t) {
  // The browser mixes on its own; a voice that ended gives its clip back here.
  bool any = false;
  for (uint32_t slot = 0; slot < voices_.capacity(); ++slot) {
    if (voices_.generation(slot) == 0) continue;
    if (sounding(slot))
      any = true;
    else
      end(slot);
  }
  // The clock is in milliseconds, hence the factor of 1000. One sounding voice restarts the quiet
  // period; once it has run out, each further call repeats the request to rest.
  const double now = emscripten_get_now();
  if (any)
    quietSince_ = now;
  else if (now - quietSince_ >= kRestSeconds * 1000)
    sb_sound_rest(kRestSeconds * 1000);
}

}  // namespace rt::platform
