#pragma once
// The glyph cache's browser backend: DejaVu Sans rasterised with
// stb_truetype into RGBA bitmaps, white with the coverage as alpha (the
// vertex colour tints them); pages uploaded through the device.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/draw/GlyphAtlas.h"

namespace rt::platform {

/// The glyph cache of one device.
class StbGlyphAtlas final : public GlyphAtlas {
 public:
  /// Makes a texture of RGBA pixels (width x height) and returns its id, or updates a region of one (id given).
  using Upload = std::function<uint32_t(uint32_t id, int x, int y, int width, int height, const uint8_t* rgba,
                                        int pageWidth, int pageHeight)>;

  /// An atlas reading the font file and uploading through upload.
  StbGlyphAtlas(std::string fontFile, Upload upload);
  ~StbGlyphAtlas() override;

 private:
  FontMetrics fontMetrics(int pixelSize) override;
  bool rasterise(int pixelSize, char32_t codePoint, Bitmap& out) override;
  std::optional<uint32_t> openPage(int width, int height) override;
  void upload(uint32_t texture, int pageWidth, int pageHeight, int x, int y, const Bitmap& bitmap) override;
  bool ready();

  std::string fontFile_;
  Upload upload_;
  bool tried_ = false, failed_ = false;
  std::vector<unsigned char> data_;
  struct Font;
  Font* font_ = nullptr;
  std::vector<uint8_t> rgba_;  // the bitmap of the last rasterise call
};

}  // namespace rt::platform
