#pragma once
// Sound in the page: the toolchain's OpenAL, which plays through the browser's
// Web Audio. Every voice is a source of its own; a clip is uploaded once as a
// buffer (floats where the browser's OpenAL offers them, else 16-bit), so a
// voice's pitch is the source's playback rate. Browsers start audio suspended
// until a person's gesture: the page resumes it on each touch, click or key
// (web/page.js). A running audio context costs the browser an audio thread
// even in silence, so once nothing has sounded for kRestSeconds the device
// lets it rest (suspended, with OpenAL's scheduling timer stopped); a voice
// started wakes it first, and so does the page at the start of every gesture,
// ahead of the tap that may play a sound.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/audio/VoiceSlotDevice.h"

namespace rt::platform {

namespace detail {
/// One voice of the page's output.
struct WebAlVoice {
  unsigned source = 0;  // made on the slot's first use and kept for its later voices
  ClipRef clip;         // kept while the voice plays
};
}  // namespace detail

/// The page's OpenAL output.
class WebAlDevice : public VoiceSlotDevice<detail::WebAlVoice> {
 public:
  /// The most voices played at once.
  static constexpr size_t kMaxSources = 64;
  /// How long the output stays awake after its last voice ended (it covers the output's own latency, so a voice's
  /// tail is never cut, and a quick run of taps never waits for a resume).
  static constexpr double kRestSeconds = 2.0;

  /// Opens the default output; null with error set when the browser offers none.
  static std::unique_ptr<WebAlDevice> open(std::string& error);
  ~WebAlDevice() override;
  WebAlDevice(const WebAlDevice&) = delete;
  WebAlDevice& operator=(const WebAlDevice&) = delete;

  int sampleRate() const override { return rate_; }
  VoiceId start(const ClipRef& clip, float pitch, float gain) override;
  void set(VoiceId voice, float pitch, float gain) override;
  void advance(float* out, size_t frames) override;

 protected:
  bool sounding(uint32_t slot) const override;
  void silence(uint32_t slot) override;

 private:
  using Voice = detail::WebAlVoice;
  WebAlDevice() = default;
  unsigned buffer(const ClipRef& clip);

  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  int rate_ = 48000;
  bool floats_ = false;
  double quietSince_ = 0;  // when the last voice was last seen sounding (ms of the page's clock)
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    unsigned id;
  };
  std::unordered_map<const AudioClip*, Buffer> buffers_;
};

}  // namespace rt::platform
