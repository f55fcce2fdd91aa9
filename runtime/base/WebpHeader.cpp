/*
 * Vets a picture from its first 25 bytes and its length on disk, decoding nothing. read tests the
 * signatures, then the claimed lengths, then the sides, and stops at the first failure. out is
 * written only after every test passes.
 */
#include "runtime/base/WebpHeader.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>

#include "runtime/base/PngHeader.h"

namespace rt {

namespace {
uint32_t le32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
}  // namespace

bool WebpHeader::looksLikeWebp(const std::filesystem::path& file) {
  unsigned char head[12] = {};
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A missing file yields zero bytes and so gives false.
  return in.gcount() == static_cast<std::streamsize>(sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
         std::memcmp(head + 8, "WEBP", 4) == 0;
}

bool WebpHeader::read(const std::filesystem::path& file, WebpHeader& out, std::string& error) {
  // "RIFF", the size of what follows, "WEBP", then one "VP8L" chunk: its size, the signature byte 0x2f, and
  // 14 bits of width - 1, 14 of height - 1, 1 of alpha and a 3-bit version (0), least significant bit first.
  unsigned char head[25] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "it cannot be opened";
    return false;
  }
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() != static_cast<std::streamsize>(sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WEBP", 4) != 0) {
    error = "it is not a WebP picture";
    return false;
  }
  // 14 + 14 + 1 bits precede the version, so it fills the top three bits of the last byte.
  if (std::memcmp(head + 12, "VP8L", 4) != 0 || head[20] != 0x2f || (head[24] >> 5) != 0) {
    error = "it is not a lossless WebP picture";
    return false;
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "it cannot be read";
    return false;
  }
  const uint64_t riff = le32(head + 4), chunk = le32(head + 16);
  // A 100-byte file may claim at most 92 here and 80 for the chunk, whose data starts at byte 20.
  // The sums are 64-bit, so a size near 2^32 cannot wrap past the test.
  if (riff + 8 > size || chunk + 20 > riff + 8) {
    error = "its header claims " + std::to_string(std::max(riff + 8, chunk + 20)) +
            " bytes, more than the file holds (" + std::to_string(size) + ")";
    return false;
  }
  const uint32_t bits = le32(head + 21);
  // A stored 511 means 512, so sides run from 1 to 16384.
  const int w = static_cast<int>(bits & 0x3fff) + 1, h = static_cast<int>((bits >> 14) & 0x3fff) + 1;
  if (!PngHeader::sidesFit(w, h, error)) return false;
  out.width = w;
  out.height = h;
  return true;
}

}  // namespace rt
