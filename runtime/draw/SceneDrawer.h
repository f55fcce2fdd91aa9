#pragma once
// Turns the loaded scenes into one frame's DrawList and hands it to a video
// device. Drawing order, back to front:
//   1. the main camera's background colour over the whole output (when the
//      output's shape differs the view is letterboxed, and its bars take
//      that colour too);
//   2. sprites and canvases in the app's sorting layers, by layer, then order
//      in the layer, sprites before a canvas of the same layer and order, and
//      sprites of equal rank in creation order; the transition blocks live in
//      the last layer at the top order, so they cover everything here;
//   3. overlay canvases (the ad views) above everything.
// A sprite is one world unit wide (its height follows the image's shape),
// centred on its object, tinted by its colour, scaled and rotated with the
// object, and projected by the main camera, orthographic or perspective. An
// object that is hidden, or a renderer or control that is inactive or
// switched off, draws nothing (a switched-off button's own images still do).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/draw/DrawList.h"
#include "runtime/draw/Letterbox.h"
#include "runtime/base/Math.h"
#include "runtime/draw/Renderer.h"
#include "runtime/draw/VideoDevice.h"

namespace rt {

struct Sprite;

/// The runtime's drawing: builds the frame's list and presents it on a device.
class SceneDrawer : public Renderer {
 public:
  /// A drawer presenting on device (which must outlive it).
  explicit SceneDrawer(VideoDevice& device) : device_(device) {}
  /// Builds the frame's list and presents it.
  void draw(Engine& engine) override;
  /// Builds the frame's list without presenting it.
  void build(Engine& engine);
  /// The list of the latest frame.
  const DrawList& list() const { return list_; }
  /// How the view sat in the output in the latest frame.
  const Letterbox& letterbox() const { return letterbox_; }

 private:
  // One sprite or UI object to draw, with its sort key.
  struct Item {
    bool overlay;
    int layer, order;
    int kind;        // 0 sprite, 1 UI object
    uint64_t rank;   // sprites: creation rank; UI objects: position in the UI's drawing order
    const void* what;  // the SpriteRenderer or the UI object
    Vec3 position, scale;
    Quat rotation;
  };
  struct SortKey {
    uint64_t primary, rank;
    uint32_t index;
  };
  struct Textured {
    std::string file;
    bool ok = false;
    TextureInfo info;
  };
  const Textured& textureOf(const Sprite& sprite);
  void collect(Engine& engine);

  VideoDevice& device_;
  DrawList list_;
  Letterbox letterbox_;
  std::vector<Item> items_;
  std::vector<SortKey> keys_;
  std::unordered_map<const Sprite*, Textured> textures_;  // sprites live as long as the engine's asset cache
  const Sprite* lastSprite_ = nullptr;
  const Textured* lastTexture_ = nullptr;
};

}  // namespace rt
