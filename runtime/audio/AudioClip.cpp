/*
 * Holds a clip's samples, given at construction or filled in by a decoder at first use. The
 * accessors run decodeNow while decode_ is set, and it either takes over the decoder's result or
 * records and logs an error.
 */
#include "runtime/audio/AudioClip.h"

#include "runtime/base/Error.h"
#include "runtime/base/Log.h"

namespace rt {

AudioClip::AudioClip(std::string path, std::vector<float> samples, int channels, int sampleRate)
    : path_(std::move(path)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
  RT_ASSERT(channels_ >= 1 && channels_ <= kMaxChannels, "a clip has one or two channels");
  RT_ASSERT(sampleRate_ > 0, "a clip's sample rate must be positive");
  // Needs the channel check first, as it divides by channels_; five samples in two channels would
  // fail.
  RT_ASSERT(samples_.size() % static_cast<size_t>(channels_) == 0, "a clip holds whole frames only");
}

AudioClip::AudioClip(std::string path, Decoder decode) : path_(std::move(path)), decode_(std::move(decode)) {
  RT_ASSERT(decode_ != nullptr, "a clip decoded on first use needs a decoder");
}

void AudioClip::decodeNow() const {
  Decoder decode = std::move(decode_);
  // Cleared before the call, so a decoder that reads this clip's samples finds it empty instead of
  // decoding again without end.
  decode_ = nullptr;  // once, whatever it gives
  std::string error;
  std::shared_ptr<const AudioClip> c = decode(error);
  if (c && c.get() != this && !c->pending()) {
    // samples_ is mutable, so this moves the buffer out of the const clip rather than copying it.
    samples_ = std::move(c->samples_);
    channels_ = c->channels_;
    sampleRate_ = c->sampleRate_;
    return;
  }
  error_ = error.empty() ? "sound clip '" + path_ + "' cannot be decoded" : error;
  Log::error(error_ + "; it plays no sound");
}

}  // namespace rt
