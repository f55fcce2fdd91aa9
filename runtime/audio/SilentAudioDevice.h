#pragma once
// A device without a sound backend: it mixes nothing, but its voices last as
// long as their clips would play at their pitch, so the runtime and the app
// behave as with real sound (what played is recorded by the audio system).
#include "runtime/audio/VoiceSlotDevice.h"

#include <memory>
#include <string>

namespace rt {

class AudioSystem;

namespace detail {
/// One voice of the silent device.
struct SilentVoice {
  ClipRef clip;         // kept while the voice plays
  double position = 0;  // in clip frames
  double step = 0;      // clip frames per output frame
};
}  // namespace detail

/// Plays voices in silence, keeping only how far each one has got.
class SilentAudioDevice : public VoiceSlotDevice<detail::SilentVoice> {
 public:
  /// A device whose output runs at sampleRate frames per second (must be positive).
  explicit SilentAudioDevice(int sampleRate = 48000);

  int sampleRate() const override { return sampleRate_; }
  VoiceId start(const ClipRef& clip, float pitch, float gain) override;
  void set(VoiceId voice, float pitch, float gain) override;
  void advance(float* out, size_t frames) override;

 private:
  using Voice = detail::SilentVoice;
  int sampleRate_;
};

/// Makes device the audio's output; when it is null (it could not open, for the reason why) a silent device at
/// sampleRate takes its place and the one warning line to show is returned: why, then goesOn ("the app goes on
/// without sound"). Empty when device was used.
std::string useDeviceOrSilence(AudioSystem& audio, std::unique_ptr<AudioDevice> device, const std::string& why,
                               const char* goesOn, int sampleRate = 48000);

}  // namespace rt
