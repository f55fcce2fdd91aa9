#pragma once
// Which quads of a frame's list nothing of is seen: every pixel of them lies
// under later quads that cover it. A cover is an axis-aligned quad on whole
// pixels, at full alpha at its four corners, of a picture whose every pixel
// has full alpha or of a plain colour: what it covers, it hides. A backend may
// leave hidden quads out and draw the same picture; the screen of blocks that
// covers a scene change hides the whole scene below it.
//
// Coverage is kept per output pixel, and a quad counts as hidden only when
// every pixel its bounds touch is covered.
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/draw/DrawList.h"

namespace rt {

/// Finds the hidden quads of frame after frame, keeping its coverage buffer between them.
class Occlusion {
 public:
  /// For each quad of the list (four vertices each, in the list's order), true when later covers hide all of it.
  /// opaque(texture) tells whether every pixel of a texture has full alpha; kNoTexture, a plain colour, always has.
  const std::vector<bool>& hiddenQuads(const DrawList& list, const std::function<bool(uint32_t texture)>& opaque);

 private:
  std::vector<uint8_t> covered_;  // one byte per output pixel, row by row; non-zero: under a cover
  std::vector<bool> hidden_;
  std::vector<uint32_t> textures_;  // by quad
};

}  // namespace rt
