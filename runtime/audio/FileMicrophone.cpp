/*
 * Plays a clip into the caller's buffer as microphone input: start() rewinds, and each read()
 * appends the frames that have come due since the last.
 */
#include "runtime/audio/FileMicrophone.h"

#include <cmath>

#include "runtime/audio/AudioClip.h"
#include "runtime/base/Error.h"

namespace rt {

FileMicrophone::FileMicrophone(ClipRef clip) : clip_(std::move(clip)) {
  RT_ASSERT(clip_ != nullptr, "a file microphone needs a clip");
}

int FileMicrophone::sampleRate() const { return clip_->sampleRate(); }

bool FileMicrophone::start(std::string& /*error*/) {
  running_ = true;
  clock_ = 0;
  position_ = 0;
  return true;
}

void FileMicrophone::read(double elapsedSeconds, std::vector<float>& out) {
  if (!running_ || !(elapsedSeconds > 0)) return;
  clock_ += elapsedSeconds;
  // Counted from the start, so the frames delivered never drift from the time asked for.
  const auto due = static_cast<int64_t>(std::llround(clock_ * clip_->sampleRate()));
  const int ch = clip_->channels();
  const std::vector<float>& s = clip_->samples();
  for (; position_ < due; ++position_) {
    // position_ goes on counting past the clip's end, so the silence keeps the same pace.
    if (position_ >= clip_->frames()) {
      out.push_back(0);
      continue;
    }
    float sum = 0;
    // The mean of the channels: 0.5 and 0.1 give 0.3.
    for (int c = 0; c < ch; ++c) sum += s[static_cast<size_t>(position_ * ch + c)];
    out.push_back(sum / static_cast<float>(ch));
  }
}

}  // namespace rt
