/*
 * Plays clips through OpenAL on a real output device, on a loopback device that renders into the
 * caller's memory, or on both at once. OpenAlDevice hands out voice slots and passes each voice
 * call to out_ and, once startRendering() has made it, to twin_, a loopback mixer at the same
 * rate; the two use the same slot numbers. A Mixer maps slots to sources and clips to buffers, and
 * makes its own context current before it touches them. advance() renders samples and notices a
 * lost device; problems met while running wait in warning_ until takeWarning().
 */
#include "runtime/platform/OpenAlDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "runtime/audio/AudioClip.h"
#include "runtime/base/Error.h"

namespace rt::platform {

namespace {

// The library's own error lines would repeat what the one warning of ours says; a user's setting wins.
void quietLibraryLog() { setenv("ALSOFT_LOGLEVEL", "0", 0); }

// While the library probes its drivers, they print their own diagnostics straight to stderr (a machine without
// a sound card gets a dozen lines); this holds stderr shut for that call unless the user asked for the library's
// log. Nothing of ours is written meanwhile.
class QuietStderr {
 public:
  // quietLibraryLog() has put "0" there when the user set nothing, so another value is the user's
  // wish for the log. saved_ then stays -1 and the destructor does nothing.
  QuietStderr() {
    if (const char* level = std::getenv("ALSOFT_LOGLEVEL"); level && std::string(level) != "0") return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// One OpenAL device with its one context. Voices are sources by slot; buffers are cached per clip.
struct OpenAlDevice::Mixer {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  // A loopback mixer makes its context (several MB of the library's voice state) at its first voice: until then
  // it renders silence itself. failure holds why the context could not be made, once.
  std::vector<ALCint> attributes;
  bool failed = false;
  std::string failure;
  int rate = 0;
  ALint resampler = -1;  // -1: the library's default
  std::string resamplerName = "default";
  bool directChannels = false;
  std::vector<ALuint> sources;  // by voice slot; 0 until the slot is first used
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;  // a clip that has gone frees its buffer
    ALuint id;
  };
  std::unordered_map<const AudioClip*, Buffer> buffers;

  // Order matters: OpenAL will not delete a buffer that a source still holds, so sources go first;
  // the context must not be current when it is destroyed, and the device closes last. A context
  // left by a failed init() is cleaned up here too.
  ~Mixer() {
    if (context) {
      makeCurrent();
      for (ALuint s : sources)
        if (s) {
          alSourceStop(s);
          alDeleteSources(1, &s);
        }
      for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.id);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  void makeCurrent() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  // Creates the context on an open device and reads what the library offers; false with error set.
  bool init(const ALCint* attributes, std::string& error) {
    context = alcCreateContext(device, attributes);
    if (!context) {
      error = "OpenAL could not create a sound context";
      return false;
    }
    makeCurrent();
    ALCint frequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    rate = frequency > 0 ? frequency : 48000;
    if (!alIsExtensionPresent("AL_EXT_FLOAT32")) {
      error = "OpenAL lacks float sample buffers (AL_EXT_FLOAT32)";
      return false;
    }
    directChannels = alIsExtensionPresent("AL_SOFT_direct_channels");
    if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
      std::vector<std::string> names;
      for (ALint i = 0, n = alGetInteger(AL_NUM_RESAMPLERS_SOFT); i < n; ++i) {
        const ALchar* name = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i);
        // A missing name still takes a place, so that a position in names stays the library's own
        // index.
        names.emplace_back(name ? name : "");
      }
      if (!names.empty()) {
        resampler = pickResampler(names);
        resamplerName = names[static_cast<size_t>(resampler)];
      }
    }
    alDistanceModel(AL_NONE);
    alGetError();
    return true;
  }

  // Pins a source to the listener, with no fall-off, so that distance never changes its loudness.
  // Called once, when a source is made; the settings last while the slot is reused.
  void configure(ALuint s) const {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourcef(s, AL_MAX_GAIN, kMaxGain);
    if (directChannels) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    if (resampler >= 0) alSourcei(s, AL_SOURCE_RESAMPLER_SOFT, resampler);
  }

  // Frees the buffers of clips that are gone; no source holds them (a voice's clip lives until it is stopped).
  void purge() {
    std::erase_if(buffers, [](auto& entry) {
      if (!entry.second.clip.expired()) return false;
      alDeleteBuffers(1, &entry.second.id);
      return true;
    });
  }

  // The clip's buffer, uploaded on first use; 0 when it cannot be.
  ALuint buffer(const ClipRef& clip) {
    // Must come before the lookup: a new clip can get the address of one that is gone, and the map
    // would then return the old clip's sound.
    purge();
    if (auto it = buffers.find(clip.get()); it != buffers.end()) return it->second.id;
    const int64_t frames = clip->frames();
    // alBufferData takes its size as an int: at 8 bytes a stereo frame the limit is 2147483647 / 8
    // = 268435455 frames.
    if (frames == 0 || frames > INT_MAX / static_cast<int64_t>(2 * sizeof(float))) return 0;
    const int ch = clip->channels();
    const float* in = clip->samples().data();
    std::vector<float> stereo(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
      // Mono goes to both sides at full level: frame 3 of a mono clip fills left and right from
      // in[3], that of a stereo clip from in[6] and in[7].
      stereo[static_cast<size_t>(2 * i)] = in[i * ch];
      stereo[static_cast<size_t>(2 * i + 1)] = in[i * ch + (ch > 1 ? 1 : 0)];
    }
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(id, AL_FORMAT_STEREO_FLOAT32, stereo.data(), static_cast<ALsizei>(stereo.size() * sizeof(float)),
                 clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &id);
      return 0;
    }
    buffers[clip.get()] = {clip, id};
    return id;
  }

  // Makes the deferred context; false when there is none and cannot be.
  bool ready() {
    // A context may exist although init() failed, when an extension was lacking, so failed counts
    // as well. A failure is final: no later voice tries again.
    if (context || failed) return context && !failed;
    if (!init(attributes.data(), failure)) failed = true;
    return !failed;
  }

  bool play(size_t slot, const ClipRef& clip, float pitch, float gain) {
    if (!ready()) return false;
    makeCurrent();
    ALuint b = buffer(clip);
    if (!b) return false;
    if (slot >= sources.size()) sources.resize(slot + 1, 0);
    // Taken after the resize, which may move the vector's storage and would leave the reference
    // dangling.
    ALuint& s = sources[slot];
    alGetError();
    if (!s) {
      alGenSources(1, &s);
      if (alGetError() != AL_NO_ERROR) {
        s = 0;
        return false;
      }
      configure(s);
    }
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcef(s, AL_PITCH, pitch);
    alSourcef(s, AL_GAIN, std::min(gain, kMaxGain));
    alSourcePlay(s);
    return alGetError() == AL_NO_ERROR;
  }

  void set(size_t slot, float pitch, float gain) {
    // A slot may have no source in this mixer, such as that of a voice begun before the twin was
    // made.
    if (slot >= sources.size() || !sources[slot]) return;
    makeCurrent();
    alSourcef(sources[slot], AL_PITCH, pitch);
    alSourcef(sources[slot], AL_GAIN, std::min(gain, kMaxGain));
  }

  void stop(size_t slot) {
    if (slot >= sources.size() || !sources[slot]) return;
    makeCurrent();
    alSourceStop(sources[slot]);
    alSourcei(sources[slot], AL_BUFFER, 0);  // lets the buffer go with its clip
  }

  bool playing(size_t slot) const {
    if (slot >= sources.size() || !sources[slot]) return false;
    makeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(sources[slot], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  // Rendering is what moves a loopback's voices forward. The call names its device, so the current
  // context does not matter.
  void render(float* out, size_t frames) const {
    if (context && !failed)
      alcRenderSamplesSOFT(device, out, static_cast<ALCsizei>(frames));
    else
      std::fill(out, out + frames * AudioDevice::kChannels, 0.0f);  // no voice has played: the mix is silence
  }

  bool connected() const {
    if (!alcIsExtensionPresent(device, "ALC_EXT_disconnect")) return true;
    ALCint c = 1;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &c);
    return c != 0;
  }
};

std::unique_ptr<OpenAlDevice::Mixer> OpenAlDevice::openLoopbackMixer(int sampleRate, std::string& error) {
  quietLibraryLog();
  if (sampleRate <= 0) {
    error = "a sound device's sample rate must be positive";
    return nullptr;
  }
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "OpenAL offers no loopback device (ALC_SOFT_loopback)";
    return nullptr;
  }
  auto m = std::make_unique<OpenAlDevice::Mixer>();
  m->loopback = true;
  m->device = alcLoopbackOpenDeviceSOFT(nullptr);
  if (!m->device) {
    error = "OpenAL could not open a loopback device";
    return nullptr;
  }
  // Asked now because the context comes later, and a rate the library cannot render should fail
  // the opening, not the first voice.
  if (!alcIsRenderFormatSupportedSOFT(m->device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    error = "OpenAL cannot render stereo floats at " + std::to_string(sampleRate) + " Hz";
    return nullptr;
  }
  m->attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                   ALC_FREQUENCY,            sampleRate,      ALC_HRTF_SOFT,        ALC_FALSE,     0};
  m->rate = sampleRate;  // the format was found supported, rate included
  return m;
}

OpenAlDevice::OpenAlDevice(std::unique_ptr<Mixer> out) : out_(std::move(out)) {}

OpenAlDevice::~OpenAlDevice() = default;

std::unique_ptr<OpenAlDevice> OpenAlDevice::openDefault(std::string& error) {
  quietLibraryLog();
  auto m = std::make_unique<Mixer>();
  {
    QuietStderr quiet;
    m->device = alcOpenDevice(nullptr);
  }
  if (!m->device) {
    error = "no sound output device could be opened";
    return nullptr;
  }
  const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
  // A real device gets its context at once, unlike a loopback, so a failure is reported here; the
  // mixer's destructor then closes the device.
  if (!m->init(attributes, error)) return nullptr;
  return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(m)));
}

std::unique_ptr<OpenAlDevice> OpenAlDevice::openLoopback(int sampleRate, std::string& error) {
  auto m = openLoopbackMixer(sampleRate, error);
  if (!m) return nullptr;
  return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(m)));
}

// Picks the sinc filter of the highest order, and the full one over the fast one at equal order.
// With "Linear", "11th order Sinc", "23rd order Sinc (fast)" and "23rd order Sinc", best moves
// through 1, 2 and 3. A sinc name without a leading number counts as order 0, and with no sinc at
// all the last name wins.
int OpenAlDevice::pickResampler(const std::vector<std::string>& names) {
  RT_ASSERT(!names.empty(), "there is always at least one resampler");
  int best = -1;
  long bestOrder = -1;
  bool bestFast = true;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string n = lower(names[i]);
    if (n.find("sinc") == std::string::npos) continue;
    // "23rd order Sinc", "11th order Sinc (fast)": the leading number is the filter's order.
    const long order = std::strtol(n.c_str(), nullptr, 10);
    const bool fast = n.find("fast") != std::string::npos;
    if (order > bestOrder || (order == bestOrder && bestFast && !fast)) {
      best = static_cast<int>(i);
      bestOrder = order;
      bestFast = fast;
    }
  }
  return best >= 0 ? best : static_cast<int>(names.size()) - 1;
}

const std::string& OpenAlDevice::resamplerName() const {
  // A loopback learns the name only when its context is made, so asking for the name makes it; if
  // no context can be created the name stays "default".
  out_->ready();
  return out_->resamplerName;
}

bool OpenAlDevice::isLoopback() const { return out_->loopback; }

int OpenAlDevice::sampleRate() const { return out_->rate; }

bool OpenAlDevice::valid(VoiceId voice) const { return voices_.live(voice.index, voice.generation); }

VoiceId OpenAlDevice::start(const ClipRef& clip, float pitch, float gain) {
  RT_ASSERT(clip != nullptr, "a voice needs a clip");
  if (voices_.freeCount() == 0 && voices_.capacity() >= kMaxSources) return {};
  const auto id = voices_.acquire();
  bool started = out_->play(id.slot, clip, pitch, gain);
  // The twin is asked even when the output has started; written the other way round, || would skip
  // it. One mixer that plays is enough for a live voice.
  if (twin_) started = twin_->play(id.slot, clip, pitch, gain) || started;
  if (!started) {
    out_->stop(id.slot);
    voices_.release(id.slot);
    // Taking the text out of the mixer keeps later failed starts from warning again.
    for (Mixer* m : {out_.get(), twin_.get()})
      if (m && m->failed && !m->failure.empty())
        warning_ = std::exchange(m->failure, {}) + "; the run goes on without mixed sound";
    return {};
  }
  return {id.slot, id.generation};
}

void OpenAlDevice::set(VoiceId voice, float pitch, float gain) {
  if (!valid(voice)) return;
  out_->set(voice.index, pitch, gain);
  if (twin_) twin_->set(voice.index, pitch, gain);
}

void OpenAlDevice::stop(VoiceId voice) {
  if (!valid(voice)) return;
  out_->stop(voice.index);
  if (twin_) twin_->stop(voice.index);
  voices_.release(voice.index);
}

bool OpenAlDevice::playing(VoiceId voice) const {
  if (!valid(voice)) return false;
  // A voice lasts until both mixers are done: the twin moves only as advance() renders it, so it
  // may finish later than the output.
  return out_->playing(voice.index) || (twin_ && twin_->playing(voice.index));
}

bool OpenAlDevice::renders() const { return out_->loopback || twin_ != nullptr; }

bool OpenAlDevice::startRendering(std::string& error) {
  if (renders()) return true;
  // Voices already playing are not carried over; the twin gets those started from now on.
  twin_ = openLoopbackMixer(out_->rate, error);
  return twin_ != nullptr;
}

void OpenAlDevice::advance(float* out, size_t frames) {
  if (out_->loopback) {
    if (out) out_->render(out, frames);
    return;
  }
  if (twin_ && out) twin_->render(out, frames);
  if (!lost_ && !out_->connected()) {
    lost_ = true;
    warning_ = "the sound output device was lost; the app goes on without sound";
  }
}

void OpenAlDevice::setIdle(bool idle) {
  // A loopback runs only when rendered, so there is nothing to pause. An unchanged state is not
  // passed on.
  if (out_->loopback || idle == paused_ || !alcIsExtensionPresent(out_->device, "ALC_SOFT_pause_device")) return;
  if (idle) alcDevicePauseSOFT(out_->device);
  else alcDeviceResumeSOFT(out_->device);
  paused_ = idle;
}

std::string OpenAlDevice::takeWarning() { return std::exchange(warning_, {}); }

}  // namespace rt::platform
