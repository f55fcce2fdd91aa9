#pragma once
// The page's video device: draws the runtime's DrawList with WebGL (GLES2)
// into the page's canvas, at the canvas's CSS size times the device pixel
// ratio, and turns the browser's touches, mouse clicks and keys into input
// events. A touch's end is a tap; the mouse events a browser makes up from a
// touch are not counted again. Pointer events give the presses: a pointer's
// start on the canvas, its end (before the tap of the same end) and its cancel. Pictures (PNG or lossless WebP) are
// decoded by the browser, asked for when a scene first lists them; a frame that lists one not decoded yet is not
// drawn (the canvas keeps the frame before). Text is rasterised with stb_truetype. When the browser loses the WebGL context (a phone
// reclaiming graphics memory) nothing is drawn until it is restored; then
// every GL object is made again and texture ids keep their meaning.
//
// The drawing buffer is kept between frames, so a frame that changes a part of
// the picture redraws only that part: the bounds, before and after, of every
// batch that changed (its texture or any of its vertices), when the frames
// share their output, view, background, batches' layout and indices; anything
// else redraws the whole. Inside that part every pixel goes through the same
// draws as in a whole redraw, and outside it no draw changed, so the picture
// is the one a whole redraw gives (a browser's compositing of a still canvas
// and of a small change cost the same, but the draws' own filling is saved).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/draw/VideoDevice.h"

namespace rt::platform {

class StbGlyphAtlas;

/// WebGL drawing and browser input on one canvas.
class WebGlVideoDevice : public VideoDevice {
 public:
  /// The font file the page packs with the assets.
  static constexpr const char* kFontFile = "/fonts/DejaVuSans.ttf";

  /// Opens a WebGL context on the canvas named by a CSS selector ("#canvas"); null with error set when the browser
  /// gives none.
  static std::unique_ptr<WebGlVideoDevice> open(const std::string& canvas, std::string& error);
  ~WebGlVideoDevice() override;
  WebGlVideoDevice(const WebGlVideoDevice&) = delete;
  WebGlVideoDevice& operator=(const WebGlVideoDevice&) = delete;

  void outputSize(int& width, int& height) const override;
  /// The page's safe-area insets (its #safe-area probe) in canvas pixels, as fitCanvas last read them.
  Insets safeInsets() const override { return insets_; }
  bool texture(const std::filesystem::path& file, TextureInfo& out, std::string& error) override;
  std::vector<TextureFailure> takeTextureFailures() override { return std::move(failures_); }
  /// Draws the list and shows it; the list must stay alive until the next present (a screenshot redraws it).
  void present(const DrawList& list) override;
  /// True from a context's restoring, or a frame held back for a picture, until the next drawn frame.
  bool needsRedraw() const override { return redraw_; }
  /// True once a frame has been drawn on the canvas.
  bool drawn() const { return drawn_; }
  /// The browser's answer to a picture's decoding (requestDecode): its size, or failed with why in message.
  void pictureDecoded(int ticket, int width, int height, const std::string& message, bool failed);
  void pollEvents(std::vector<InputEvent>& out) override;
  bool screenshot(const std::filesystem::path& file, PixelRect region, std::string& error) override;
  FontMetrics fontMetrics(int pixelSize) override;
  bool glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) override;

  /// Sets the canvas's drawing-buffer size to its CSS size times the device pixel ratio, and reads the page's
  /// safe-area insets, when the page's layout may have changed since the last time; called once a frame.
  void fitCanvas();
  /// Queues a pointer's start (kind 0), end (1) or cancel (2) at CSS pixel (x, y) of a canvas of that CSS size.
  void queuePointer(int kind, int pointer, double x, double y, double cssW, double cssH);

 private:
  WebGlVideoDevice() = default;
  bool createGlObjects(std::string& error);
  void makeAtlas();
  void setFiltering();
  uint32_t addTexture(unsigned glTexture, const std::string& file);
  void requestDecode(uint32_t id);
  bool waitsForPictures(const DrawList& list) const;
  uint32_t uploadAtlas(uint32_t id, int x, int y, int width, int height, const uint8_t* rgba, int pageWidth,
                       int pageHeight);
  void queue(InputEvent e) { pending_.push_back(e); }
  static int onTouch(int type, const void* event, void* self);
  static int onMouse(int type, const void* event, void* self);
  static int onKey(int type, const void* event, void* self);
  static int onContextLost(int type, const void* event, void* self);
  static int onContextRestored(int type, const void* event, void* self);

  std::string canvas_;
  intptr_t context_ = 0;
  unsigned program_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  int aPos_ = -1, aColor_ = -1, aUv_ = -1, uOutput_ = -1, uTexture_ = -1;
  int width_ = 1, height_ = 1;
  Insets insets_;
  static constexpr int kFitEveryFrames = 30;
  int layoutStale_ = 1;      // set to 1 by the page's layout watch (sb_layout_watch), 0 once fitCanvas has read it
  int framesSinceFit_ = 0;
  bool indices32_ = false;
  bool lost_ = false;
  bool redraw_ = false;
  bool drawn_ = false;
  const DrawList* last_ = nullptr;
  DrawList shown_;            // what the drawing buffer holds, when shownValid_
  bool shownValid_ = false;   // false until a first draw, and after a resize or a restored context
  /// Draws the list, all of it or (damage not null) only within damage, in output pixels from the top left.
  void render(const DrawList& list, const PixelRect* damage = nullptr);
  std::vector<unsigned> textures_;  // by id; id 0 is a white pixel (plain colour); 0 where the picture is gone
  std::vector<std::string> files_;  // by id: the picture's file, empty for the white pixel and glyph pages
  enum class Picture : uint8_t { Decoding, Ready, Failed };
  std::vector<Picture> states_;                  // by id; the white pixel and glyph pages are Ready
  std::vector<std::pair<int, int>> sizes_;       // by id: the size the picture's header declares
  std::unordered_map<int, uint32_t> byTicket_;   // decodings asked for and not answered: ticket -> id
  int nextTicket_ = 1;
  std::vector<TextureFailure> failures_;         // not handed over yet
  std::unordered_map<std::string, TextureInfo> byFile_;
  std::unique_ptr<StbGlyphAtlas> glyphs_;
  std::vector<uint16_t> shortIndices_;
  std::vector<InputEvent> pending_;
};

}  // namespace rt::platform
