#pragma once
// Shaping a raw microphone take into a clip worth playing: the silence at
// both ends is cut off and the level is raised (or lowered) to one peak, so a
// quiet recording is heard as well as a loud one.
//
// Silence is everything below a threshold relative to the take's own peak
// (kTrimShare of it, and never below kSilenceFloor). The cut is exact to the
// sample: the clip starts at the first sample above the threshold and ends
// after the last, so its length is what is heard.
#include <string>
#include <vector>

#include "runtime/core/FieldTraits.h"

namespace rt {

/// What shaping made of a take.
struct TakeSummary {
  double capturedSeconds = 0;  // the raw take, as captured
  double seconds = 0;          // the clip after trimming (0: nothing was heard)
  float peak = 0;              // the raw take's largest magnitude, 0 to 1 and beyond
  float gain = 1;              // the factor the level was multiplied by
};

/// Magnitudes at or below this, in the whole take, count as nothing heard.
inline constexpr float kSilenceFloor = 0.002f;
/// The share of the peak below which the ends are cut as silence.
inline constexpr float kTrimShare = 0.02f;
/// The peak a shaped clip is brought to.
inline constexpr float kTargetPeak = 0.9f;
/// The most a quiet take is amplified (40 dB), so that room noise is not made loud.
inline constexpr float kMaxTakeGain = 100.0f;

/// Trims and normalises mono samples captured at rate into a clip named path; null (summary.seconds 0) when
/// nothing louder than kSilenceFloor was captured. Asserts rate > 0.
ClipRef shapeTake(const std::string& path, const std::vector<float>& mono, int rate, TakeSummary& summary);

}  // namespace rt
