#pragma once
// Where the mixed output goes besides the speakers: a capture file, a test.
#include <cstddef>
#include <string>

namespace rt {

/// Takes every mixed frame of a device, in order.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  /// Takes frames of mixed output (AudioDevice::kChannels interleaved floats a frame).
  virtual void write(const float* samples, size_t frames) = 0;
  /// Completes the output (a file's header and close); false with error set when anything failed since it opened.
  virtual bool finish(std::string& error) = 0;
};

}  // namespace rt
