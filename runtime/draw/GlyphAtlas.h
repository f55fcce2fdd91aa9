#pragma once
// The glyph cache every video backend shares: a glyph is rasterised once per
// pixel size and code point, packed onto shared atlas pages (GlyphPacker) and
// drawn from there, so a run of text of one size comes from one texture and
// nothing is re-rendered per frame. A backend gives the font (measures and
// bitmaps) and the pages' textures; what is cached, where it is placed and
// what a glyph describes is decided here alone.
//
// A backend that can measure a glyph's bitmap without rasterising it has a
// glyph placed when text is laid out and rasterised only when its device
// shows a quad of it (realise): text under the screen of blocks of an opening
// transition, or never shown, costs no rasterising.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "runtime/draw/GlyphPacker.h"
#include "runtime/draw/VideoDevice.h"

namespace rt {

/// The glyph cache of one device, over the font its backend rasterises.
class GlyphAtlas {
 public:
  /// The largest pixel size a font is asked for; a larger one is drawn at this size.
  static constexpr int kMaxPixelSize = 1024;

  GlyphAtlas() = default;
  virtual ~GlyphAtlas() = default;
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  /// The font's measures at a pixel size (zeros when the font cannot be read).
  FontMetrics metrics(int pixelSize);
  /// The cached glyph of a code point, placed on first use (and rasterised then, unless the backend measures); false when the font cannot give one.
  bool glyph(int pixelSize, char32_t codePoint, GlyphInfo& out);
  /// True while glyphs placed on the page of this texture wait for their pixels.
  bool waiting(uint32_t texture) const { return waiting_.count(texture) != 0; }
  /// Rasterises and uploads the waiting glyph that a quad (its four corners, as a draw list holds them) of the page of this texture shows, if any.
  void realise(uint32_t texture, const DrawVertex* quad);

 protected:
  /// One rasterised glyph. The bitmap (pitch bytes a row, in the backend's own pixel format) stays valid until
  /// the next rasterise call; a glyph without pixels (a space) has a zero width or height.
  struct Bitmap {
    int advance = 0;  // pen movement in pixels
    int width = 0, height = 0;
    const void* pixels = nullptr;
    int pitch = 0;
  };

  /// The font's measures at a pixel size in 1..kMaxPixelSize.
  virtual FontMetrics fontMetrics(int pixelSize) = 0;
  /// Rasterises a code point (or the font's replacement for it) at a pixel size in 1..kMaxPixelSize; false when
  /// the font cannot be had at all, which is not cached, so a later call asks again.
  virtual bool rasterise(int pixelSize, char32_t codePoint, Bitmap& out) = 0;
  /// True for a backend whose measure() gives what rasterise() would, without pixels: its glyphs wait for realise().
  virtual bool measures() const { return false; }
  /// The advance and bitmap size rasterise() gives for a code point, pixels left null; false as for rasterise().
  virtual bool measure(int, char32_t, Bitmap&) { return false; }
  /// Makes the clear texture of a new page of width x height pixels; none when it cannot.
  virtual std::optional<uint32_t> openPage(int width, int height) = 0;
  /// Copies a bitmap into a page's texture with its top-left pixel at (x, y).
  virtual void upload(uint32_t texture, int pageWidth, int pageHeight, int x, int y, const Bitmap& bitmap) = 0;

 private:
  struct Page {
    uint32_t texture = 0;
    int width = 0, height = 0;
  };
  // A glyph placed on a page whose pixels are not there yet.
  struct Waiting {
    int x, y, width, height;
    int pixelSize;  // as the backend is asked
    char32_t codePoint;
  };
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;  // by pixel size (as asked) and code point
  GlyphPacker packer_;
  std::vector<Page> pages_;  // by the packer's page number
  std::unordered_map<uint32_t, std::vector<Waiting>> waiting_;  // by page texture; no entry once none waits
};

}  // namespace rt
