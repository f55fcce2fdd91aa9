#pragma once
// Which part of a kept picture a new frame's list has to draw again. A
// backend that keeps the last frame's pixels clears that rectangle and draws
// again, in order and uncut, every quad that touches it: every quad it draws
// lies inside it, so each is drawn exactly as in a whole frame (a software
// rasteriser samples a cut quad differently), and every pixel outside it is
// covered by the same quads in both frames, so it already holds what the new
// frame draws there.
//
// The rectangle holds the bounds, old and new, of the quads that differ: with
// as many quads as before, each one that differs; with another count, the run
// between the longest equal start and the longest equal end. It then grows
// until it holds every quad of the new frame that touches it. A quad's bounds
// are the whole pixels it touches and one more on each side, inside the view
// (drawing is clipped to it). The whole output is drawn on the first frame,
// when the output, the view or its background differ, when any texture's
// pixels changed (contentEpoch), or when a corner is not finite.
#include <cstdint>
#include <vector>

#include "runtime/draw/DrawList.h"

namespace rt {

/// Keeps a summary of the last frame drawn and tells what the next one draws again.
class FrameDamage {
 public:
  /// The rectangle of output pixels to draw list in again: empty for none, a part of the view, or the whole
  /// output; and makes list the last frame. contentEpoch is a count the caller bumps whenever a texture's pixels
  /// change.
  PixelRect update(const DrawList& list, uint64_t contentEpoch);
  /// For each quad of the list last given, in its order, true when it touches the rectangle update() returned.
  const std::vector<bool>& touched() const { return touched_; }
  /// Forgets the last frame: the next update draws the whole output (the kept pixels were lost).
  void invalidate() { valid_ = false; }

 private:
  struct Quad {
    uint32_t texture;
    DrawVertex corners[4];
  };
  // The list's quads; false when it holds a batch that is not made of whole quads.
  static bool quadsOf(const DrawList& list, std::vector<Quad>& out);
  PixelRect whole(const DrawList& list);

  bool valid_ = false;
  int outputWidth_ = 0, outputHeight_ = 0;
  PixelRect view_;
  Rgba8 background_;
  uint64_t epoch_ = 0;
  std::vector<Quad> quads_, next_;
  std::vector<PixelRect> bounds_;  // of quads_
  std::vector<bool> touched_;
};

}  // namespace rt
