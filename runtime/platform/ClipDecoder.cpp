/*
 * Decodes in one pass: the opened file's format is checked first, then blocks of interleaved
 * floats are read into a growing buffer, which is moved into a new AudioClip at the end. Each
 * refusal goes through the fail lambda, which fills error and returns null, so a caller gets
 * either a clip or a reason.
 */
#include "runtime/platform/ClipDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/audio/AudioClip.h"

namespace rt::platform {

namespace {
// Samples read per call, whatever the channel count.
constexpr sf_count_t kBlockSamples = 1 << 16;
}  // namespace

ClipRef decodeClip(const std::string& path, const std::filesystem::path& file, std::string& error) {
  auto fail = [&](const std::string& why) -> ClipRef {
    error = "sound clip '" + path + "' cannot be decoded: " + why;
    return nullptr;
  };
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> sf(sf_open(file.c_str(), SFM_READ, &info), &sf_close);
  if (!sf) return fail(sf_strerror(nullptr));
  if (info.channels < 1) return fail("the file has no channels");
  if (info.samplerate < 1 || info.samplerate > AudioClip::kMaxSampleRate)
    return fail("its sample rate of " + std::to_string(info.samplerate) + " Hz is outside 1 to " +
                std::to_string(AudioClip::kMaxSampleRate) + " Hz");
  const int kept = std::min(info.channels, AudioClip::kMaxChannels);
  // Both limits in frames: kMaxSamples counts single samples, so it is divided by the channels
  // kept, not by those in the file.
  const int64_t maxFrames =
      std::min<int64_t>(AudioClip::kMaxSeconds * info.samplerate, AudioClip::kMaxSamples / kept);

  // The header's frame count may be wrong either way, so the buffer grows with what is actually decoded.
  std::vector<float> samples;
  // Whole frames only: six channels give 65536 / 6 = 10922 frames, 65532 floats a block. The floor
  // of 1 serves files with more channels than a block has samples.
  const sf_count_t blockFrames = std::max<sf_count_t>(1, kBlockSamples / info.channels);
  std::vector<float> block(static_cast<size_t>(blockFrames * info.channels));
  int64_t frames = 0;
  for (;;) {
    const sf_count_t n = sf_readf_float(sf.get(), block.data(), blockFrames);
    // End of file and a read error both stop here; frames decoded before an error are kept.
    if (n <= 0) break;
    // Tested before the block is appended, so the buffer never holds more than the limit.
    if (frames + n > maxFrames)
      return fail("it holds more than " + std::to_string(AudioClip::kMaxSeconds / 60) + " minutes of sound (or more than " +
                  std::to_string(AudioClip::kMaxSamples) + " samples), the most a clip may hold");
    if (kept == info.channels)
      samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * kept));
    else
      for (sf_count_t i = 0; i < n; ++i)
        for (int c = 0; c < kept; ++c) samples.push_back(block[static_cast<size_t>(i * info.channels + c)]);
    frames += n;
  }
  if (frames == 0) {
    const int err = sf_error(sf.get());
    return fail(err != SF_ERR_NO_ERROR ? std::string("no sample data could be read (") + sf_strerror(sf.get()) + ")"
                                       : std::string("the file holds no samples"));
  }
  samples.shrink_to_fit();
  // Float files may carry NaN or infinities; they would poison every mix they join.
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0;
  return std::make_shared<AudioClip>(path, std::move(samples), kept, info.samplerate);
}

}  // namespace rt::platform
