#include "runtime/audio/AudioClip.h"

#include "runtime/base/Error.h"

namespace rt {

AudioClip::AudioClip(std::string path, std::vector<float> samples, int channels, int sampleRate)
    : path_(std::move(path)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
  RT_ASSERT(channels_ >= 1 && channels_ <= kMaxChannels, "a clip has one or two channels");
  RT_ASSERT(sampleRate_ > 0, "a clip's sample rate must be positive");
  RT_ASSERT(samples_.size() % static_cast<size_t>(channels_) == 0, "a clip holds whole frames only");
}

}  // namespace rt
