#include "runtime/base/PngHeader.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace rt {

bool PngHeader::sidesFit(uint64_t width, uint64_t height, std::string& error) {
  if (width == 0 || height == 0 || width > static_cast<uint64_t>(kMaxSide) || height > static_cast<uint64_t>(kMaxSide)) {
    error = "its header declares " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; a sprite's sides are 1 to " + std::to_string(kMaxSide) + " pixels";
    return false;
  }
  return true;
}

bool PngHeader::read(const std::filesystem::path& file, PngHeader& out, std::string& error) {
  // The signature, then the header chunk, which must come first: length 13, "IHDR", width, height (big-endian),
  // bit depth, colour type.
  static const unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  unsigned char head[26] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "it cannot be opened";
    return false;
  }
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() != static_cast<std::streamsize>(sizeof head) || std::memcmp(head, kStart, sizeof kStart) != 0) {
    error = "it is not a PNG picture";
    return false;
  }
  auto be32 = [&](int at) {
    return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) | head[at + 3];
  };
  const uint32_t w = be32(16), h = be32(20);
  if (!sidesFit(w, h, error)) return false;
  // Every chunk must lie inside the file: a decoder told of a chunk longer than what follows reads on, and
  // checksums, past the end for as long as the length says (up to 2 GiB), which can take it many seconds.
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "it cannot be read";
    return false;
  }
  // Colour types 0, 2 and 3 carry no alpha but what a transparency chunk gives them.
  const unsigned colourType = head[25];
  bool transparency = false;
  uint64_t at = 8;
  for (;;) {
    unsigned char chunk[8];
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(chunk), sizeof chunk);
    if (in.gcount() != static_cast<std::streamsize>(sizeof chunk)) {
      error = "it ends before its last chunk";
      return false;
    }
    const uint64_t length = (uint64_t{chunk[0]} << 24) | (uint64_t{chunk[1]} << 16) | (uint64_t{chunk[2]} << 8) | chunk[3];
    if (length > size - at - 8 || size - at - 8 - length < 4) {
      error = "a chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) +
              " bytes, more than the rest of the file holds";
      return false;
    }
    at += 12 + length;
    if (std::memcmp(chunk + 4, "tRNS", 4) == 0) transparency = true;
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
  }
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.opaque = (colourType == 0 || colourType == 2 || colourType == 3) && !transparency;
  return true;
}

}  // namespace rt
