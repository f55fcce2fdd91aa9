#pragma once
// A clip fed in place of a microphone: each start plays it again from its
// first frame, at the pace of app time, with its channels mixed to one;
// after its end it delivers silence, as a quiet room does.
#include "runtime/audio/Microphone.h"
#include "runtime/core/FieldTraits.h"

namespace rt {

/// Delivers a clip's samples as a microphone would deliver what it hears.
class FileMicrophone : public Microphone {
 public:
  /// A microphone that hears clip (not null).
  explicit FileMicrophone(ClipRef clip);

  int sampleRate() const override;
  bool start(std::string& error) override;
  void read(double elapsedSeconds, std::vector<float>& out) override;
  void stop() override { running_ = false; }

 private:
  ClipRef clip_;
  bool running_ = false;
  double clock_ = 0;     // seconds delivered since start, as asked for
  int64_t position_ = 0; // frames delivered since start
};

}  // namespace rt
