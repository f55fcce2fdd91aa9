#pragma once
// The glyph cache's SDL backend: DejaVu Sans rasterised with SDL_ttf into
// ARGB surfaces, pages as SDL textures that the device registers and owns.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "runtime/draw/GlyphAtlas.h"

namespace rt {

/// The glyph cache of one SDL renderer.
class SdlGlyphAtlas final : public GlyphAtlas {
 public:
  /// Registers a texture with the device and returns its id (a null texture: an id whose texture comes later).
  using Register = std::function<uint32_t(SDL_Texture*)>;
  /// Gives the device the texture of an id registered without one.
  using Assign = std::function<void(uint32_t, SDL_Texture*)>;
  /// The font file every text uses.
  static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  /// An atlas drawing through renderer; the textures it makes are registered (and owned) by the device. A page's
  /// texture is made when its first glyph is realised.
  SdlGlyphAtlas(SDL_Renderer* renderer, Register registerTexture, Assign assignTexture);
  ~SdlGlyphAtlas() override;
  /// Counts the changes to the pages' pixels so far (a new glyph written, a page made): while it stays the same,
  /// every glyph quad already drawn would draw the same pixels again.
  uint64_t pixelChanges() const { return pixelChanges_; }

 private:
  FontMetrics fontMetrics(int pixelSize) override;
  bool rasterise(int pixelSize, char32_t codePoint, Bitmap& out) override;
  bool measures() const override { return true; }
  bool measure(int pixelSize, char32_t codePoint, Bitmap& out) override;
  // The code point the font draws for codePoint (its replacement when it has none).
  static Uint32 drawn(TTF_Font* f, char32_t codePoint);
  std::optional<uint32_t> openPage(int width, int height) override;
  void upload(uint32_t texture, int pageWidth, int pageHeight, int x, int y, const Bitmap& bitmap) override;
  TTF_Font* font(int pixelSize);

  SDL_Renderer* renderer_;
  Register register_;
  Assign assign_;
  bool ttfStarted_ = false;
  const void* fontBytes_ = nullptr;  // the font file, mapped at the first size asked for
  size_t fontSize_ = 0;
  bool fontMapFailed_ = false;
  bool fontFailed_ = false;
  std::unordered_map<int, TTF_Font*> fonts_;
  struct Page {
    SDL_Texture* texture = nullptr;  // none until its first glyph is uploaded
    int width = 0, height = 0;
  };
  std::unordered_map<uint32_t, Page> pages_;  // by the id the device gave
  SDL_Surface* last_ = nullptr;  // the bitmap of the last rasterise call
  uint64_t pixelChanges_ = 0;
};

}  // namespace rt
