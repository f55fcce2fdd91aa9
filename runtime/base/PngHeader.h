#pragma once
// The size a PNG file declares, read from its header and its chunk lengths
// alone. Sprites are PNG pictures; this check runs before a backend decodes
// one, so a small file that claims a huge picture, or a chunk far longer than
// the file, is refused before a decoder spends memory or time on it.
#include <cstdint>
#include <filesystem>
#include <string>

namespace rt {

/// The picture size a PNG file's header declares.
struct PngHeader {
  /// The longest side a sprite may have, in pixels: 4096 x 4096 RGBA pixels take 64 MiB, once decoded and
  /// again as a texture, and many phones' graphics cannot hold a larger texture.
  static constexpr int kMaxSide = 4096;

  int width = 0, height = 0;
  /// True when the header alone shows that every pixel has full alpha: grey, RGB or palette colours, and no
  /// transparency chunk. False says nothing: a picture with an alpha channel may still be opaque.
  bool opaque = false;

  /// Reads the signature, the header chunk and the length of every chunk up to the end chunk; false with error
  /// set when the file cannot be a sprite: not a PNG picture, a side of zero or above kMaxSide, a chunk that
  /// claims more bytes than the file holds, or no end chunk.
  static bool read(const std::filesystem::path& file, PngHeader& out, std::string& error);

  /// The side rule every sprite's header must pass, whatever its format: false with error set when a side is
  /// zero or above kMaxSide.
  static bool sidesFit(uint64_t width, uint64_t height, std::string& error);
};

}  // namespace rt
