#pragma once
// The one process-wide random generator. The system never seeds it (it starts
// from entropy); a host may seed it for reproducible runs.
#include <cstdint>

#include "runtime/base/Math.h"

namespace rt {

/// The shared random generator.
class Random {
 public:
  /// Seeds the generator for a reproducible run.
  static void seed(uint64_t seed);
  /// Reseeds from entropy.
  static void seedFromEntropy();
  /// An integer drawn uniformly from [min, max) without bias; min when max <= min.
  static int range(int min, int max);
  /// A float drawn uniformly from [min, max].
  static float range(float min, float max);
  /// A colour drawn from hue, saturation, value and alpha ranges, converted from HSV.
  static Color colorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin, float valMax,
                        float alphaMin, float alphaMax);
  /// Number of draws made since the last seed (tests use it to see that nothing was drawn).
  static uint64_t draws();
  /// HSV (each 0 to 1) to RGB.
  static Color hsvToRgb(float h, float s, float v, float a = 1);
};

}  // namespace rt
