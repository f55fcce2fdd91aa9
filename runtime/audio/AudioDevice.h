#pragma once
// The seam between the runtime's audio and a sound backend. The runtime keeps
// the voices of each audio output and tells the device when one starts, when
// its pitch or gain changes and when it ends; the device plays them and, when
// it can, renders the mix into memory.
//
// A device is driven from the main thread only, at the frame's audio step.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/FieldValues.h"

namespace rt {

/// A voice on a device: a slot index plus a generation (generation 0: none).
struct VoiceId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const VoiceId&) const = default;
};

/// A sound output device: plays clips as voices and mixes them.
class AudioDevice {
 public:
  /// Channels of the mixed output (stereo, interleaved left then right).
  static constexpr int kChannels = 2;

  virtual ~AudioDevice() = default;

  /// Output frames per second.
  virtual int sampleRate() const = 0;
  /// Starts clip as a new voice at pitch (1: as recorded) and gain; none when it cannot (an empty clip, no voice free).
  virtual VoiceId start(const ClipRef& clip, float pitch, float gain) = 0;
  /// Sets a voice's pitch and gain; no effect on a voice that has ended.
  virtual void set(VoiceId voice, float pitch, float gain) = 0;
  /// Ends a voice at once; no effect on one that has ended.
  virtual void stop(VoiceId voice) = 0;
  /// True while the voice still plays (it ends at its clip's end or when stopped).
  virtual bool playing(VoiceId voice) const = 0;
  /// True when advance() writes the mixed samples into memory.
  virtual bool renders() const = 0;
  /// Makes a device that mixes elsewhere (sound hardware) render its mix into memory too from now on;
  /// false with error set when it cannot. Voices already playing may be missing from that mix.
  virtual bool startRendering(std::string& error) {
    if (renders()) return true;
    error = "this sound device mixes no samples that could be kept";
    return false;
  }
  /// Advances the output by frames; a device that renders writes them into out (kChannels floats a frame).
  virtual void advance(float* out, size_t frames) = 0;
  /// Lets a device that mixes on its own (a sound card's output, mixed on a thread of the library's) stop mixing
  /// while no voice plays (idle), or start again (not idle). The audio system asks for the rest once no voice has
  /// played for a while, and for the output again just before it starts the next voice; a device with nothing to
  /// stop ignores it.
  virtual void setIdle(bool idle) { (void)idle; }
  /// A one-line warning when the device has failed since the last call (its output lost), else empty.
  virtual std::string takeWarning() { return {}; }
};

}  // namespace rt
