#pragma once
// The desktop's microphone through OpenAL Soft's capture device, the library
// the app plays through. The device is opened at the first start() (so the
// system asks for the microphone only when the person presses the control)
// and closed at stop(); it captures one channel of floats at kRate.
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/Microphone.h"

namespace rt::platform {

/// The system's default capture device.
class OpenAlMicrophone : public Microphone {
 public:
  /// Samples per second captured.
  static constexpr int kRate = 48000;

  OpenAlMicrophone() = default;
  ~OpenAlMicrophone() override;
  OpenAlMicrophone(const OpenAlMicrophone&) = delete;
  OpenAlMicrophone& operator=(const OpenAlMicrophone&) = delete;

  int sampleRate() const override { return kRate; }
  bool start(std::string& error) override;
  void read(double elapsedSeconds, std::vector<float>& out) override;
  void stop() override;
  std::string takeError() override;

 private:
  void* device_ = nullptr;  // ALCdevice*, open while capturing
  std::string error_;
};

}  // namespace rt::platform
