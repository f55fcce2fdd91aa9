#pragma once
// Sound output. Each engine has one audio system: it installs the clip decoder
// into the asset cache when the engine is made, and owns the output device
// (a headless one, made on first use, unless another is set).
//
// Voices: every one-shot is a voice of its own on the device. A voice reads
// its output's pitch and volume each time it is mixed, so a pitch change
// reaches the voices already playing; it ends at the clip's end, or when its
// output is destroyed or stops being active and enabled.
//
// Mixing happens at the end of each frame (the audio step of Engine.h): the
// device mixes the frame's share of unscaled seconds, so the time scale does
// not slow sound down. The mix is stereo: a mono clip feeds both sides, the
// first two channels of a wider clip feed left and right. Pitch resamples by
// linear interpolation: pitch 2 plays twice as fast, and a pitch of 0 holds a
// voice where it is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/FieldTraits.h"
#include "runtime/Handle.h"

namespace rt {

class AudioSource;
class Engine;

/// One voice as it started: for tests and tools.
struct PlayedVoice {
  std::string clip;  // the clip's asset path
  float pitch;       // the output's pitch when the voice started
  float volume;      // the output's volume times the voice's volume scale
  uint64_t frame;    // the engine's frameCount() when it started (inside a frame: that frame's number)
};

/// A sound output device: keeps the voices and mixes them; subclasses take the mixed samples.
class AudioDevice {
 public:
  /// Output channels of every device (stereo, interleaved left then right).
  static constexpr int kChannels = 2;
  /// The most voices that play at once; a further one-shot replaces the oldest voice.
  static constexpr size_t kMaxVoices = 64;

  /// A device mixing at sampleRate frames per second (must be positive).
  explicit AudioDevice(int sampleRate);
  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// Output frames per second.
  int sampleRate() const { return sampleRate_; }
  /// Starts a voice of clip on source at the given volume scale.
  void play(AudioSource& source, ClipRef clip, float volumeScale);
  /// Ends every voice of one output.
  void stopVoices(const AudioSource& source);
  /// Number of voices playing, of one output (null: of every output).
  size_t voiceCount(const AudioSource* source = nullptr) const;
  /// Mixes frames of output into out (kChannels interleaved samples per frame), advancing the voices.
  void mix(float* out, size_t frames);
  /// The audio step: mixes the share of the given unscaled seconds and hands it to the output.
  void advance(double seconds);

 protected:
  /// A voice has started.
  virtual void started(const PlayedVoice&) {}
  /// Takes frames of mixed output (kChannels interleaved samples per frame).
  virtual void output(const float* samples, size_t frames) = 0;

 private:
  struct Voice {
    ClipRef clip;
    Handle<AudioSource> source;
    float volumeScale;
    double position;  // in clip frames
  };
  int sampleRate_;
  std::vector<Voice> voices_;
  std::vector<float> scratch_;
  double clock_ = 0;        // unscaled seconds advanced so far
  uint64_t mixedFrames_ = 0;
};

/// A device without sound hardware: keeps what was played and the mixed samples in memory.
class HeadlessAudioDevice : public AudioDevice {
 public:
  /// A headless device at sampleRate that keeps up to maxKeptFrames of the latest mixed frames.
  explicit HeadlessAudioDevice(int sampleRate = 48000, size_t maxKeptFrames = 48000 * 120);
  /// Every voice started, in order.
  const std::vector<PlayedVoice>& plays() const { return plays_; }
  /// The kept mixed output: stereo interleaved, starting at output frame firstKeptFrame().
  const std::vector<float>& mixed() const { return mixed_; }
  /// The output frame of mixed()[0]; older frames have been dropped to bound memory.
  uint64_t firstKeptFrame() const { return firstKept_; }
  /// Output frames mixed so far (kept or dropped).
  uint64_t mixedFrameCount() const { return firstKept_ + mixed_.size() / kChannels; }
  /// Forgets the recorded voices and the kept samples (mixing goes on).
  void clear();

 protected:
  void started(const PlayedVoice& v) override { plays_.push_back(v); }
  void output(const float* samples, size_t frames) override;

 private:
  size_t maxKept_;
  std::vector<PlayedVoice> plays_;
  std::vector<float> mixed_;
  uint64_t firstKept_ = 0;
};

/// The engine's audio: the output device and the clip decoder.
class AudioSystem {
 public:
  /// Installs the clip decoder into the engine's asset cache.
  explicit AudioSystem(Engine& engine);
  ~AudioSystem();
  /// The device, making a headless one on first use.
  AudioDevice& device();
  /// The device, or null when none has been made yet.
  AudioDevice* deviceOrNull() const { return device_.get(); }
  /// Replaces the device (null: a headless one is made on next use); the old device's voices end.
  void setDevice(std::unique_ptr<AudioDevice> device) { device_ = std::move(device); }
  /// The audio step of a frame of the given unscaled seconds.
  void endFrame(double unscaledSeconds);

 private:
  std::unique_ptr<AudioDevice> device_;
};

/// The current engine's audio.
struct Audio {
  /// The current engine's device (a headless one, made on first use, unless set).
  static AudioDevice& device();
  /// The current engine's device as a headless device, or null when it is another kind.
  static HeadlessAudioDevice* headless();
  /// Replaces the current engine's device.
  static void setDevice(std::unique_ptr<AudioDevice> device);
};

}  // namespace rt
