#pragma once
// A decoded sound clip: interleaved float samples at the file's own rate.
// Clips are immutable once decoded and shared by every voice that plays them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/FieldTraits.h"

namespace rt {

/// A sound clip decoded into interleaved float samples.
class AudioClip {
 public:
  /// The most samples (frames times channels) one clip may hold; longer files are refused.
  static constexpr int64_t kMaxSamples = int64_t{1} << 26;

  /// An empty clip named by its asset path (one channel at 48 kHz, no frames).
  explicit AudioClip(std::string path) : path_(std::move(path)) {}
  /// A clip of interleaved samples; asserts channels >= 1, sampleRate > 0 and whole frames.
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

  /// Decodes a WAV, OGG or FLAC file; returns null and sets error (naming the asset path) when it cannot.
  static ClipRef decode(const std::string& path, const std::filesystem::path& file, std::string& error);

 private:
  std::string path_;
  std::vector<float> samples_;
  int channels_ = 1;
  int sampleRate_ = 48000;
};

}  // namespace rt
