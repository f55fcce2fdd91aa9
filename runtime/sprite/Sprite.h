#pragma once
// A sprite asset: an image file under the assets folder. Sprites measure one
// world unit across at scale 1; the pixels are read by the drawing backend.
#include <string>

namespace rt {

/// A sprite asset.
struct Sprite {
  std::string path;  // relative to the assets folder, as scene files write it
  std::string file;  // the resolved file
};

}  // namespace rt
