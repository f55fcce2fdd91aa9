#include "runtime/draw/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace rt {

Letterbox Letterbox::fit(int viewWidth, int viewHeight, int outputWidth, int outputHeight) {
  Letterbox b;
  b.viewWidth = viewWidth;
  b.viewHeight = viewHeight;
  if (viewWidth <= 0 || viewHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) {
    b.scale = 0;
    return b;
  }
  b.scale = std::min(static_cast<float>(outputWidth) / static_cast<float>(viewWidth),
                     static_cast<float>(outputHeight) / static_cast<float>(viewHeight));
  // Whole-pixel offsets keep the view's edges crisp.
  b.offsetX = std::floor((static_cast<float>(outputWidth) - static_cast<float>(viewWidth) * b.scale) * 0.5f);
  b.offsetY = std::floor((static_cast<float>(outputHeight) - static_cast<float>(viewHeight) * b.scale) * 0.5f);
  return b;
}

PixelRect Letterbox::viewRect() const {
  return {static_cast<int>(offsetX), static_cast<int>(offsetY),
          static_cast<int>(std::lround(static_cast<float>(viewWidth) * scale)),
          static_cast<int>(std::lround(static_cast<float>(viewHeight) * scale))};
}

bool Letterbox::toView(float outputX, float outputY, float& viewX, float& viewY) const {
  if (!(scale > 0)) return false;
  viewX = (outputX - offsetX) / scale;
  viewY = (outputY - offsetY) / scale;
  return viewX >= 0 && viewY >= 0 && viewX < static_cast<float>(viewWidth) && viewY < static_cast<float>(viewHeight);
}

}  // namespace rt
