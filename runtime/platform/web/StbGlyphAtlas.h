#pragma once
// Glyphs of DejaVu Sans rasterised once per pixel size and code point with
// stb_truetype, packed into shared atlas pages (GlyphPacker) so a run of
// text of one size is drawn from one texture. Glyphs are white with the
// coverage as alpha; the vertex colour tints them.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/draw/GlyphPacker.h"
#include "runtime/draw/VideoDevice.h"

namespace rt::platform {

/// The glyph cache of one device.
class StbGlyphAtlas {
 public:
  /// Makes a texture of RGBA pixels (width x height) and returns its id, or updates a region of one (id given).
  using Upload = std::function<uint32_t(uint32_t id, int x, int y, int width, int height, const uint8_t* rgba,
                                        int pageWidth, int pageHeight)>;

  /// An atlas reading the font file and uploading through upload.
  StbGlyphAtlas(std::string fontFile, Upload upload);
  ~StbGlyphAtlas();
  StbGlyphAtlas(const StbGlyphAtlas&) = delete;
  StbGlyphAtlas& operator=(const StbGlyphAtlas&) = delete;

  /// The font's measures at a pixel size (zeros when the font cannot be read).
  FontMetrics metrics(int pixelSize);
  /// The cached glyph of a code point, rasterised on first use; false when the font cannot give one.
  bool glyph(int pixelSize, char32_t codePoint, GlyphInfo& out);

 private:
  bool ready();
  bool openPage(int width, int height);

  std::string fontFile_;
  Upload upload_;
  bool tried_ = false, failed_ = false;
  std::vector<unsigned char> data_;
  struct Font;
  Font* font_ = nullptr;
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  struct Page {
    uint32_t id = 0;  // the texture's
    int width = 0, height = 0;
  };
  GlyphPacker packer_;
  std::vector<Page> pages_;  // by the packer's page number
};

}  // namespace rt::platform
