#include "runtime/platform/web/StbClipDecoder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "runtime/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace rt::platform {

namespace {
// A clip file this large is not one of ours; refusing it before reading keeps memory bounded.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024 * 1024;

// The decoder's setup memory: a first arena that fits the usual streams, grown up to a cap.
constexpr size_t kFirstArenaBytes = 256 * 1024;
constexpr size_t kMaxArenaBytes = 16 * 1024 * 1024;

struct VorbisCloser {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
}  // namespace

ClipRef decodeVorbisClip(const std::string& path, const std::filesystem::path& file, std::string& error) {
  auto fail = [&](const std::string& why) -> ClipRef {
    error = "sound clip '" + path + "' cannot be decoded: " + why;
    return nullptr;
  };
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return fail("it cannot be read");
  if (size > kMaxFileBytes) return fail("the file is too large");
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return fail("it cannot be read");
  if (bytes.empty()) return fail("the file is empty");

  // The decoder's setup lives in an arena of ours, grown while it is too small: the library frees some of its
  // own allocations on none of its error paths, and a stream's codebooks cannot take more than the arena's cap.
  std::vector<char> arena(kFirstArenaBytes);
  int vorbisError = 0;
  std::unique_ptr<stb_vorbis, VorbisCloser> v;
  for (;;) {
    stb_vorbis_alloc alloc{arena.data(), static_cast<int>(arena.size())};
    v.reset(stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &vorbisError, &alloc));
    if (v || vorbisError != VORBIS_outofmem || arena.size() >= kMaxArenaBytes) break;
    arena.assign(arena.size() * 2, 0);
  }
  if (!v && vorbisError == VORBIS_outofmem) return fail("its codebooks need more memory than a clip's decoder may have");
  if (!v) return fail("it is not an Ogg Vorbis stream (stb_vorbis error " + std::to_string(vorbisError) + ")");
  const stb_vorbis_info info = stb_vorbis_get_info(v.get());
  if (info.sample_rate < 1 || info.sample_rate > static_cast<unsigned>(AudioClip::kMaxSampleRate))
    return fail("its sample rate " + std::to_string(info.sample_rate) + " Hz is outside 1 to " +
                std::to_string(AudioClip::kMaxSampleRate) + " Hz");
  if (info.channels < 1) return fail("it has no channels");
  const int rate = static_cast<int>(info.sample_rate);
  const int kept = std::min(info.channels, AudioClip::kMaxChannels);
  const int64_t maxFrames = std::min<int64_t>(AudioClip::kMaxSeconds * rate, AudioClip::kMaxSamples / kept);

  // Decoded a block at a time, so memory follows what the stream holds, not what its header says.
  std::vector<float> samples;
  std::vector<float> block(4096 * static_cast<size_t>(kept));
  int64_t frames = 0;
  for (;;) {
    const int got = stb_vorbis_get_samples_float_interleaved(v.get(), kept, block.data(), static_cast<int>(block.size()));
    if (got <= 0) break;
    frames += got;
    if (frames > maxFrames)
      return fail("it holds more than " + std::to_string(AudioClip::kMaxSeconds / 60) + " minutes of sound (or more than " +
                  std::to_string(AudioClip::kMaxSamples) + " samples), the most a clip may hold");
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got) * kept);
  }
  if (frames == 0) return fail("it holds no samples");
  samples.shrink_to_fit();
  return std::make_shared<AudioClip>(path, std::move(samples), kept, rate);
}

}  // namespace rt::platform
