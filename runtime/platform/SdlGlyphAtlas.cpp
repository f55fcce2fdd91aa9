#include "runtime/platform/SdlGlyphAtlas.h"

#include <string>
#include <vector>

#include "runtime/base/Log.h"

namespace rt {

SdlGlyphAtlas::SdlGlyphAtlas(SDL_Renderer* renderer, Register registerTexture)
    : renderer_(renderer), register_(std::move(registerTexture)) {
  ttfStarted_ = TTF_Init() == 0;
  if (!ttfStarted_) Log::error(std::string("text cannot be drawn: ") + TTF_GetError());
}

SdlGlyphAtlas::~SdlGlyphAtlas() {
  if (last_) SDL_FreeSurface(last_);
  for (auto& [size, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

TTF_Font* SdlGlyphAtlas::font(int pixelSize) {
  if (!ttfStarted_ || fontFailed_) return nullptr;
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

FontMetrics SdlGlyphAtlas::fontMetrics(int pixelSize) {
  TTF_Font* f = font(pixelSize);
  if (!f) return {};
  return {TTF_FontHeight(f), TTF_FontLineSkip(f)};
}

std::optional<uint32_t> SdlGlyphAtlas::openPage(int width, int height) {
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) {
    Log::error(std::string("glyph atlas: ") + SDL_GetError());
    return std::nullopt;
  }
  std::vector<uint32_t> clear(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  SDL_UpdateTexture(texture, nullptr, clear.data(), width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  const uint32_t id = register_(texture);
  pages_[id] = texture;
  ++pixelChanges_;
  return id;
}

void SdlGlyphAtlas::upload(uint32_t texture, int, int, int x, int y, const Bitmap& bitmap) {
  const SDL_Rect rect{x, y, bitmap.width, bitmap.height};
  SDL_UpdateTexture(pages_.at(texture), &rect, bitmap.pixels, bitmap.pitch);
  ++pixelChanges_;
}

bool SdlGlyphAtlas::rasterise(int pixelSize, char32_t codePoint, Bitmap& out) {
  if (last_) {
    SDL_FreeSurface(last_);
    last_ = nullptr;
  }
  TTF_Font* f = font(pixelSize);
  if (!f) return false;
  Uint32 cp = codePoint;
  if (!TTF_GlyphIsProvided32(f, cp)) cp = TTF_GlyphIsProvided32(f, 0xFFFD) ? 0xFFFD : '?';
  int minX, maxX, minY, maxY, advance;
  if (TTF_GlyphMetrics32(f, cp, &minX, &maxX, &minY, &maxY, &advance) != 0) advance = 0;
  out.advance = advance;
  SDL_Color white{255, 255, 255, 255};
  if (SDL_Surface* rendered = TTF_RenderGlyph32_Blended(f, cp, white)) {
    last_ = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
  }
  if (last_) {
    out.width = last_->w;
    out.height = last_->h;
    out.pixels = last_->pixels;
    out.pitch = last_->pitch;
  }
  return true;
}

}  // namespace rt
