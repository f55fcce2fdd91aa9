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
// What a walk of the scenes finds (the sprites with their sort keys, the UI
// objects, the parents, the camera) is kept from frame to frame while the
// world notes no change to it (World::drawChanges): such a frame walks no
// object, sorts nothing, and composes and projects again only the sprites
// whose placement (by its version), whose parents' or whose camera changed.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/GameObject.h"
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
class Component;
class World;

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
  // An object with children, in walk order (a parent before its children), with its world placement as last
  // composed: its descendants compose theirs with it. Node 0 stands for the scenes themselves, the identity.
  struct Node {
    const Transform::Local* local;
    uint32_t parent;
    uint32_t version;  // local->version when world was composed
    Placement world;
    bool changed;  // composed again in this build: its descendants compose theirs again too
  };
  struct Textured {
    const Sprite* sprite = nullptr;
    std::string file;  // the file the entry was resolved for
    bool resolved = false;
    bool ok = false;
    TextureInfo info;
  };
  // A sprite to draw, in walk order, kept from one build to the next while the world notes no change to what it
  // draws (World::drawChanges): what its drawing reads, and its quad as last projected, which stays while neither
  // its placement, its parents' nor the projection changed.
  struct SpriteItem {
    const Transform::Local* local;
    const Color* tint;  // the renderer's stored tint, read at each build
    Textured* texture;
    uint32_t parent;   // its object's parent's node
    uint32_t version;  // local->version when xy was projected
    float xy[8];       // the corners in output pixels, whole
    bool current;      // xy was projected for this placement and projection
    bool onView;       // the quad lies (partly) on the view: the projection did not cull it
  };
  struct SortKey {
    uint64_t primary, rank;
  };
  // What a component type is to the walk and the drawing, as bits.
  static constexpr uint16_t kSprite = 1, kControl = 2, kCanvas = 4, kCamera = 8, kImage = 16, kText = 32,
                            kSelector = 64, kRect = 128;
  static constexpr uint32_t kUiItem = 1u << 31;  // a drawing order entry that indexes ui_, not sprites_
  // The world placement of t under parent, with its flags.
  static void compose(const Placement& parent, const Transform::Local& t, Placement& p);
  uint16_t kindOf(const Component& c);
  int layerOf(const Stage& stage, const std::string& name);
  void visit(Stage& stage, GameObject& g, uint32_t parent, const Canvas* canvas);
  void addKey(bool overlay, int layer, int order, int kind, uint64_t rank);
  Textured& entryOf(const Sprite& sprite);
  const Textured& resolve(Textured& t);
  const Textured& textureOf(const Sprite& sprite) { return resolve(entryOf(sprite)); }
  bool walkNeeded(Stage& stage);
  void collect(Stage& stage);
  void build(Stage& stage, DrawList& list);

  VideoDevice& device_;
  DrawList list_;
  DrawList next_;  // draw() builds here, then swaps it with list_
  bool presented_ = false;
  bool shown_ = false;  // something has been presented
  Letterbox letterbox_;
  // What the last walk found, kept while the world notes no change (and the sorting layers stay).
  const World* world_ = nullptr;  // the world walked, and its count of changes then
  uint32_t worldIndex_ = 0;
  uint64_t worldChanges_ = 0;
  std::vector<std::string> layers_;  // the sorting layers then
  bool walked_ = false;              // the records are of a walk (none before the first)
  std::vector<Node> nodes_;
  std::vector<SpriteItem> sprites_;
  std::vector<const GameObject*> ui_;  // the UI objects to draw, in walk order
  std::vector<uint32_t> drawOrder_;    // sprites_ indices, and ui_ indices with kUiItem, in drawing order
  float projected_[20] = {};           // what the sprites' quads were projected through (see build)
  std::vector<SortKey> keys_;        // this walk's keys in walk order, written only once they differ from the last
  std::vector<SortKey> sortedKeys_;  // the keys drawOrder_ was sorted for, in walk order: after collect, this walk's
  size_t keyCount_ = 0;              // keys this walk so far
  bool keysChanged_ = false;         // this walk's keys so far differ from sortedKeys_
  uint64_t uiCount_ = 0;
  std::vector<std::pair<const TypeInfo*, uint16_t>> kinds_;  // every component type met so far
  const TypeInfo* lastType_[2] = {nullptr, nullptr};
  uint16_t lastKind_[2] = {0, 0};
  Camera* camera_ = nullptr;  // the main camera, as the walk met it: the first active tagged object's enabled camera
  std::string lastLayerName_;
  int lastLayer_ = -1;
  std::unordered_map<const Sprite*, Textured> textures_;  // sprites live as long as the engine's asset cache
  const Sprite* lastSprite_ = nullptr;  // the sprite last looked up in this build, and its entry
  Textured* lastTexture_ = nullptr;
};

}  // namespace rt
