#include "runtime/platform/SdlGlyphAtlas.h"

#include <algorithm>

#include "runtime/Log.h"

namespace rt {

namespace {
constexpr int kMaxPixelSize = 1024;
constexpr int kPadding = 1;  // keeps neighbouring glyphs from bleeding into each other when scaled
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

bool SdlGlyphAtlas::place(int width, int height, Page*& page, SDL_Rect& at) {
  int w = width + kPadding, h = height + kPadding;
  for (Page& p : pages_) {
    if (p.shelfX + w > p.width) {  // next shelf
      p.shelfY += p.shelfHeight;
      p.shelfX = 0;
      p.shelfHeight = 0;
    }
    if (p.shelfX + w <= p.width && p.shelfY + h <= p.height) {
      at = {p.shelfX, p.shelfY, width, height};
      p.shelfX += w;
      p.shelfHeight = std::max(p.shelfHeight, h);
      page = &p;
      return true;
    }
  }
  Page fresh;
  fresh.width = std::max(kPageSize, w);
  fresh.height = std::max(kPageSize, h);
  fresh.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, fresh.width, fresh.height);
  if (!fresh.texture) {
    Log::error(std::string("glyph atlas: ") + SDL_GetError());
    return false;
  }
  std::vector<uint32_t> clear(static_cast<size_t>(fresh.width) * static_cast<size_t>(fresh.height), 0);
  SDL_UpdateTexture(fresh.texture, nullptr, clear.data(), fresh.width * 4);
  SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
  fresh.id = register_(fresh.texture);
  pages_.push_back(fresh);
  Page& p = pages_.back();
  at = {0, 0, width, height};
  p.shelfX = w;
  p.shelfHeight = h;
  page = &p;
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
    Page* page = nullptr;
    SDL_Rect at;
    if (argb && argb->w > 0 && argb->h > 0 && place(argb->w, argb->h, page, at)) {
      SDL_UpdateTexture(page->texture, &at, argb->pixels, argb->pitch);
      g.texture = page->id;
      g.width = at.w;
      g.height = at.h;
      g.u0 = static_cast<float>(at.x) / static_cast<float>(page->width);
      g.v0 = static_cast<float>(at.y) / static_cast<float>(page->height);
      g.u1 = static_cast<float>(at.x + at.w) / static_cast<float>(page->width);
      g.v1 = static_cast<float>(at.y + at.h) / static_cast<float>(page->height);
    }
    if (argb) SDL_FreeSurface(argb);
  }
  glyphs_[key] = g;
  out = g;
  return g.advance > 0 || g.width > 0;
}

}  // namespace rt
