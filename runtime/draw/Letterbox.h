#pragma once
// The portrait view kept whole inside an output of any shape: scaled as large
// as fits, centred, the rest left as bars. Positions map both ways between
// output pixels and view pixels, so drawing and taps follow the view.
#include "runtime/draw/DrawList.h"

namespace rt {

/// How the view sits in the output.
struct Letterbox {
  float scale = 1;             // output pixels per view pixel
  float offsetX = 0, offsetY = 0;  // the view's top-left corner in output pixels
  int viewWidth = 0, viewHeight = 0;

  /// Fits a view into an output; a degenerate size on either side gives scale 0.
  static Letterbox fit(int viewWidth, int viewHeight, int outputWidth, int outputHeight);
  /// The view's rectangle in whole output pixels.
  PixelRect viewRect() const;
  /// Maps an output position to view pixels; false when it falls outside the view (on a bar).
  bool toView(float outputX, float outputY, float& viewX, float& viewY) const;
  /// Maps a view position to output pixels.
  void toOutput(float viewX, float viewY, float& outputX, float& outputY) const {
    outputX = offsetX + viewX * scale;
    outputY = offsetY + viewY * scale;
  }
};

}  // namespace rt
