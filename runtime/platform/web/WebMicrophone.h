#pragma once
// The page's microphone: the browser's getUserMedia, asked for at the first
// start() (so the browser asks the person only when they press the control),
// read through a Web Audio script processor into a queue that read() empties.
// The answer comes later: a refusal or a missing device is reported once
// through takeError().
#include <string>
#include <vector>

#include "runtime/audio/Microphone.h"

namespace rt::platform {

/// The browser's default audio input.
class WebMicrophone : public Microphone {
 public:
  ~WebMicrophone() override;
  int sampleRate() const override { return rate_; }
  bool start(std::string& error) override;
  void read(double elapsedSeconds, std::vector<float>& out) override;
  void stop() override;
  std::string takeError() override;

 private:
  int rate_ = 48000;  // the capture context's rate, known once started
};

}  // namespace rt::platform
