/*
 * Builds clips from interleaved samples and decodes sound files into them through libsndfile.
 * decode() checks the header before allocating, reads all frames in one call, trims and cleans the
 * samples, then hands them to the constructor, whose asserts those checks already satisfy. Each
 * failure returns null with a message naming the clip.
 */
#include "runtime/AudioClip.h"

#include <cmath>
#include <memory>

#include <sndfile.h>

namespace rt {

AudioClip::AudioClip(std::string path, std::vector<float> samples, int channels, int sampleRate)
    : path_(std::move(path)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
  // Must precede the whole-frames check, which divides by channels_.
  RT_ASSERT(channels_ >= 1, "a clip needs at least one channel");
  RT_ASSERT(sampleRate_ > 0, "a clip's sample rate must be positive");
  RT_ASSERT(samples_.size() % static_cast<size_t>(channels_) == 0, "a clip holds whole frames only");
}

ClipRef AudioClip::decode(const std::string& path, const std::filesystem::path& file, std::string& error) {
  auto fail = [&](const std::string& why) -> ClipRef {
    error = "sound clip '" + path + "' cannot be decoded: " + why;
    return nullptr;
  };
  SF_INFO info{};
  // The deleter closes the file on every return path.
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> sf(sf_open(file.c_str(), SFM_READ, &info), &sf_close);
  if (!sf) return fail(sf_strerror(nullptr));
  if (info.channels < 1) return fail("the file has no channels");
  if (info.samplerate < 1) return fail("the file has no valid sample rate");
  // Dividing the limit avoids overflowing frames times channels; stereo allows 67108864 / 2 =
  // 33554432 frames.
  if (info.frames < 0 || info.frames > kMaxSamples / info.channels)
    return fail("the file is longer than " + std::to_string(kMaxSamples) + " samples");
  std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  // The frame count in the header may overstate what the data holds; keep what was read.
  sf_count_t read = samples.empty() ? 0 : sf_readf_float(sf.get(), samples.data(), info.frames);
  if (read < 0) return fail(sf_strerror(sf.get()));
  // A file declaring zero frames passes and becomes an empty clip.
  if (read == 0 && info.frames > 0) return fail(std::string("no sample data could be read (") + sf_strerror(sf.get()) + ")");
  // If 1000 stereo frames were declared but 600 read, 2000 samples shrink to 1200.
  samples.resize(static_cast<size_t>(read) * static_cast<size_t>(info.channels));
  // Float files may carry NaN or infinities; they would poison every mix they join.
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0;
  return std::make_shared<AudioClip>(path, std::move(samples), info.channels, info.samplerate);
}

}  // namespace rt
