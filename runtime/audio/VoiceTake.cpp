/*
 * Turns raw mono samples into a clip in two passes: the first finds the peak, which sets both the
 * trim threshold and the gain, and the second copies the span between the outermost loud samples.
 */
#include "runtime/audio/VoiceTake.h"

#include <algorithm>
#include <cmath>

#include "runtime/audio/AudioClip.h"
#include "runtime/base/Error.h"

namespace rt {

ClipRef shapeTake(const std::string& path, const std::vector<float>& mono, int rate, TakeSummary& summary) {
  RT_ASSERT(rate > 0, "a take's sample rate must be positive");
  summary = {};
  summary.capturedSeconds = static_cast<double>(mono.size()) / rate;
  float peak = 0;
  for (float v : mono)
    if (std::isfinite(v)) peak = std::max(peak, std::fabs(v));
  summary.peak = peak;
  if (peak <= kSilenceFloor) return nullptr;
  // This stays below the peak, so a loud sample exists and first comes before last. A peak of
  // 0.005 gives threshold 0.002 and gain 100 (capped from 180), so the clip peaks at 0.5.
  const float threshold = std::max(kSilenceFloor, kTrimShare * peak);
  auto loud = [&](float v) { return std::isfinite(v) && std::fabs(v) > threshold; };
  const auto first = std::find_if(mono.begin(), mono.end(), loud);
  const auto last = std::find_if(mono.rbegin(), mono.rend(), loud).base();  // one past the last loud sample
  const float gain = std::min(kTargetPeak / peak, kMaxTakeGain);
  std::vector<float> out;
  out.reserve(static_cast<size_t>(last - first));
  for (auto it = first; it != last; ++it) out.push_back(std::isfinite(*it) ? std::clamp(*it * gain, -1.0f, 1.0f) : 0.0f);
  summary.gain = gain;
  summary.seconds = static_cast<double>(out.size()) / rate;
  return std::make_shared<AudioClip>(path, std::move(out), 1, rate);
}

}  // namespace rt
