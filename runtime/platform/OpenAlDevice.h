#pragma once
// Sound through OpenAL Soft. Every voice is an OpenAL source of its own; a
// clip is uploaded once per device as a stereo float buffer (a mono clip
// feeds both sides, at full level) and played on direct channels, so there is
// no panning and no distance attenuation. Pitch resampling uses the best
// band-limited sinc resampler the library offers.
//
// Two kinds of output: the default output device, which mixes on its own
// thread, and the loopback device, which mixes only when advanced and renders
// into memory. A default device asked to render gets a loopback twin that
// plays every later voice too, so its mix can be captured.
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/AudioDevice.h"
#include "runtime/base/IdPool.h"

namespace rt::platform {

/// An OpenAL Soft output (the default device or a loopback device).
class OpenAlDevice : public AudioDevice {
 public:
  /// The most voices one device plays at once.
  static constexpr size_t kMaxSources = 128;
  /// The highest gain a voice reaches (the library's mixing limit); louder voices are held there.
  static constexpr float kMaxGain = 16.0f;

  /// Opens the system's default output device; null with error set when there is none.
  static std::unique_ptr<OpenAlDevice> openDefault(std::string& error);
  /// Opens a loopback device mixing stereo floats at sampleRate into memory; null with error set when it cannot.
  static std::unique_ptr<OpenAlDevice> openLoopback(int sampleRate, std::string& error);
  /// Of resampler names in the library's order, the index of the best band-limited sinc one (the highest order,
  /// a full one before a "fast" one); without any sinc resampler, the last one, which the library lists as best.
  static int pickResampler(const std::vector<std::string>& names);

  ~OpenAlDevice() override;
  OpenAlDevice(const OpenAlDevice&) = delete;
  OpenAlDevice& operator=(const OpenAlDevice&) = delete;

  /// The name of the resampler every voice uses.
  const std::string& resamplerName() const;
  /// True for a loopback device.
  bool isLoopback() const;

  int sampleRate() const override;
  VoiceId start(const ClipRef& clip, float pitch, float gain) override;
  void set(VoiceId voice, float pitch, float gain) override;
  void stop(VoiceId voice) override;
  bool playing(VoiceId voice) const override;
  bool renders() const override;
  bool startRendering(std::string& error) override;
  void advance(float* out, size_t frames) override;
  /// Pauses the default device's mixing thread while idle, where the library can (ALC_SOFT_pause_device); a
  /// loopback device mixes only when advanced and has nothing to pause.
  void setIdle(bool idle) override;
  /// True while the default device's mixing is paused.
  bool paused() const { return paused_; }
  std::string takeWarning() override;

 private:
  struct Mixer;  // one OpenAL device and its context
  explicit OpenAlDevice(std::unique_ptr<Mixer> out);
  static std::unique_ptr<Mixer> openLoopbackMixer(int sampleRate, std::string& error);
  bool valid(VoiceId voice) const;

  std::unique_ptr<Mixer> out_;
  std::unique_ptr<Mixer> twin_;  // the loopback twin of a default device that renders
  // Voice slots; each mixer keeps its own source per slot, so a slot's record is empty.
  struct NoRecord {};
  IdPool<NoRecord> voices_;
  bool lost_ = false;
  bool paused_ = false;
  std::string warning_;
};

}  // namespace rt::platform
