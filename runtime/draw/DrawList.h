#pragma once
// One frame's drawing, independent of any backend: textured, coloured
// triangles in output pixels (x right, y down), grouped into batches. A batch
// is a run of consecutive quads with one texture; a new batch starts only when
// the texture changes, so a backend submits each batch with one call. Texture
// ids come from the video device; id 0 means no texture (plain colour).
#include <cstdint>
#include <vector>

#include "runtime/base/Math.h"

namespace rt {

/// A colour as four bytes, the form a backend submits.
struct Rgba8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(Rgba8, Rgba8) = default;
};

/// A colour quantised to bytes (components clamped to [0, 1]; NaN counts as 0).
Rgba8 toRgba8(Color c);

/// One vertex: position in output pixels, colour, texture coordinates.
struct DrawVertex {
  float x = 0, y = 0;
  Rgba8 color;
  float u = 0, v = 0;
};

/// A run of indexed triangles sharing one texture; its indices count from its own first vertex.
struct DrawBatch {
  uint32_t texture = 0;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

/// A rectangle in whole output pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(PixelRect, PixelRect) = default;
};

/// The frame's drawing.
class DrawList {
 public:
  /// The texture id that means a plain colour.
  static constexpr uint32_t kNoTexture = 0;

  /// Starts a new frame: output size, the view's rectangle in it and the view's background colour.
  void reset(int outputWidth, int outputHeight, PixelRect view, Rgba8 background);
  /// Adds a quad; corners go clockwise on screen from the top left, each with its texture coordinates.
  void addQuad(uint32_t texture, const float (&xy)[8], const float (&uv)[8], Rgba8 color);
  /// Adds an axis-aligned rectangle showing the texture region [u0, u1] x [v0, v1].
  void addRect(uint32_t texture, float x, float y, float width, float height, Rgba8 color, float u0 = 0, float v0 = 0,
               float u1 = 1, float v1 = 1);

  /// Output width in pixels.
  int outputWidth() const { return outputWidth_; }
  /// Output height in pixels.
  int outputHeight() const { return outputHeight_; }
  /// Where the view lies in the output; everything outside it is the letterbox's black.
  PixelRect view() const { return view_; }
  /// The view's background colour (the main camera's).
  Rgba8 background() const { return background_; }
  /// The vertices.
  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  /// The indices, six per quad, each relative to its batch's first vertex.
  const std::vector<int>& indices() const { return indices_; }
  /// The batches in drawing order.
  const std::vector<DrawBatch>& batches() const { return batches_; }
  /// Number of quads added this frame.
  size_t quadCount() const { return vertices_.size() / 4; }
  /// True when both lists draw the same picture: the same output, view, background, vertices (bit for bit),
  /// indices and batches.
  friend bool operator==(const DrawList& a, const DrawList& b);

 private:
  int outputWidth_ = 0, outputHeight_ = 0;
  PixelRect view_;
  Rgba8 background_{0, 0, 0, 255};
  std::vector<DrawVertex> vertices_;
  std::vector<int> indices_;
  std::vector<DrawBatch> batches_;
};

}  // namespace rt
