#pragma once
// A decoded sound clip: interleaved float samples at the file's own rate.
// Clips are immutable once decoded and shared by every voice that plays them.
// Decoding is the sound backend's (it installs a decoder into the asset cache),
// which decodes a clip the first time its sound is asked for, not when its
// scene loads: a scene that names many clips starts without waiting for them.
// A clip that then fails to decode logs one error and holds no samples.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/FieldValues.h"

namespace rt {

/// A sound clip decoded into interleaved float samples.
class AudioClip {
 public:
  /// The longest clip, in seconds of its own rate; a decoder refuses longer ones.
  static constexpr int64_t kMaxSeconds = 10 * 60;
  /// The most samples (frames times channels) one clip may hold: ten minutes of 48 kHz stereo.
  static constexpr int64_t kMaxSamples = kMaxSeconds * 48000 * 2;
  /// The highest sample rate a clip may have.
  static constexpr int kMaxSampleRate = 192000;
  /// The most channels a clip keeps; only the first two of a wider file are heard.
  static constexpr int kMaxChannels = 2;
  /// The most decoded samples the clips in use share (the asset cache's budget): twenty minutes of 48 kHz stereo,
  /// about 460 MB of floats, so that a scene naming many long clips cannot take the machine's memory.
  static constexpr int64_t kMaxSamplesInUse = 2 * kMaxSamples;

  /// An empty clip named by its asset path (one channel at 48 kHz, no frames).
  explicit AudioClip(std::string path) : path_(std::move(path)) {}
  /// A clip of interleaved samples; asserts 1 <= channels <= kMaxChannels, sampleRate > 0 and whole frames.
  AudioClip(std::string path, std::vector<float> samples, int channels, int sampleRate);
  /// Decodes a clip: the decoded clip, or null with error set.
  using Decoder = std::function<std::shared_ptr<const AudioClip>(std::string& error)>;
  /// A clip decoded by decode the first time any of its sound is asked for (on the main thread, as every use is).
  AudioClip(std::string path, Decoder decode);

  /// The asset path, relative to the assets folder.
  const std::string& path() const { return path_; }
  /// The interleaved samples (frame 0 channel 0, frame 0 channel 1, ...).
  const std::vector<float>& samples() const { return decoded().samples_; }
  /// Channels per frame.
  int channels() const { return decoded().channels_; }
  /// Frames per second.
  int sampleRate() const { return decoded().sampleRate_; }
  /// Number of frames.
  int64_t frames() const { return static_cast<int64_t>(samples().size()) / channels(); }
  /// True while the clip waits for its first use to be decoded.
  bool pending() const { return static_cast<bool>(decode_); }
  /// Why decoding failed (the clip then holds no samples); empty when it did not (decodes first if pending).
  const std::string& error() const { return decoded().error_; }
  /// Length in seconds.
  double duration() const { return static_cast<double>(frames()) / sampleRate_; }

 private:
  const AudioClip& decoded() const {
    if (decode_) decodeNow();
    return *this;
  }
  void decodeNow() const;

  std::string path_;
  // Filled once by the first use of a clip made with a decoder; fixed from then on.
  mutable std::vector<float> samples_;
  mutable int channels_ = 1;
  mutable int sampleRate_ = 48000;
  mutable std::string error_;
  mutable Decoder decode_;
};

}  // namespace rt
