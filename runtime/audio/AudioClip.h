#pragma once
// A decoded sound clip: interleaved float samples at the file's own rate.
// Clips are immutable once decoded and shared by every voice that plays them.
// Decoding is the sound backend's (it installs a decoder into the asset cache).
#include <cstdint>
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

  /// An empty clip named by its asset path (one channel at 48 kHz, no frames).
  explicit AudioClip(std::string path) : path_(std::move(path)) {}
  /// A clip of interleaved samples; asserts 1 <= channels <= kMaxChannels, sampleRate > 0 and whole frames.
  AudioClip(std::string path, std::vector<float> samples, int channels, int sampleRate);

  /// The asset path, relative to the assets folder.
  const std::string& path() const { return path_; }
  /// The interleaved samples (frame 0 channel 0, frame 0 channel 1, ...).
  const std::vector<float>& samples() const { return samples_; }
  /// Channels per frame.
  int channels() const { return channels_; }
  /// Frames per second.
  int sampleRate() const { return sampleRate_; }
  /// Number of frames.
  int64_t frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
  /// Length in seconds.
  double duration() const { return static_cast<double>(frames()) / sampleRate_; }

 private:
  std::string path_;
  std::vector<float> samples_;
  int channels_ = 1;
  int sampleRate_ = 48000;
};

}  // namespace rt
