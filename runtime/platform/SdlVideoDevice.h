#pragma once
// The SDL video device. Windowed: a resizable, HiDPI-aware window with an
// accelerated, vsynced renderer (SDL's software renderer when no accelerated
// one exists); its frame is kept in a texture, where a present redraws only
// the pixels that changed (FrameDamage.h), and copied to the window (with the
// software renderer, the window's own surface in memory keeps the frame, and
// the changed pixels are drawn on it). Offscreen: SDL's software renderer drawing into a surface in
// memory, which needs no display and gives the same pixels on every run.
// Textures come from PNG files (sides up to PngHeader::kMaxSide) through SDL2_image; text from SDL2_ttf.
// A picture's header is read when it is asked for; its pixels are decoded at
// the first frame that shows some of it, so pictures under the screen of
// blocks of an opening transition, or never shown, cost no decoding. A picture
// is kept at the largest of its sides halved up to twice that the frames show
// it at (the pictures are made for the largest screen, and a smaller output
// draws them smaller): it costs a quarter or a sixteenth of the memory, and a
// picture drawn at that size is copied, not scaled, at every draw. A frame
// that shows it larger decodes it again at the larger size.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/draw/VideoDevice.h"
#include "runtime/platform/FrameDamage.h"
#include "runtime/platform/Occlusion.h"
#include "runtime/platform/SdlGlyphAtlas.h"

namespace rt {

/// A window or offscreen target drawn with SDL.
class SdlVideoDevice : public VideoDevice {
 public:
  /// Opens a window of width x height points; null with error set when there is no display.
  static std::unique_ptr<SdlVideoDevice> openWindow(const std::string& title, int width, int height, std::string& error);
  /// Opens an offscreen target of width x height pixels; null with error set on failure.
  static std::unique_ptr<SdlVideoDevice> openOffscreen(int width, int height, std::string& error);
  ~SdlVideoDevice() override;
  SdlVideoDevice(const SdlVideoDevice&) = delete;
  SdlVideoDevice& operator=(const SdlVideoDevice&) = delete;

  void outputSize(int& width, int& height) const override;
  bool texture(const std::filesystem::path& file, TextureInfo& out, std::string& error) override;
  std::vector<TextureFailure> takeTextureFailures() override { return std::move(failures_); }
  /// Draws the list and shows it; the list must stay alive until the next present (a screenshot redraws it).
  void present(const DrawList& list) override;
  void pollEvents(std::vector<InputEvent>& out) override;
  /// True for a window whose renderer waits for the display's refresh.
  bool presentWaitsForDisplay() const override;
  /// True after the window was uncovered, shown or resized, until the next present.
  bool needsRedraw() const override { return redraw_; }
  bool screenshot(const std::filesystem::path& file, PixelRect region, std::string& error) override;
  /// Reads a region of the last presented frame as RGBA8 pixels, rows top to bottom; false with error set.
  bool readPixels(PixelRect region, std::vector<uint8_t>& rgba, std::string& error) override;
  FontMetrics fontMetrics(int pixelSize) override { return glyphs_->metrics(pixelSize); }
  bool glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) override { return glyphs_->glyph(pixelSize, codePoint, out); }

  /// True for a window, false offscreen.
  bool windowed() const { return window_ != nullptr; }
  /// The renderer's name ("software", "opengl", ...).
  std::string rendererName() const;
  /// The window's id, 0 offscreen.
  uint32_t windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  /// The renderer, for benchmarks that draw next to the device.
  SDL_Renderer* renderer() const { return renderer_; }
  /// The SDL texture of an id (null for none, an unknown id or a picture not decoded yet), for benchmarks that
  /// draw next to the device.
  SDL_Texture* sdlTexture(uint32_t id) const { return id < textures_.size() ? textures_[id] : nullptr; }

 private:
  SdlVideoDevice() = default;
  void finishSetup();
  // Draws the list on the renderer's target: whole (touched null), or again in area, a part of the view, where
  // touched tells which quads touch it (FrameDamage.h). hiddenShown: the list's hidden quads, its shown pictures
  // decoded (null: found here).
  void render(const DrawList& list, PixelRect area, const std::vector<bool>* touched,
              const std::vector<bool>* hiddenShown);
  // Which quads of the list later covers hide, once the pictures of those they do not are decoded.
  const std::vector<bool>& hiddenDecodingShown(const DrawList& list);
  // A texture of width x height pixels keeps the window's frame (made or remade at that size); false when the
  // renderer has none to give.
  bool keepFrame(int width, int height);
  // Makes the last presented frame's pixels what the renderer reads; false when it cannot. endRead() goes back.
  bool showLastFrame();
  void endRead();
  uint32_t addTexture(SDL_Texture* texture);
  // Decodes the pictures that quads of the list not hidden show; true when one failed (covers may have gone).
  bool decodeShown(const DrawList& list, const std::vector<bool>& hidden);
  // Decodes a picture with its sides halved level times (rounded up), replacing the texture it had.
  void decode(uint32_t id, int level);
  // The level a picture must have at least to be drawn by a quad (its four corners) without being enlarged.
  int levelShowing(uint32_t id, const DrawVertex* quad) const;
  static int levelSide(int side, int level) { return (side + (1 << level) - 1) >> level; }

  // The most a picture is halved: past a quarter, what little memory is left is not worth a decoding each time a
  // growing picture passes another level.
  static constexpr int kSmallestLevel = 2;
  static constexpr int kUndecoded = -1;
  struct Picture {
    std::string file;       // empty for a texture that is no picture (a glyph page)
    int width = 0, height = 0;  // as the file has it
    int level = kUndecoded;     // the halvings of the decoded texture
  };

  SDL_Window* window_ = nullptr;
  SDL_Surface* target_ = nullptr;  // offscreen only
  SDL_Renderer* renderer_ = nullptr;
  bool videoStarted_ = false;
  std::vector<SDL_Texture*> textures_{nullptr};  // by id; id 0 is no texture
  std::vector<bool> opaque_{false};              // by id: a picture whose every pixel has full alpha
  std::vector<bool> failed_{false};              // by id: a picture that could not be decoded
  std::vector<Picture> pictures_{Picture{}};     // by id
  std::vector<TextureFailure> failures_;         // not handed over yet
  Occlusion occlusion_;                          // what the frame's covers hide
  std::unordered_map<std::string, TextureInfo> byFile_;
  std::unique_ptr<SdlGlyphAtlas> glyphs_;
  const DrawList* last_ = nullptr;
  bool redraw_ = false;
  // A window's frame, kept between presents so that a frame redraws only what changed since the last.
  bool keepsFrames_ = false;
  // Or the window's surface keeps it (SDL's software renderer), and frameWidth_ x frameHeight_ is its size.
  bool drawsInPlace_ = false;
  SDL_Texture* frame_ = nullptr;
  int frameWidth_ = 0, frameHeight_ = 0;
  FrameDamage damage_;
  uint64_t decoded_ = 0;  // pictures decoded, or found undecodable, so far
};

/// Writes surface as a PNG file, checked through its close (encoded in memory first, so a failed write leaves no
/// partial file); false with error set when it failed.
bool savePngFile(SDL_Surface* surface, const std::filesystem::path& file, std::string& error);
/// The same for width x height pixels of 4 bytes each (red, green, blue, alpha), rows top down.
bool savePngFile(const uint8_t* rgba, int width, int height, const std::filesystem::path& file, std::string& error);

}  // namespace rt
