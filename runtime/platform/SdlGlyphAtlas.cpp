#include "runtime/platform/SdlGlyphAtlas.h"

#include <algorithm>

#include "runtime/base/Log.h"

namespace rt {

namespace {
constexpr int kMaxPixelSize = 1024;
}  // namespace

SdlGlyphAtlas::SdlGlyphAtlas(SDL_Renderer* renderer, Register registerTexture)
    : renderer_(renderer), register_(std::move(registerTexture)) {
  ttfStarted_ = TTF_Init() == 0;
  if (!ttfStarted_) Log::error(std::string("text cannot be drawn: ") + TTF_GetError());
}

SdlGlyphAtlas::~SdlGlyphAtlas() {
  for (auto& [size, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

TTF_Font* SdlGlyphAtlas::font(int pixelSize) {
  if (!ttfStarted_ || fontFailed_) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(kFontFile, pixelSize);
  if (!f) {
    fontFailed_ = true;  // one message, not one per frame
    Log::error(std::string("text cannot be drawn: font ") + kFontFile + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_[pixelSize] = f;
  return f;
}

FontMetrics SdlGlyphAtlas::metrics(int pixelSize) {
  TTF_Font* f = font(pixelSize);
  if (!f) return {};
  return {TTF_FontHeight(f), TTF_FontLineSkip(f)};
}

bool SdlGlyphAtlas::openPage(int width, int height) {
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) {
    Log::error(std::string("glyph atlas: ") + SDL_GetError());
    return false;
  }
  std::vector<uint32_t> clear(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  SDL_UpdateTexture(texture, nullptr, clear.data(), width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  pages_.push_back({texture, register_(texture)});
  return true;
}

bool SdlGlyphAtlas::glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) {
  uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codePoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    out = it->second;
    return out.advance > 0 || out.width > 0;
  }
  TTF_Font* f = font(pixelSize);
  if (!f) return false;
  Uint32 cp = codePoint;
  if (!TTF_GlyphIsProvided32(f, cp)) cp = TTF_GlyphIsProvided32(f, 0xFFFD) ? 0xFFFD : '?';
  GlyphInfo g;
  int minX, maxX, minY, maxY, advance;
  if (TTF_GlyphMetrics32(f, cp, &minX, &maxX, &minY, &maxY, &advance) != 0) advance = 0;
  g.advance = advance;
  SDL_Color white{255, 255, 255, 255};
  if (SDL_Surface* rendered = TTF_RenderGlyph32_Blended(f, cp, white)) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    std::optional<GlyphPacker::Place> at;
    if (argb && argb->w > 0 && argb->h > 0)
      at = packer_.place(argb->w, argb->h, [this](int w, int h) { return openPage(w, h); });
    if (at) {
      const SDL_Rect rect{at->x, at->y, argb->w, argb->h};
      SDL_UpdateTexture(pages_[at->page].texture, &rect, argb->pixels, argb->pitch);
      g.texture = pages_[at->page].id;
      packer_.describe(*at, argb->w, argb->h, g);
    }
    if (argb) SDL_FreeSurface(argb);
  }
  glyphs_[key] = g;
  out = g;
  return g.advance > 0 || g.width > 0;
}

}  // namespace rt
