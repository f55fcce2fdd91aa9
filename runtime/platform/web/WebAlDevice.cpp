#include "runtime/platform/web/WebAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "runtime/AudioClip.h"

namespace rt::platform {

namespace {
// AL_EXT_float32's stereo format; the toolchain's headers do not declare the extension's names.
constexpr ALenum kStereoFloat32 = 0x10011;

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }
}  // namespace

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
  d->floats_ = alIsExtensionPresent("AL_EXT_float32") || alIsExtensionPresent("AL_EXT_FLOAT32");
  alDistanceModel(AL_NONE);
  alGetError();
  return d;
}

WebAlDevice::~WebAlDevice() {
  if (context_) {
    alcMakeContextCurrent(ctx(context_));
    for (ALuint s : sources_)
      if (s) {
        alSourceStop(s);
        alDeleteSources(1, &s);
      }
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(context_));
  }
  if (device_) alcCloseDevice(dev(device_));
}

unsigned WebAlDevice::buffer(const ClipRef& clip) {
  std::erase_if(buffers_, [](auto& entry) {
    if (!entry.second.clip.expired()) return false;
    alDeleteBuffers(1, &entry.second.id);
    return true;
  });
  if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.id;
  const int64_t frames = clip->frames();
  if (frames == 0 || frames > INT_MAX / static_cast<int64_t>(2 * sizeof(float))) return 0;
  const int ch = clip->channels();
  const float* in = clip->samples().data();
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

bool WebAlDevice::valid(VoiceId v) const {
  return v && v.index < generations_.size() && generations_[v.index] == v.generation;
}

VoiceId WebAlDevice::start(const ClipRef& clip, float pitch, float gain) {
  if (!clip || clip->frames() == 0) return {};
  size_t slot = 0;
  while (slot < generations_.size() && generations_[slot] != 0 && playing({static_cast<uint32_t>(slot), generations_[slot]}))
    ++slot;
  if (slot >= kMaxSources) return {};
  if (slot >= generations_.size()) {
    generations_.resize(slot + 1, 0);
    sources_.resize(slot + 1, 0);
    clips_.resize(slot + 1);
  }
  alcMakeContextCurrent(ctx(context_));
  ALuint b = buffer(clip);
  if (!b) return {};
  ALuint& s = sources_[slot];
  alGetError();
  if (!s) {
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
      s = 0;
      return {};
    }
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    alSourcei(s, AL_LOOPING, AL_FALSE);
  }
  alSourceStop(s);
  alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
  alSourcef(s, AL_PITCH, pitch);
  alSourcef(s, AL_GAIN, gain);
  alSourcePlay(s);
  if (alGetError() != AL_NO_ERROR) return {};
  clips_[slot] = clip;
  generations_[slot] = nextGeneration_++;
  if (nextGeneration_ == 0) nextGeneration_ = 1;
  return {static_cast<uint32_t>(slot), generations_[slot]};
}

void WebAlDevice::set(VoiceId v, float pitch, float gain) {
  if (!valid(v)) return;
  alcMakeContextCurrent(ctx(context_));
  alSourcef(sources_[v.index], AL_PITCH, pitch);
  alSourcef(sources_[v.index], AL_GAIN, gain);
}

void WebAlDevice::stop(VoiceId v) {
  if (!valid(v)) return;
  alcMakeContextCurrent(ctx(context_));
  alSourceStop(sources_[v.index]);
  alSourcei(sources_[v.index], AL_BUFFER, 0);
  clips_[v.index].reset();
  generations_[v.index] = 0;
}

bool WebAlDevice::playing(VoiceId v) const {
  if (!valid(v)) return false;
  alcMakeContextCurrent(ctx(context_));
  ALint state = AL_STOPPED;
  alGetSourcei(sources_[v.index], AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void WebAlDevice::advance(float*, size_t) {
  // The browser mixes on its own; a voice that ended gives its clip back here.
  for (size_t i = 0; i < generations_.size(); ++i)
    if (generations_[i] && !playing({static_cast<uint32_t>(i), generations_[i]})) {
      clips_[i].reset();
      generations_[i] = 0;
    }
}

}  // namespace rt::platform
