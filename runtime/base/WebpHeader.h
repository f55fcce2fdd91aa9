#pragma once
// The size a lossless WebP file declares, read from its RIFF header and its
// picture chunk's header alone, as PngHeader reads a PNG's: the page packs its
// pictures as lossless WebP, and this check runs before the browser is handed
// one to decode, so a small file that claims a huge picture, or a chunk far
// longer than the file, is refused first.
#include <filesystem>
#include <string>

namespace rt {

/// The picture size a lossless WebP file's header declares.
struct WebpHeader {
  int width = 0, height = 0;

  /// True when the file starts as a WebP file does ("RIFF", a size, "WEBP"), whatever follows.
  static bool looksLikeWebp(const std::filesystem::path& file);
  /// Reads the RIFF header and the lossless picture chunk's header; false with error set when the file cannot be a
  /// sprite: not a lossless WebP picture (a lossy or extended one included), a side above PngHeader::kMaxSide, or
  /// sizes that claim more bytes than the file holds.
  static bool read(const std::filesystem::path& file, WebpHeader& out, std::string& error);
};

}  // namespace rt
