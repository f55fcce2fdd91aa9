#pragma once
// Generated tones as sound files, for the tests that feed the program a clip or a microphone: a sine, alone or
// between stretches of silence, written by libsndfile.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <vector>

namespace programtest {

/// amplitude * sin(2 pi hz n / rate) for n from first to first + count - 1.
inline std::vector<float> sine(double hz, int rate, size_t count, float amplitude, size_t first = 0) {
  std::vector<float> s(count);
  for (size_t i = 0; i < count; ++i)
    s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(first + i) / rate));
  return s;
}

/// lead s of silence, seconds s of the sine from its first non-zero sample on, then trail s of silence.
inline std::vector<float> toneBetweenSilences(double hz, int rate, double lead, double seconds, double trail,
                                              float amplitude) {
  std::vector<float> s(static_cast<size_t>(lead * rate), 0.0f);
  const std::vector<float> tone = sine(hz, rate, static_cast<size_t>(seconds * rate), amplitude, 1);
  s.insert(s.end(), tone.begin(), tone.end());
  s.resize(s.size() + static_cast<size_t>(trail * rate), 0.0f);
  return s;
}

/// Writes mono samples at rate as a file of libsndfile's format (a float WAV unless said); false when it cannot.
inline bool writeSound(const std::filesystem::path& file, const std::vector<float>& s, int rate,
                       int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
  SF_INFO info{};
  info.channels = 1;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) return false;
  const sf_count_t n = sf_writef_float(sf, s.data(), static_cast<sf_count_t>(s.size()));
  return sf_close(sf) == 0 && n == static_cast<sf_count_t>(s.size());
}

}  // namespace programtest
