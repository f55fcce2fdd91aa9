/*
 * Turns a clip into the bytes of a WAV file and back, and keeps that file on disk.
 * encodeRecording() writes a 44-byte header and the samples; decodeRecording() walks the chunks
 * and makes a clip only when the format, the length and every sample pass. loadRecording() caps
 * the size it reads, decodes, and tries to move a file that fails aside.
 */
#include "runtime/audio/RecordingFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/audio/AudioClip.h"
#include "runtime/base/AtomicFile.h"

namespace rt {

namespace {

constexpr uint16_t kFloatFormat = 3;

// Low byte first, as WAV stores numbers: 0x0102 becomes 02 01.
void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// The casts to uint8_t keep a byte of 0x80 or more from being read as negative and setting the
// upper bits.
uint16_t get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
uint32_t get32(const char* p) {
  uint32_t v = 0;
  // Goes from the highest byte down: 44 AC 00 00 gives 0xAC44, which is 44100.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}

}  // namespace

std::string encodeRecording(const AudioClip& clip) {
  const auto frames = static_cast<uint32_t>(clip.frames());
  const uint32_t dataBytes = frames * 4;
  std::string s;
  s.reserve(44 + dataBytes);
  s += "RIFF";
  // Counts what follows this field, so 8 bytes less than the file: 10 frames make 40 data bytes,
  // 76 here and a file of 84.
  put32(s, 36 + dataBytes);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, kFloatFormat);
  put16(s, 1);
  put32(s, static_cast<uint32_t>(clip.sampleRate()));
  // Bytes per second, then bytes per frame and bits per sample; 44100 Hz gives 176400.
  put32(s, static_cast<uint32_t>(clip.sampleRate()) * 4);
  put16(s, 4);
  put16(s, 32);
  s += "data";
  put32(s, dataBytes);
  const std::vector<float>& in = clip.samples();
  const auto ch = static_cast<size_t>(clip.channels());
  for (uint32_t f = 0; f < frames; ++f) {
    char b[4];
    // The index steps over whole frames, so channels after the first are left out.
    std::memcpy(b, &in[f * ch], 4);
    s.append(b, 4);
  }
  return s;
}

ClipRef decodeRecording(const std::string& path, std::string_view bytes, std::string& why) {
  const char* d = bytes.data();
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    why = "is not a WAV file";
    return nullptr;
  }
  bool haveFormat = false;
  uint32_t rate = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id = bytes.substr(at, 4);
    const uint32_t size = get32(d + at + 4);
    // Compared with the bytes left, not added to at, so a huge size cannot wrap around where
    // size_t has 32 bits.
    if (size > bytes.size() - at - 8) {
      why = "is cut short";
      return nullptr;
    }
    const char* body = d + at + 8;
    if (id == "fmt ") {
      if (size < 16 || get16(body) != kFloatFormat || get16(body + 2) != 1 || get16(body + 14) != 32) {
        why = "is not one channel of 32-bit float samples";
        return nullptr;
      }
      rate = get32(body + 4);
      if (rate < 1 || rate > static_cast<uint32_t>(AudioClip::kMaxSampleRate)) {
        why = "has a sample rate of " + std::to_string(rate) + " Hz";
        return nullptr;
      }
      haveFormat = true;
    } else if (id == "data") {
      // Without a rate the length cannot be checked, so data ahead of the format ends the search
      // with "has no format".
      if (!haveFormat) break;
      const uint32_t frames = size / 4;
      // At 44100 Hz up to 661500 frames pass.
      if (size % 4 != 0 || frames == 0 || frames > kMaxKeptSeconds * rate) {
        why = frames == 0 ? "holds no samples" : size % 4 ? "ends inside a sample" : "is too long";
        return nullptr;
      }
      std::vector<float> samples(frames);
      std::memcpy(samples.data(), body, static_cast<size_t>(frames) * 4);
      for (float v : samples)
        if (!(std::fabs(v) <= 1.0f)) {  // also NaN
          why = "holds a sample outside -1 to 1";
          return nullptr;
        }
      return std::make_shared<AudioClip>(path, std::move(samples), 1, static_cast<int>(rate));
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 14. Chunks of other kinds
    // are skipped the same way.
    at += 8 + size + (size & 1);
  }
  why = haveFormat ? "has no samples" : "has no format";
  return nullptr;
}

bool saveRecording(const std::filesystem::path& file, const AudioClip& clip, std::string& error) {
  return writeFileAtomically(file, encodeRecording(clip), error);
}

ClipRef loadRecording(const std::filesystem::path& file, const std::string& path, std::string& warning) {
  removeStaleTemporaries(file);
  std::string bytes, why;
  // The largest file encodeRecording writes for kMaxKeptSeconds at the highest rate, and its header.
  const auto maxBytes = static_cast<size_t>(kMaxKeptSeconds * AudioClip::kMaxSampleRate * 4 + 4096);
  const FileRead read = readWholeFile(file, maxBytes, bytes, why);
  if (read == FileRead::Missing) return nullptr;
  ClipRef clip;
  if (read == FileRead::Ok) clip = decodeRecording(path, bytes, why);
  if (clip) return clip;
  std::string error;
  // These words can only come from readWholeFile(), and they are matched exactly: if they change
  // there, such a file would be moved aside too.
  if (why == "is not a regular file") {
    warning = "recording " + file.string() + " " + why + "; it is left as it is and not used";
  } else if (std::filesystem::path aside = moveFileAside(file, error); !aside.empty()) {
    warning = "recording " + file.string() + " " + why + "; moved it to " + aside.string() + " and starting without it";
  } else {
    warning = "recording " + file.string() + " " + why + "; could not move it aside (" + error + "); starting without it";
  }
  return nullptr;
}

}  // namespace rt
