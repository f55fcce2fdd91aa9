#pragma once
// A 32-bit float WAV file as the program's --audio-out writes it, read back without the sound backend.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace programtest {

/// A float WAV's rate, channel count and interleaved samples.
struct FloatWav {
  int rate = 0, channels = 0;
  std::vector<float> samples;

  /// Frames (one sample per channel) it holds.
  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  /// The largest magnitude on any channel between two times, in seconds.
  float peak(double from, double to) const {
    float p = 0;
    size_t a = static_cast<size_t>(std::max(0.0, from) * rate) * static_cast<size_t>(channels);
    size_t b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to) * rate) * static_cast<size_t>(channels));
    for (size_t i = a; i < b; ++i) p = std::max(p, std::fabs(samples[i]));
    return p;
  }
};

/// Reads file into out; false unless it is a well-formed WAV of 32-bit float samples.
inline bool readFloatWav(const std::filesystem::path& file, FloatWav& out) {
  std::string data = readFile(file);
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return false;
  int format = 0, bits = 0;
  for (size_t at = 12; at + 8 <= data.size();) {
    uint32_t size = 0;
    std::memcpy(&size, data.data() + at + 4, 4);
    std::string id = data.substr(at, 4);
    if (size > data.size() - at - 8) return false;
    const char* body = data.data() + at + 8;
    if (id == "fmt " && size >= 16) {
      uint16_t f, ch, bps;
      uint32_t rate;
      std::memcpy(&f, body, 2);
      std::memcpy(&ch, body + 2, 2);
      std::memcpy(&rate, body + 4, 4);
      std::memcpy(&bps, body + 14, 2);
      format = f;
      out.channels = ch;
      out.rate = static_cast<int>(rate);
      bits = bps;
      if (format == 0xFFFE && size >= 26) {  // extensible: the sub-format's first two bytes
        uint16_t sub;
        std::memcpy(&sub, body + 24, 2);
        format = sub;
      }
    } else if (id == "data") {
      if (format != 3 || bits != 32 || out.channels < 1) return false;
      out.samples.resize(size / 4);
      std::memcpy(out.samples.data(), body, out.samples.size() * 4);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

/// The first and one past the last frame from `from` on where any channel is louder than silence ({frames, from}
/// when none is).
inline std::pair<size_t, size_t> soundingSpan(const FloatWav& wav, size_t from, float silence) {
  size_t first = wav.frames(), end = from;
  const auto channels = static_cast<size_t>(wav.channels);
  for (size_t f = from; f < wav.frames(); ++f)
    for (size_t ch = 0; ch < channels; ++ch)
      if (std::fabs(wav.samples[f * channels + ch]) > silence) {
        first = std::min(first, f);
        end = f + 1;
      }
  return {first, end};
}

}  // namespace programtest
