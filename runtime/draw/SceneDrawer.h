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
// A picture whose header refuses it is left out of the list; one that fails
// to decode at the first frame that shows it (the device decodes it then) is
// reported once per sprite, naming it, and left out from the next frame on.
// A frame whose list equals the last presented one (and whose device lost
// nothing meanwhile) is not presented: an app left alone draws nothing.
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
struct TypeInfo;
class Camera;
class Canvas;
class GameObject;
class Component;

/// The runtime's drawing: builds the frame's list and presents it on a device.
class SceneDrawer : public Renderer {
 public:
  /// A drawer presenting on device (which must outlive it).
  explicit SceneDrawer(VideoDevice& device) : device_(device) {}
  /// Builds the frame's list and presents it, unless it draws what the last presented list drew.
  void draw(Stage& stage) override;
  /// Builds the frame's list without presenting it.
  void build(Stage& stage) { build(stage, list_); }
  /// The list of the latest frame (while the device shows it: the list it was given, whose address stays).
  const DrawList& list() const { return list_; }
  /// True when the latest draw() presented its frame; false when the frame was the same as the one shown.
  bool presented() const { return presented_; }
  /// How the view sat in the output in the latest frame.
  const Letterbox& letterbox() const { return letterbox_; }

 private:
  // World placement, derived through the parents; plain when it is the identity (nothing to compose with),
  // unturned when its rotation is (only scaling and shifting to compose with).
  struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    bool plain = false;
    bool unturned = false;
  };
  // One sprite or UI object to draw, in walk order; its sort key sits apart in sortedKeys_.
  // A sprite's item carries what its drawing reads, so the drawing touches no renderer again.
  // It is written for every object each frame: only the placement's parts that the drawing reads are kept.
  struct Item {
    const void* what;   // the sprite (a Sprite), or the UI object (a GameObject)
    const Color* tint;  // sprites only: the renderer's stored tint
    Vec3 position;      // sprites only: the world placement's position, rotation, and scale across and up
    Quat rotation;
    float scaleX, scaleY;
  };
  struct SortKey {
    uint64_t primary, rank;
  };
  struct Textured {
    std::string file;
    bool ok = false;
    TextureInfo info;
  };
  // What a component type is to the walk and the drawing, as bits.
  static constexpr uint16_t kSprite = 1, kControl = 2, kCanvas = 4, kCamera = 8, kImage = 16, kText = 32,
                            kSelector = 64, kRect = 128;
  uint16_t kindOf(const Component& c);
  int layerOf(const Stage& stage, const std::string& name);
  void visit(Stage& stage, GameObject& g, const Placement& parent, const Canvas* canvas);
  void addItem(bool overlay, int layer, int order, int kind, uint64_t rank, const void* what, const Color* tint,
               const Placement& p);
  const Textured& textureOf(const Sprite& sprite);
  void collect(Stage& stage);
  void build(Stage& stage, DrawList& list);

  VideoDevice& device_;
  DrawList list_;
  DrawList next_;  // draw() builds here, then swaps it with list_
  bool presented_ = false;
  bool shown_ = false;  // something has been presented
  Letterbox letterbox_;
  std::vector<Item> items_;
  std::vector<SortKey> keys_;        // this frame's keys in walk order, written only once they differ from the last
  std::vector<SortKey> sortedKeys_;  // the keys order_ was sorted for, in walk order: after collect, this frame's
  size_t keyCount_ = 0;              // keys this frame so far
  bool keysChanged_ = false;         // this frame's keys so far differ from sortedKeys_
  std::vector<uint32_t> order_;      // item indices in drawing order
  uint64_t uiCount_ = 0;
  std::vector<std::pair<const TypeInfo*, uint16_t>> kinds_;  // every component type met so far
  const TypeInfo* lastType_[2] = {nullptr, nullptr};
  uint16_t lastKind_[2] = {0, 0};
  Camera* camera_ = nullptr;  // the main camera, as the walk met it: the first active tagged object's enabled camera
  std::string lastLayerName_;
  int lastLayer_ = -1;
  std::unordered_map<const Sprite*, Textured> textures_;  // sprites live as long as the engine's asset cache
  const Sprite* lastSprite_ = nullptr;  // the sprite last looked up in this build, and its texture
  const Textured* lastTexture_ = nullptr;
};

}  // namespace rt
