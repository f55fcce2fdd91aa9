#include "runtime/platform/web/StbClipDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "runtime/audio/AudioClip.h"
#include "runtime/platform/web/StbVorbisHeap.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace rt::platform {

namespace {
// A clip file this large is not one of ours; refusing it before reading keeps memory bounded.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024 * 1024;

// A comment header with more comments than this is no clip's.
constexpr uint32_t kMaxComments = 1024;

struct VorbisCloser {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

// stb_vorbis trusts the lengths and the count of the comment header (the second packet): a count that its
// allocation cannot hold ends in a null dereference as it cleans up, and a length past the packet's end in a
// write before its buffer. This reads that packet as the library does (the second page on, continued pages
// only, bytes past the file's end read as zeros) and says what is wrong with it; empty when it is sound or
// when the library will refuse the stream before it gets there.
std::string commentHeaderProblem(const std::vector<unsigned char>& b) {
  auto byte = [&](uint64_t at) -> unsigned { return at < b.size() ? b[at] : 0; };
  struct Page {
    unsigned flags = 0;
    uint64_t segments = 0, data = 0;  // where the segment table and the data start
    unsigned count = 0;
  };
  auto pageAt = [&](uint64_t at, Page& p) {
    if (at + 4 > b.size() || std::memcmp(b.data() + at, "OggS", 4) != 0 || byte(at + 4) != 0) return false;
    p.flags = byte(at + 5);
    p.count = byte(at + 26);
    p.segments = at + 27;
    p.data = p.segments + p.count;
    return p.data <= b.size();
  };
  Page first;
  if (!pageAt(0, first) || first.count != 1 || byte(first.segments) != 30) return {};
  std::vector<unsigned char> packet;
  uint64_t at = first.data + 30;
  bool firstOfPacket = true;
  for (bool done = false; !done;) {
    Page p;
    if (!pageAt(at, p) || (!firstOfPacket && !(p.flags & 1))) break;
    uint64_t data = p.data;
    for (unsigned i = 0; i < p.count && !done; ++i) {
      const unsigned len = byte(p.segments + i);
      for (unsigned k = 0; k < len; ++k) packet.push_back(static_cast<unsigned char>(byte(data + k)));
      data += len;
      done = len < 255;
    }
    at = data;
    firstOfPacket = false;
  }
  if (packet.size() < 7 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) return {};
  size_t pos = 7;
  auto field = [&](uint32_t& v) {
    if (packet.size() - pos < 4) return false;
    v = packet[pos] | (packet[pos + 1] << 8) | (packet[pos + 2] << 16) | (uint32_t{packet[pos + 3]} << 24);
    pos += 4;
    return true;
  };
  auto text = [&](uint32_t& len) { return field(len) && len <= packet.size() - pos && ((pos += len), true); };
  uint32_t n = 0, count = 0;
  if (!text(n) || !field(count)) return "its comment header is cut short";
  if (count > kMaxComments)
    return "its comment header claims " + std::to_string(count) + " comments (at most " + std::to_string(kMaxComments) + ")";
  for (uint32_t i = 0; i < count; ++i)
    if (!text(n)) return "its comment header claims more than it holds";
  return {};
}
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

  if (std::string why = commentHeaderProblem(bytes); !why.empty()) return fail(why);

  StbVorbisHeap::Scope heap;  // outlives the decoder, which is closed first
  int vorbisError = 0;
  std::unique_ptr<stb_vorbis, VorbisCloser> v(
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &vorbisError, nullptr));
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
  // A damaged stream can decode to NaN or infinities, which would poison every mix they join.
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0;
  return std::make_shared<AudioClip>(path, std::move(samples), kept, rate);
}

}  // namespace rt::platform
