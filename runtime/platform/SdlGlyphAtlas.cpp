#include "runtime/platform/SdlGlyphAtlas.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/base/Log.h"

namespace rt {

SdlGlyphAtlas::SdlGlyphAtlas(SDL_Renderer* renderer, Register registerTexture, Assign assignTexture)
    : renderer_(renderer), register_(std::move(registerTexture)), assign_(std::move(assignTexture)) {
  ttfStarted_ = TTF_Init() == 0;
  if (!ttfStarted_) Log::error(std::string("text cannot be drawn: ") + TTF_GetError());
}

SdlGlyphAtlas::~SdlGlyphAtlas() {
  if (last_) SDL_FreeSurface(last_);
  for (auto& [size, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
  if (fontBytes_) ::munmap(const_cast<void*>(fontBytes_), fontSize_);
}

TTF_Font* SdlGlyphAtlas::font(int pixelSize) {
  if (!ttfStarted_ || fontFailed_) return nullptr;
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  // Every size reads the one file, mapped once: FreeType reads a face's tables and each glyph it loads in many
  // small pieces, which from the file itself cost a seek and a read each, and the pages of it never read stay out
  // of memory.
  if (!fontBytes_ && !fontMapFailed_) {
    const int fd = ::open(kFontFile, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= INT_MAX) {
      void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        // Only the pages read come in: a face reads its tables and the glyphs it loads, a small part of the file.
        ::madvise(at, static_cast<size_t>(st.st_size), MADV_RANDOM);
        fontBytes_ = at;
        fontSize_ = static_cast<size_t>(st.st_size);
      }
    }
    if (fd >= 0) ::close(fd);
    fontMapFailed_ = fontBytes_ == nullptr;  // then each size opens the file itself, which names what is wrong
  }
  SDL_RWops* rw = fontBytes_ ? SDL_RWFromConstMem(fontBytes_, static_cast<int>(fontSize_)) : SDL_RWFromFile(kFontFile, "rb");
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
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
  const uint32_t id = register_(nullptr);
  pages_[id] = {nullptr, width, height};
  return id;
}

void SdlGlyphAtlas::upload(uint32_t texture, int, int, int x, int y, const Bitmap& bitmap) {
  Page& page = pages_.at(texture);
  if (!page.texture) {
    page.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, page.width, page.height);
    if (!page.texture) {
      Log::error(std::string("glyph atlas: ") + SDL_GetError());
      return;  // the page's glyphs draw nothing, as a page that could not be made
    }
    std::vector<uint32_t> clear(static_cast<size_t>(page.width) * static_cast<size_t>(page.height), 0);
    SDL_UpdateTexture(page.texture, nullptr, clear.data(), page.width * 4);
    SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
    assign_(texture, page.texture);
  }
  const SDL_Rect rect{x, y, bitmap.width, bitmap.height};
  SDL_UpdateTexture(page.texture, &rect, bitmap.pixels, bitmap.pitch);
  ++pixelChanges_;
}

Uint32 SdlGlyphAtlas::drawn(TTF_Font* f, char32_t codePoint) {
  Uint32 cp = codePoint;
  if (!TTF_GlyphIsProvided32(f, cp)) cp = TTF_GlyphIsProvided32(f, 0xFFFD) ? 0xFFFD : '?';
  return cp;
}

bool SdlGlyphAtlas::measure(int pixelSize, char32_t codePoint, Bitmap& out) {
  TTF_Font* f = font(pixelSize);
  if (!f) return false;
  const Uint32 cp = drawn(f, codePoint);
  int minX, maxX, minY, maxY, advance;
  if (TTF_GlyphMetrics32(f, cp, &minX, &maxX, &minY, &maxY, &advance) != 0) advance = 0;
  out.advance = advance;
  // A glyph is rendered as the one-character text it is, on a surface of that text's size.
  char utf8[5] = {};
  if (cp < 0x80) {
    utf8[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
    utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    utf8[0] = static_cast<char>(0xF0 | (cp >> 18));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[3] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, utf8, &w, &h) != 0) w = h = 0;
  out.width = w;
  out.height = h;
  return true;
}

bool SdlGlyphAtlas::rasterise(int pixelSize, char32_t codePoint, Bitmap& out) {
  if (last_) {
    SDL_FreeSurface(last_);
    last_ = nullptr;
  }
  TTF_Font* f = font(pixelSize);
  if (!f) return false;
  const Uint32 cp = drawn(f, codePoint);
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
