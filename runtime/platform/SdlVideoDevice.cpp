#include "runtime/platform/SdlVideoDevice.h"

#include <SDL_image.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>

#include "runtime/base/KeyCode.h"
#include "runtime/base/OutputFile.h"
#include "runtime/base/PngHeader.h"

namespace rt {

namespace {
// True when every pixel of the decoded picture has full alpha (no colour key, and a format without alpha or a
// palette of opaque colours); false when it cannot tell.
bool isOpaque(SDL_Surface* image) {
  const SDL_PixelFormat* f = image->format;
  if (SDL_HasColorKey(image)) return false;
  if (f->palette) {
    for (int i = 0; i < f->palette->ncolors; ++i)
      if (f->palette->colors[i].a != 255) return false;
    return true;
  }
  if (f->Amask == 0) return true;
  if (f->BytesPerPixel != 4) return false;
  for (int y = 0; y < image->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image->pixels) + y * image->pitch);
    for (int x = 0; x < image->w; ++x)
      if ((row[x] & f->Amask) != f->Amask) return false;
  }
  return true;
}
}  // namespace


namespace {
static_assert(sizeof(Rgba8) == sizeof(SDL_Color) && offsetof(SDL_Color, r) == offsetof(Rgba8, r) &&
                  offsetof(SDL_Color, a) == offsetof(Rgba8, a),
              "a draw vertex's colour must have SDL's colour layout, so the list is submitted without copying");

// The runtime's key code of an SDL key; 0 for keys the runtime has no code for.
int keyCodeOf(SDL_Keycode k) {
  if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode::F1 + (k - SDLK_F1);
  switch (k) {
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyCode::Shift;
    default: break;
  }
  // SDL's codes of the character keys are their lower-case characters, like the runtime's.
  if (k > 0 && k < 128) return KeyCode::letter(static_cast<char>(k)).code;
  return 0;
}
}  // namespace

namespace {
// True when the renderer draws through a GL whose rasteriser runs on the processor (Mesa's llvmpipe, softpipe or
// swrast, as on a display without a graphics card such as a virtual frame buffer).
bool rastersOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  const std::string name = info.name;
  if (name != "opengl" && name != "opengles2") return false;
  // The renderer's context is current once it is made.
  using GetString = const unsigned char*(APIENTRY*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* rasteriser = getString ? getString(GL_RENDERER) : nullptr;
  if (!rasteriser) return false;
  std::string lower(reinterpret_cast<const char*>(rasteriser));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(software) != std::string::npos) return true;
  return false;
}
}  // namespace

std::unique_ptr<SdlVideoDevice> SdlVideoDevice::openWindow(const std::string& title, int width, int height,
                                                           std::string& error) {
  // Unless a driver is chosen explicitly, only a real display counts: SDL would otherwise fall back
  // to its invisible offscreen driver and "open" a window nobody sees.
  bool chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!chosen && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<SdlVideoDevice> d(new SdlVideoDevice);
  d->videoStarted_ = true;
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    error = "no display could be opened";
    return nullptr;
  }
  d->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  if (!d->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (d->renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && rastersOnTheCpu(d->renderer_)) {
    // A GL that rasterises on the processor costs several times SDL's own software renderer for the same 2D
    // picture (each textured pixel goes through an emulated shader), and an unchanged frame's copy to the window
    // costs as much as drawing it: the window is drawn in software instead, into a framebuffer in plain memory.
    SDL_DestroyRenderer(d->renderer_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!d->renderer_) d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!d->renderer_) d->renderer_ = SDL_CreateRenderer(d->window_, -1, 0);
  if (!d->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  d->finishSetup();
  return d;
}

std::unique_ptr<SdlVideoDevice> SdlVideoDevice::openOffscreen(int width, int height, std::string& error) {
  std::unique_ptr<SdlVideoDevice> d(new SdlVideoDevice);
  d->target_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!d->target_) {
    error = SDL_GetError();
    return nullptr;
  }
  d->renderer_ = SDL_CreateSoftwareRenderer(d->target_);
  if (!d->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  d->finishSetup();
  return d;
}

void SdlVideoDevice::finishSetup() {
  SDL_RendererInfo info;
  // SDL's software renderer draws a window into the window's surface in memory, which only its presents copy to
  // the screen: the surface keeps the last frame by itself.
  drawsInPlace_ = window_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  keepsFrames_ = window_ && !drawsInPlace_ && SDL_RenderTargetSupported(renderer_);
  glyphs_ = std::make_unique<SdlGlyphAtlas>(
      renderer_, [this](SDL_Texture* t) { return addTexture(t); },
      [this](uint32_t id, SDL_Texture* t) { textures_[id] = t; });
}

SdlVideoDevice::~SdlVideoDevice() {
  glyphs_.reset();
  if (frame_) SDL_DestroyTexture(frame_);
  for (SDL_Texture* t : textures_)
    if (t) SDL_DestroyTexture(t);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (target_) SDL_FreeSurface(target_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_Quit();  // the video device is the program's only user of SDL's subsystems
}

bool SdlVideoDevice::presentWaitsForDisplay() const {
  SDL_RendererInfo info;
  // SDL's software renderer reports vsync yet returns from a present at once.
  return window_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
         (info.flags & SDL_RENDERER_SOFTWARE) == 0;
}

std::string SdlVideoDevice::rendererName() const {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "unknown";
}

uint32_t SdlVideoDevice::addTexture(SDL_Texture* texture) {
  textures_.push_back(texture);
  opaque_.push_back(false);
  failed_.push_back(false);
  pictures_.emplace_back();
  return static_cast<uint32_t>(textures_.size() - 1);
}

void SdlVideoDevice::outputSize(int& width, int& height) const {
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) width = height = 0;
}

bool SdlVideoDevice::texture(const std::filesystem::path& file, TextureInfo& out, std::string& error) {
  std::string key = file.string();
  if (auto it = byFile_.find(key); it != byFile_.end()) {
    out = it->second;
    return true;
  }
  // Pictures are PNG, as the web build decodes them: IMG_Load would take any format SDL_image knows by its
  // content (SVG, XCF, PCX, ...), whatever the file is called. The header is checked before any memory is set
  // aside for the pixels; they are decoded when a frame first shows the picture.
  PngHeader header;
  if (!PngHeader::read(file, header, error)) return false;
  TextureInfo info{addTexture(nullptr), header.width, header.height};
  opaque_[info.id] = header.opaque;  // what the header shows until the pixels do
  pictures_[info.id] = {key, header.width, header.height, kUndecoded};
  byFile_[key] = info;
  out = info;
  return true;
}

int SdlVideoDevice::levelShowing(uint32_t id, const DrawVertex* quad) const {
  const Picture& p = pictures_[id];
  // The picture's whole side as the quad draws it: an edge's length on screen over the share of the texture it
  // spans (corners go clockwise from the top left, so edge 0-1 runs along one texture axis and 0-3 along the other).
  float wide = 0, tall = 0;
  for (const DrawVertex* corner : {quad + 1, quad + 3}) {
    const float length = std::hypot(corner->x - quad->x, corner->y - quad->y);
    const float du = std::fabs(corner->u - quad->u), dv = std::fabs(corner->v - quad->v);
    if (du >= dv && du > 0)
      wide = std::max(wide, length / du);
    else if (dv > 0)
      tall = std::max(tall, length / dv);
  }
  int level = kSmallestLevel;
  // Half a pixel short of a level still counts as drawn at it: the renderer rounds a rectangle to whole pixels.
  while (level > 0 && (levelSide(p.width, level) + 0.5f < wide || levelSide(p.height, level) + 0.5f < tall)) --level;
  return level;
}

void SdlVideoDevice::decode(uint32_t id, int level) {
  Picture& picture = pictures_[id];
  auto fail = [&](std::string error) {
    ++decoded_;  // it covers nothing from now on
    failed_[id] = true;
    opaque_[id] = false;
    failures_.push_back({id, std::move(error)});
  };
  SDL_RWops* rw = SDL_RWFromFile(picture.file.c_str(), "rb");
  if (!rw) return fail(SDL_GetError());
  if (!IMG_isPNG(rw)) {
    SDL_RWclose(rw);
    return fail("it is not a PNG picture");
  }
  SDL_Surface* image = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  if (!image) return fail(IMG_GetError());
  if (level > 0) {
    // Kept at the size it is drawn: the same linear filter the renderer would apply at each draw, applied once.
    // The filter needs four bytes a pixel, as a picture with an alpha channel is decoded; others are converted.
    SDL_Surface* full = image;
    if (image->format->BytesPerPixel != 4) {
      full = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(image);
    }
    image = full ? SDL_CreateRGBSurfaceWithFormat(0, levelSide(full->w, level), levelSide(full->h, level), 32,
                                                  full->format->format)
                 : nullptr;
    if (image && SDL_SoftStretchLinear(full, nullptr, image, nullptr) != 0) {
      SDL_FreeSurface(image);
      image = nullptr;
    }
    if (full) SDL_FreeSurface(full);
    if (!image) return fail(SDL_GetError());
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, image);
  const bool opaque = t && isOpaque(image);
  SDL_FreeSurface(image);
  if (!t) return fail(SDL_GetError());
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  if (textures_[id]) SDL_DestroyTexture(textures_[id]);
  textures_[id] = t;
  opaque_[id] = opaque;
  picture.level = level;
  ++decoded_;
}

bool SdlVideoDevice::decodeShown(const DrawList& list, const std::vector<bool>& hidden) {
  bool failed = false;
  const DrawVertex* vertices = list.vertices().data();
  for (const DrawBatch& b : list.batches()) {
    if (b.texture >= pictures_.size() || failed_[b.texture]) continue;
    if (glyphs_->waiting(b.texture)) {
      // A glyph page: the glyphs its shown quads draw get their pixels now.
      const uint32_t first = b.firstVertex / 4, end = (b.firstVertex + b.vertexCount) / 4;
      for (uint32_t q = first; q < end && glyphs_->waiting(b.texture); ++q)
        if (!hidden[q]) glyphs_->realise(b.texture, vertices + 4 * q);
      continue;
    }
    const Picture& p = pictures_[b.texture];
    if (p.file.empty() || p.level == 0) continue;  // a glyph page, or a picture at its full size already
    // A batch of other shapes than quads is drawn whole, as render does, and its picture at its full size.
    const bool quads = b.firstVertex % 4 == 0 && b.vertexCount % 4 == 0 && b.indexCount == b.vertexCount / 4 * 6;
    bool shown = !quads;
    int level = quads ? kSmallestLevel : 0;
    for (uint32_t q = b.firstVertex / 4; quads && level > 0 && q < (b.firstVertex + b.vertexCount) / 4; ++q) {
      if (hidden[q]) continue;
      shown = true;
      level = std::min(level, levelShowing(b.texture, vertices + 4 * q));
    }
    if (!shown || (p.level != kUndecoded && p.level <= level)) continue;
    decode(b.texture, level);
    failed = failed || failed_[b.texture];
  }
  return failed;
}

const std::vector<bool>& SdlVideoDevice::hiddenDecodingShown(const DrawList& list) {
  // What later covers hide is not decoded: under a screen of blocks, the whole scene. A cover not decoded yet
  // counts as its header says; one that fails to decode covers nothing, so what it hid is looked at again (and
  // decoded when shown) until no decoding fails.
  auto opaque = [this](uint32_t id) {
    return id == DrawList::kNoTexture || (id < opaque_.size() && opaque_[id] && !failed_[id]);
  };
  const std::vector<bool>* seen = &occlusion_.hiddenQuads(list, opaque);
  while (decodeShown(list, *seen)) seen = &occlusion_.hiddenQuads(list, opaque);
  return *seen;
}

void SdlVideoDevice::render(const DrawList& list, PixelRect area, const std::vector<bool>* touched,
                            const std::vector<bool>* hiddenShown) {
  PixelRect v = list.view();
  SDL_Rect view{v.x, v.y, v.width, v.height};
  Rgba8 bg = list.background();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  if (touched) {
    // A part lies inside the view, and every quad drawn again lies inside it (FrameDamage.h); the clear would
    // ignore the clip, a filled rectangle does not.
    SDL_Rect part{area.x, area.y, area.width, area.height};
    SDL_RenderSetClipRect(renderer_, &view);
    SDL_RenderFillRect(renderer_, &part);
  } else {
    // The bars around a letterboxed view take the view's background colour: the screen is one colour to its edges.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_RenderSetClipRect(renderer_, &view);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const auto& vertices = list.vertices();
  if (vertices.empty()) return;
  const int stride = static_cast<int>(sizeof(DrawVertex));
  // What later covers hide is left out (and, for a part, what does not touch it).
  const std::vector<bool>& hidden = hiddenShown ? *hiddenShown : hiddenDecodingShown(list);
  // One call per run of seen quads of a batch, given only the vertices up to the run's end (SDL checks every vertex
  // it is given).
  for (const DrawBatch& b : list.batches()) {
    SDL_Texture* t = b.texture < textures_.size() ? textures_[b.texture] : nullptr;
    // A picture that could not be decoded draws nothing (not its quads' plain colour); neither does one still
    // undecoded, whose quads are all hidden.
    if (!t && b.texture != DrawList::kNoTexture) continue;
    const DrawVertex* base = vertices.data() + b.firstVertex;
    // An opaque picture at full alpha covers what is below it exactly as blending would, so it is copied: the
    // software renderer's blended copy costs several times a plain one, and the covering blocks are such pictures.
    if (t) {
      bool covers = opaque_[b.texture];
      for (uint32_t k = 0; covers && k < b.vertexCount; ++k) covers = base[k].color.a == 255;
      SDL_SetTextureBlendMode(t, covers ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    auto submit = [&](uint32_t firstIndex, uint32_t indexCount, uint32_t vertexCount) {
      SDL_RenderGeometryRaw(renderer_, t, &base->x, stride, reinterpret_cast<const SDL_Color*>(&base->color), stride,
                            &base->u, stride, static_cast<int>(vertexCount), list.indices().data() + b.firstIndex + firstIndex,
                            static_cast<int>(indexCount), sizeof(int));
    };
    const bool quads = b.firstVertex % 4 == 0 && b.vertexCount % 4 == 0 && b.indexCount == b.vertexCount / 4 * 6;
    if (!quads) {
      submit(0, b.indexCount, b.vertexCount);
      continue;
    }
    const uint32_t first = b.firstVertex / 4, count = b.vertexCount / 4;
    auto skipped = [&](uint32_t k) { return hidden[first + k] || (touched && !(*touched)[first + k]); };
    for (uint32_t k = 0; k < count;) {
      if (skipped(k)) {
        ++k;
        continue;
      }
      uint32_t end = k + 1;
      while (end < count && !skipped(end)) ++end;
      submit(6 * k, 6 * (end - k), 4 * end);
      k = end;
    }
  }
}

bool SdlVideoDevice::keepFrame(int width, int height) {
  if (frame_ && (frameWidth_ != width || frameHeight_ != height)) {
    SDL_DestroyTexture(frame_);
    frame_ = nullptr;
  }
  if (!frame_ && keepsFrames_) {
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (frame_) {
      SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
      frameWidth_ = width;
      frameHeight_ = height;
      damage_.invalidate();
    } else {
      keepsFrames_ = false;  // every frame is drawn whole on the window, as it is shown
    }
  }
  return frame_ != nullptr;
}

void SdlVideoDevice::present(const DrawList& list) {
  last_ = &list;
  redraw_ = false;
  const PixelRect whole{0, 0, list.outputWidth(), list.outputHeight()};
  if (!window_) {
    render(list, whole, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return;
  }
  int w = 0, h = 0;
  outputSize(w, h);
  if (drawsInPlace_ && w == list.outputWidth() && h == list.outputHeight()) {
    // Only what changed is drawn again, on the surface that holds the last frame; a new size is a new surface.
    if (w != frameWidth_ || h != frameHeight_) damage_.invalidate();
    frameWidth_ = w;
    frameHeight_ = h;
    const std::vector<bool>& hidden = hiddenDecodingShown(list);
    const PixelRect changed = damage_.update(list, glyphs_->pixelChanges() + decoded_);
    if (changed.width > 0 && changed.height > 0)
      render(list, changed, changed == whole ? nullptr : &damage_.touched(), &hidden);
    SDL_RenderPresent(renderer_);
    return;
  }
  if (w != list.outputWidth() || h != list.outputHeight() || !keepFrame(w, h)) {
    // Drawn for another size than the window's (it changes before the next frame's), or nothing to keep it in.
    damage_.invalidate();
    render(list, whole, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return;
  }
  // The frame is kept in a texture, where only what changed is drawn again; the window's back buffer, undefined
  // after each present, gets a copy of it.
  // The pictures this frame shows are decoded first: a picture decoded (or failed) counts as changed pixels.
  const std::vector<bool>& hidden = hiddenDecodingShown(list);
  const PixelRect changed = damage_.update(list, glyphs_->pixelChanges() + decoded_);
  if (changed.width > 0 && changed.height > 0) {
    SDL_SetRenderTarget(renderer_, frame_);
    render(list, changed, changed == whole ? nullptr : &damage_.touched(), &hidden);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool SdlVideoDevice::showLastFrame() {
  if (!window_ || !last_) return true;  // offscreen, the target keeps the pixels presented
  if (frame_ && frameWidth_ == last_->outputWidth() && frameHeight_ == last_->outputHeight())
    return SDL_SetRenderTarget(renderer_, frame_) == 0;
  int w = 0, h = 0;
  outputSize(w, h);
  if (drawsInPlace_ && frameWidth_ == last_->outputWidth() && frameHeight_ == last_->outputHeight() &&
      w == frameWidth_ && h == frameHeight_)
    return true;  // the window's surface holds it
  // A window's back buffer is undefined after it is shown: draw the last frame again first.
  render(*last_, {0, 0, last_->outputWidth(), last_->outputHeight()}, nullptr, nullptr);
  return true;
}

void SdlVideoDevice::endRead() {
  if (SDL_GetRenderTarget(renderer_)) SDL_SetRenderTarget(renderer_, nullptr);
}

namespace {
// A finger's pointer: positive, so it is never the mouse's 0 or a key's negative pointer.
int fingerPointer(SDL_FingerID id) { return 1 + static_cast<int>(static_cast<uint64_t>(id) % 0x7ffffffe); }
}  // namespace

void SdlVideoDevice::pollEvents(std::vector<InputEvent>& out) {
  if (!window_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    outputSize(ow, oh);
    float px = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1;  // HiDPI: pixels per point
    float py = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1;
    switch (e.type) {
      case SDL_QUIT: out.push_back({InputEvent::Kind::Quit}); break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The kept frame's pixels are gone with the renderer's targets.
        damage_.invalidate();
        redraw_ = true;
        break;
      case SDL_WINDOWEVENT:
        // The window system may have dropped what the window showed.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw_ = true;
        // A resized window gets a new surface, whatever size it ends at.
        if (drawsInPlace_ && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) damage_.invalidate();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches arrive as finger events; the mouse events SDL makes from them are skipped.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          const float x = static_cast<float>(e.button.x) * px, y = static_cast<float>(e.button.y) * py;
          const bool down = e.type == SDL_MOUSEBUTTONDOWN;
          out.push_back({down ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, x, y, 0, 0});
          if (!down) out.push_back({InputEvent::Kind::Tap, x, y});
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP: {
        const float x = e.tfinger.x * static_cast<float>(ow), y = e.tfinger.y * static_cast<float>(oh);
        const bool down = e.type == SDL_FINGERDOWN;
        out.push_back({down ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, x, y, 0, fingerPointer(e.tfinger.fingerId)});
        if (!down) out.push_back({InputEvent::Kind::Tap, x, y});
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;
        if (int code = keyCodeOf(e.key.keysym.sym))
          out.push_back({e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, code});
        break;
      default: break;
    }
  }
}

bool SdlVideoDevice::readPixels(PixelRect region, std::vector<uint8_t>& rgba, std::string& error) {
  if (region.width <= 0 || region.height <= 0) {
    error = "an empty region";
    return false;
  }
  rgba.resize(static_cast<size_t>(region.width) * static_cast<size_t>(region.height) * 4);
  SDL_Rect r{region.x, region.y, region.width, region.height};
  const bool ok = showLastFrame() &&
                  SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, rgba.data(), region.width * 4) == 0;
  if (!ok) error = SDL_GetError();
  endRead();
  return ok;
}

bool SdlVideoDevice::screenshot(const std::filesystem::path& file, PixelRect region, std::string& error) {
  if (region.width <= 0 || region.height <= 0) {
    error = "nothing has been drawn";
    return false;
  }
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, region.width, region.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) {
    error = SDL_GetError();
    return false;
  }
  SDL_Rect r{region.x, region.y, region.width, region.height};
  bool ok = showLastFrame() && SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (!ok) error = SDL_GetError();
  endRead();
  if (ok) ok = savePngFile(shot, file, error);
  SDL_FreeSurface(shot);
  return ok;
}

namespace {
// An SDL stream that appends what is written to the string in data1; a PNG is written front to back.
Sint64 SDLCALL memorySize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size()); }
Sint64 SDLCALL memorySeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // Only where it stands can be asked: the end of what was written.
  if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return memorySize(rw);
  return SDL_SetError("a PNG in memory is written front to back");
}
size_t SDLCALL memoryRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t SDLCALL memoryWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
  return count;
}
int SDLCALL memoryClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}
}  // namespace

bool savePngFile(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
  std::string png;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    error = SDL_GetError();
    return false;
  }
  rw->size = memorySize;
  rw->seek = memorySeek;
  rw->read = memoryRead;
  rw->write = memoryWrite;
  rw->close = memoryClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &png;
  if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
    error = IMG_GetError();
    return false;
  }
  return writeWholeFile(file, png, error);
}

bool savePngFile(const uint8_t* rgba, int width, int height, const std::filesystem::path& file, std::string& error) {
  // SDL only reads the pixels through a surface made from them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32, width * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    error = SDL_GetError();
    return false;
  }
  const bool ok = savePngFile(surface, file, error);
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace rt
