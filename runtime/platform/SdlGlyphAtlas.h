#pragma once
// Glyphs of DejaVu Sans rasterised once per pixel size and code point with
// SDL_ttf, packed into shared atlas textures (GlyphPacker), so a run of text
// of one size is drawn from one texture and nothing is re-rendered per frame.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/draw/GlyphPacker.h"
#include "runtime/draw/VideoDevice.h"

namespace rt {

/// The glyph cache of one renderer.
class SdlGlyphAtlas {
 public:
  /// Registers a texture with the device and returns its id.
  using Register = std::function<uint32_t(SDL_Texture*)>;
  /// The font file every text uses.
  static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  /// An atlas drawing through renderer; the textures it makes are registered (and owned) by the device.
  SdlGlyphAtlas(SDL_Renderer* renderer, Register registerTexture);
  ~SdlGlyphAtlas();
  SdlGlyphAtlas(const SdlGlyphAtlas&) = delete;
  SdlGlyphAtlas& operator=(const SdlGlyphAtlas&) = delete;

  /// The font's measures at a pixel size (zeros when the font cannot be opened).
  FontMetrics metrics(int pixelSize);
  /// The cached glyph of a code point, rasterised on first use; false when the font cannot give one.
  bool glyph(int pixelSize, char32_t codePoint, GlyphInfo& out);

 private:
  struct Page {
    SDL_Texture* texture = nullptr;
    uint32_t id = 0;
  };
  TTF_Font* font(int pixelSize);
  bool openPage(int width, int height);

  SDL_Renderer* renderer_;
  Register register_;
  bool ttfStarted_ = false;
  bool fontFailed_ = false;
  std::unordered_map<int, TTF_Font*> fonts_;
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  GlyphPacker packer_;
  std::vector<Page> pages_;  // by the packer's page number
};

}  // namespace rt
