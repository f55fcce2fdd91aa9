#pragma once
// Measuring a tone in mixed output: its frequency, and how much of the signal
// is anything but that one sine (images, aliases, noise).
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/audio/AudioClip.h"

namespace tone {

/// One channel (0 left, 1 right) of interleaved stereo samples, from frame `from` for `count` frames.
inline std::vector<double> channel(const std::vector<float>& stereo, size_t from, size_t count, int ch = 0) {
  std::vector<double> x;
  x.reserve(count);
  for (size_t i = from; i < from + count && 2 * i + 1 < stereo.size(); ++i) x.push_back(stereo[2 * i + ch]);
  return x;
}

/// Energy of x left over after the best least-squares fit of one sine of frequency f, as a share of x's energy.
inline double residualShare(const std::vector<double>& x, double f, double rate) {
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, total = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = 2 * std::numbers::pi * f * static_cast<double>(i) / rate;
    const double s = std::sin(t), c = std::cos(t);
    ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c, total += x[i] * x[i];
  }
  const double det = ss * cc - sc * sc;
  if (total == 0 || det == 0) return 1;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double rest = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = 2 * std::numbers::pi * f * static_cast<double>(i) / rate;
    const double e = x[i] - a * std::sin(t) - b * std::cos(t);
    rest += e * e;
  }
  return rest / total;
}

/// The frequency of the sine that fits x best: counted from rising zero crossings, then refined by the fit.
inline double frequency(const std::vector<double>& x, double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double at = static_cast<double>(i - 1) + -x[i - 1] / (x[i] - x[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  if (crossings < 2) return 0;
  const double estimate = (crossings - 1) * rate / (last - first);
  double lo = estimate * 0.995, hi = estimate * 1.005;
  for (int i = 0; i < 60; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (residualShare(x, m1, rate) < residualShare(x, m2, rate))
      hi = m2;
    else
      lo = m1;
  }
  return (lo + hi) / 2;
}

/// Mean power of x in decibels relative to a full-scale sine of amplitude `amplitude`.
inline double levelDb(const std::vector<double>& x, double amplitude) {
  double e = 0;
  for (double v : x) e += v * v;
  return 10 * std::log10(e / static_cast<double>(x.size()) / (amplitude * amplitude / 2) + 1e-30);
}

/// A mono clip of seconds of a sine of frequency f and amplitude at rate.
inline rt::ClipRef sine(const std::string& name, double f, int rate, double seconds, float amplitude = 0.5f) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / rate));
  return std::make_shared<rt::AudioClip>(name, std::move(s), 1, rate);
}

/// A mono clip of n frames of one value at rate.
inline rt::ClipRef constant(const std::string& name, size_t n, float value, int rate = 48000) {
  return std::make_shared<rt::AudioClip>(name, std::vector<float>(n, value), 1, rate);
}

}  // namespace tone
