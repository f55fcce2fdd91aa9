#pragma once
// The portrait view kept whole inside an output of any shape: scaled as large
// as fits, centred, the rest left as bars. Positions map both ways between
// output pixels and view pixels, so drawing and taps follow the view.
//
// The view itself follows the output's shape (ScreenFit): the scenes' reference
// size keeps its width on a taller output, its height growing, and its height
// on a wider one, for every shape from ScreenFit::kTallest to kWidest (portrait
// phones from 9:16 to beyond 9:21, tablets at 3:4). So one view pixel is the
// same part of the output's width or height, and only a shape beyond that range
// (a landscape window) leaves bars. At the reference's own shape the view is the
// reference exactly.
#include "runtime/base/Math.h"
#include "runtime/draw/DrawList.h"

namespace rt {

/// How the view sits in the output.
struct Letterbox {
  float scale = 1;             // output pixels per view pixel
  float offsetX = 0, offsetY = 0;  // the view's top-left corner in output pixels
  int viewWidth = 0, viewHeight = 0;
  int outputWidth = 0, outputHeight = 0;

  /// Fits a view into an output; a degenerate size on either side gives scale 0.
  static Letterbox fit(int viewWidth, int viewHeight, int outputWidth, int outputHeight);
  /// The view's rectangle in whole output pixels; an edge that falls within a pixel of the output's edge
  /// reaches it (the view's whole-pixel size cannot always have the output's shape to the pixel).
  PixelRect viewRect() const;
  /// Maps an output position to view pixels; false when it falls outside the view (on a bar).
  bool toView(float outputX, float outputY, float& viewX, float& viewY) const;
  /// Maps a view position to output pixels.
  void toOutput(float viewX, float viewY, float& outputX, float& outputY) const {
    outputX = offsetX + viewX * scale;
    outputY = offsetY + viewY * scale;
  }
};

/// The view's size for an output, and the part of it clear of the output's insets.
struct ScreenFit {
  /// The tallest shape the view takes (width over height): a taller output gets bars above and below.
  static constexpr float kTallest = 0.4f;
  /// The widest shape the view takes: a wider output (landscape) gets bars at the sides.
  static constexpr float kWidest = 0.75f;

  int width = 0, height = 0;  // the view in view pixels
  Insets safe;                // the view's edges that lie under the output's insets, in view pixels

  /// The view for a reference size (the scenes' layout) and an output in pixels whose edges
  /// outputInsets (output pixels) keep clear: the view's safe area is never smaller than the reference, the
  /// view growing by the covered edges where it spans the output. A degenerate output gives the reference
  /// and no insets.
  static ScreenFit fit(int referenceWidth, int referenceHeight, int outputWidth, int outputHeight,
                       Insets outputInsets = {});
};

}  // namespace rt
