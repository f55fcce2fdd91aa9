#include "runtime/draw/Letterbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rt {

Letterbox Letterbox::fit(int viewWidth, int viewHeight, int outputWidth, int outputHeight) {
  Letterbox b;
  b.viewWidth = viewWidth;
  b.viewHeight = viewHeight;
  b.outputWidth = outputWidth;
  b.outputHeight = outputHeight;
  if (viewWidth <= 0 || viewHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) {
    b.scale = 0;
    return b;
  }
  b.scale = std::min(static_cast<float>(outputWidth) / static_cast<float>(viewWidth),
                     static_cast<float>(outputHeight) / static_cast<float>(viewHeight));
  // Whole-pixel offsets keep the view's edges crisp; a view that fills a side to within rounding starts at its edge.
  b.offsetX = std::max(0.0f, std::floor((static_cast<float>(outputWidth) - static_cast<float>(viewWidth) * b.scale) * 0.5f));
  b.offsetY = std::max(0.0f, std::floor((static_cast<float>(outputHeight) - static_cast<float>(viewHeight) * b.scale) * 0.5f));
  return b;
}

PixelRect Letterbox::viewRect() const {
  PixelRect r{static_cast<int>(offsetX), static_cast<int>(offsetY),
              static_cast<int>(std::lround(static_cast<float>(viewWidth) * scale)),
              static_cast<int>(std::lround(static_cast<float>(viewHeight) * scale))};
  if (static_cast<float>(outputWidth) - (offsetX + static_cast<float>(viewWidth) * scale) < 1)
    r.width = std::max(r.width, outputWidth - r.x);
  if (static_cast<float>(outputHeight) - (offsetY + static_cast<float>(viewHeight) * scale) < 1)
    r.height = std::max(r.height, outputHeight - r.y);
  return r;
}

bool Letterbox::toView(float outputX, float outputY, float& viewX, float& viewY) const {
  if (!(scale > 0)) return false;
  viewX = (outputX - offsetX) / scale;
  viewY = (outputY - offsetY) / scale;
  return viewX >= 0 && viewY >= 0 && viewX < static_cast<float>(viewWidth) && viewY < static_cast<float>(viewHeight);
}

}  // namespace rt

namespace rt {

namespace {
// An inset as given, made a finite width of at most half the side.
float usableInset(float inset, float side) {
  if (!std::isfinite(inset) || inset < 0) return 0;
  return std::min(inset, side * 0.5f);
}
}  // namespace

ScreenFit ScreenFit::fit(int referenceWidth, int referenceHeight, int outputWidth, int outputHeight,
                         Insets outputInsets) {
  ScreenFit f;
  f.width = referenceWidth;
  f.height = referenceHeight;
  if (referenceWidth <= 0 || referenceHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return f;
  const double refW = referenceWidth, refH = referenceHeight, outW = outputWidth, outH = outputHeight;
  // The range always holds the reference's own shape, so that shape is never letterboxed.
  const double tallest = std::min<double>(kTallest, refW / refH), widest = std::max<double>(kWidest, refW / refH);
  const double shape = std::clamp(outW / outH, tallest, widest);
  const float top = usableInset(outputInsets.top, static_cast<float>(outH));
  const float bottom = usableInset(outputInsets.bottom, static_cast<float>(outH));
  const float left = usableInset(outputInsets.left, static_cast<float>(outW));
  const float right = usableInset(outputInsets.right, static_cast<float>(outW));
  // The view holds the reference inside its safe area: across a side the view spans wholly (no bars there),
  // the covered edges are added to the reference, and the view scales down a little to make room for them.
  const double coveredV = outW / outH >= shape ? std::min(0.5, (top + bottom) / outH) : 0;
  const double coveredH = outW / outH <= shape ? std::min(0.5, (left + right) / outW) : 0;
  const auto wOut = static_cast<int64_t>(outputWidth), hOut = static_cast<int64_t>(outputHeight);
  if (coveredV > 0 || coveredH > 0) {
    const double h = std::max(refH / (1 - coveredV), refW / (1 - coveredH) / shape);
    f.height = static_cast<int>(std::lround(h));
    f.width = static_cast<int>(std::lround(h * shape));
  } else if (wOut * referenceHeight < hOut * referenceWidth) {
    // Compared in whole numbers: an output of the reference's shape keeps the reference exactly.
    f.height = static_cast<int>(std::lround(refW / shape));
  } else if (wOut * referenceHeight > hOut * referenceWidth) {
    f.width = static_cast<int>(std::lround(refH * shape));
  }
  // The insets as edges of the view: the part of each inset that reaches past the bar on its side.
  const Letterbox box = Letterbox::fit(f.width, f.height, outputWidth, outputHeight);
  if (!(box.scale > 0)) return f;
  const float viewRight = box.offsetX + static_cast<float>(f.width) * box.scale;
  const float viewBottom = box.offsetY + static_cast<float>(f.height) * box.scale;
  // A view that overhangs the output by a rounding's width is not covered where no inset is.
  auto edge = [&](float inset, float reach) { return inset > 0 ? std::max(0.0f, reach) / box.scale : 0.0f; };
  f.safe.top = edge(top, top - box.offsetY);
  f.safe.left = edge(left, left - box.offsetX);
  f.safe.bottom = edge(bottom, viewBottom - (static_cast<float>(outH) - bottom));
  f.safe.right = edge(right, viewRight - (static_cast<float>(outW) - right));
  return f;
}

}  // namespace rt
