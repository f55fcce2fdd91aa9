#pragma once
// A capture of the mixed output into a WAV file of 32-bit float stereo samples,
// written through libsndfile. The header is brought up to date after every
// write, so a run that is killed still leaves a readable file.
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/audio/AudioSink.h"

namespace rt::platform {

/// Writes every mixed frame into a float WAV file.
class WavCapture : public AudioSink {
 public:
  /// Creates (or replaces) file for stereo output at sampleRate; null with error set (naming the file) when it cannot.
  static std::unique_ptr<WavCapture> open(const std::filesystem::path& file, int sampleRate, std::string& error);
  ~WavCapture() override;
  WavCapture(const WavCapture&) = delete;
  WavCapture& operator=(const WavCapture&) = delete;

  void write(const float* samples, size_t frames) override;
  bool finish(std::string& error) override;

 private:
  explicit WavCapture(std::filesystem::path path, void* sndfile);
  std::filesystem::path path_;
  void* sndfile_;  // the open SNDFILE; null once finished
  std::string error_;
};

}  // namespace rt::platform
