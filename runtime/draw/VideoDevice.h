#pragma once
// The seam between the runtime and a window or offscreen backend. The runtime
// builds each frame's DrawList (sorting, batching, letterboxing and text
// layout are all done before it gets here); a device only uploads textures,
// rasterises glyphs, submits the list and reports input as runtime events.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/base/Math.h"
#include "runtime/draw/DrawList.h"

namespace rt {

/// A texture a device has uploaded: its id and size in pixels.
struct TextureInfo {
  uint32_t id = DrawList::kNoTexture;
  int width = 0, height = 0;
};

/// A rasterised glyph: its region in a texture and where it sits relative to the pen.
struct GlyphInfo {
  uint32_t texture = DrawList::kNoTexture;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  int width = 0, height = 0;  // quad size in pixels; its top-left corner is at the pen's x and the line's top
  int advance = 0;            // pen movement in pixels
};

/// A picture that could not be decoded when a frame first showed it; its id draws nothing from then on.
struct TextureFailure {
  uint32_t id = DrawList::kNoTexture;
  std::string error;
};

/// Vertical measures of the font at one pixel size.
struct FontMetrics {
  int height = 0;    // one line's glyph box
  int lineSkip = 0;  // distance between the tops of two lines
};

/// Where text glyphs come from.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  /// The font's measures at a pixel size.
  virtual FontMetrics fontMetrics(int pixelSize) = 0;
  /// The glyph of a code point at a pixel size (a replacement glyph when the font lacks it); false when none can be made.
  virtual bool glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) = 0;
};

/// One input event in output pixels, as the device saw it.
/// A touch or left click is PointerDown when it starts and PointerUp then Tap, at one place, when it ends; PointerCancel
/// when the system takes it away instead (no tap).
struct InputEvent {
  enum class Kind { Tap, KeyDown, KeyUp, Quit, PointerDown, PointerUp, PointerCancel };
  Kind kind = Kind::Quit;
  float x = 0, y = 0;  // Tap, PointerDown, PointerUp: the position in output pixels
  int key = 0;         // KeyDown / KeyUp: the runtime's key code (KeyCode.h)
  int pointer = 0;     // PointerDown / PointerUp / PointerCancel: the mouse (0) or a finger
};

/// A window or an offscreen target that draws DrawLists.
class VideoDevice : public GlyphSource {
 public:
  /// The drawable size in pixels (a HiDPI window has more pixels than points).
  virtual void outputSize(int& width, int& height) const = 0;
  /// The output's edges, in its pixels, that a notch, rounded corners or system bars cover (none by default).
  virtual Insets safeInsets() const { return {}; }
  /// The id and size of the picture at a file, registered once, from what its header declares: false with error
  /// set when the header cannot be read or refuses the picture. A device may decode the pixels later, at the first
  /// frame that shows the picture; one that then fails reports it through takeTextureFailures.
  virtual bool texture(const std::filesystem::path& file, TextureInfo& out, std::string& error) = 0;
  /// Hands over, each once, the pictures whose decoding failed since the last call.
  virtual std::vector<TextureFailure> takeTextureFailures() { return {}; }
  /// Draws a frame and shows it.
  virtual void present(const DrawList& list) = 0;
  /// True when what the device shows was lost since the last present (a window uncovered, a context given
  /// back), so that the next frame must be presented even when it draws what the last one drew.
  virtual bool needsRedraw() const { return false; }
  /// True when a present returns at the display's next refresh, so that a loop presenting every frame keeps the
  /// display's pace; false when it returns at once (a loop that shows frames on their time waits itself).
  virtual bool presentWaitsForDisplay() const { return false; }
  /// Appends the events that arrived since the last call.
  virtual void pollEvents(std::vector<InputEvent>& out) = 0;
  /// Writes a region of the last presented frame as a PNG file; false with error set on failure.
  virtual bool screenshot(const std::filesystem::path& file, PixelRect region, std::string& error) = 0;
  /// Reads a region of the last presented frame as RGBA8 rows, top to bottom, into rgba; false with error set
  /// when it cannot (a device that keeps no pixels always refuses).
  virtual bool readPixels(PixelRect region, std::vector<uint8_t>& rgba, std::string& error) {
    (void)region;
    rgba.clear();
    error = "this video device cannot read its pixels back";
    return false;
  }
};

}  // namespace rt
