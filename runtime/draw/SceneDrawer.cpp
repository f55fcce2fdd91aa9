#include "runtime/draw/SceneDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/draw/Camera.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/Scene.h"
#include "runtime/core/Stage.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/draw/TextLayout.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIControl.h"
#include "runtime/ui/UIRect.h"

namespace rt {

namespace {
constexpr float kDegToRad = 0.017453292f;

int layerIndex(const Stage& stage, const std::string& name) {
  const auto& layers = stage.sortingLayers();
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return static_cast<int>(i);
  return 0;
}

// A rotation as a 3 x 3 matrix: cheaper than a quaternion for the many points a frame maps.
struct Mat3 {
  float m[9];
  explicit Mat3(Quat q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    float r[9] = {1 - 2 * (yy + zz), 2 * (xy - wz),     2 * (xz + wy),
                  2 * (xy + wz),     1 - 2 * (xx + zz), 2 * (yz - wx),
                  2 * (xz - wy),     2 * (yz + wx),     1 - 2 * (xx + yy)};
    for (int i = 0; i < 9; ++i) m[i] = r[i];
  }
  Vec3 operator*(Vec3 v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z, m[6] * v.x + m[7] * v.y + m[8] * v.z};
  }
  Vec3 column(int i) const { return {m[i], m[3 + i], m[6 + i]}; }
};

// The main camera's projection from world space to view pixels.
struct Projection {
  Vec3 position;
  Mat3 toView{Quat{}};  // inverse of the camera's world rotation
  bool orthographic = true;
  float halfHeight = 5, aspect = 1, tanHalfFov = 0.577f, nearClip = 0.3f, farClip = 1000;
  float viewWidth = 0, viewHeight = 0;

  // Maps a point in view space; false when it lies behind the near plane of a perspective camera.
  bool project(Vec3 v, float& x, float& y) const {
    float nx, ny;
    if (orthographic) {
      nx = v.x / (halfHeight * aspect);
      ny = v.y / halfHeight;
    } else {
      if (!(v.z >= nearClip * 0.999f)) return false;
      nx = v.x / (v.z * tanHalfFov * aspect);
      ny = v.y / (v.z * tanHalfFov);
    }
    x = (nx * 0.5f + 0.5f) * viewWidth;
    y = (0.5f - ny * 0.5f) * viewHeight;
    return true;
  }
};

// Rounds half away from zero to a whole pixel; |v| is bounded by the culling before this is called.
float wholePixel(float v) { return static_cast<float>(static_cast<long long>(v + (v >= 0 ? 0.5f : -0.5f))); }
}  // namespace

SceneDrawer::Textured& SceneDrawer::entryOf(const Sprite& sprite) {
  // Within one build nothing changes a sprite, so the last one's entry needs no second look.
  if (&sprite == lastSprite_) return *lastTexture_;
  Textured& t = textures_[&sprite];
  t.sprite = &sprite;
  if (t.file != sprite.file) t.resolved = false;
  lastSprite_ = &sprite;
  lastTexture_ = &t;
  return t;
}

const SceneDrawer::Textured& SceneDrawer::resolve(Textured& t) {
  // The device is asked when a sprite is first drawn, not when it is first met: a transparent one asks nothing.
  if (t.resolved) return t;
  t.resolved = true;
  t.file = t.sprite->file;
  std::string error;
  t.ok = device_.texture(t.file, t.info, error) && t.info.width > 0 && t.info.height > 0;
  if (!t.ok) Log::error("sprite '" + t.sprite->path + "' cannot be drawn: " + error);  // once per sprite
  return t;
}

uint16_t SceneDrawer::kindOf(const Component& c) {
  const TypeInfo* type = &c.type();
  if (type == lastType_[0]) return lastKind_[0];
  if (type == lastType_[1]) return lastKind_[1];
  uint16_t kind = 0;
  bool known = false;
  for (const auto& [t, k] : kinds_)
    if (t == type) kind = k, known = true;
  if (!known) {
    // Worked out once per type, from the first component of it met, so neither the walk nor the drawing casts
    // anything per component.
    if (type == &typeOf<SpriteRenderer>()) kind |= kSprite;  // the exact type, as a renderer's draw is its own
    if (dynamic_cast<const UIControl*>(&c)) kind |= kControl;
    if (dynamic_cast<const Canvas*>(&c)) kind |= kCanvas;
    if (dynamic_cast<const Camera*>(&c)) kind |= kCamera;
    if (dynamic_cast<const Image*>(&c)) kind |= kImage;
    if (dynamic_cast<const Text*>(&c)) kind |= kText;
    if (dynamic_cast<const Selector*>(&c)) kind |= kSelector;
    if (dynamic_cast<const UIRect*>(&c)) kind |= kRect;
    kinds_.emplace_back(type, kind);
  }
  lastType_[1] = lastType_[0], lastKind_[1] = lastKind_[0];
  lastType_[0] = type, lastKind_[0] = kind;
  return kind;
}

int SceneDrawer::layerOf(const Stage& stage, const std::string& name) {
  // Neighbouring renderers mostly share their layer: one compare instead of a search.
  if (lastLayer_ >= 0 && name == lastLayerName_) return lastLayer_;
  lastLayerName_ = name;
  lastLayer_ = layerIndex(stage, name);
  return lastLayer_;
}

void SceneDrawer::addKey(bool overlay, int layer, int order, int kind, uint64_t rank) {
  // Sort key: overlay, layer, order and kind packed into one word, then the rank. Ranks are unique within a kind,
  // so no two keys tie.
  const uint64_t primary = (static_cast<uint64_t>(overlay) << 50) | (static_cast<uint64_t>(layer & 0xFFFF) << 33) |
                           (static_cast<uint64_t>(static_cast<uint32_t>(order) ^ 0x80000000u) << 1) |
                           static_cast<uint64_t>(kind);
  // Compared as they come with the last sorted walk's: while they are the same nothing is written, and from the
  // first that differs this walk's keys are kept apart to be sorted.
  const size_t at = keyCount_++;
  if (!keysChanged_) {
    const bool same = at < sortedKeys_.size() && sortedKeys_[at].primary == primary && sortedKeys_[at].rank == rank;
    if (!same) {
      keysChanged_ = true;
      keys_.assign(sortedKeys_.begin(), sortedKeys_.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  if (keysChanged_) keys_.push_back({primary, rank});
}

void SceneDrawer::visit(Stage& stage, GameObject& g, uint32_t parent, const Canvas* canvas) {
  if (g.isDestroying() || !g.activeSelf()) return;
  const Transform::Local* local = &g.transform().localStorage();
  bool control = false;
  const Canvas* own = nullptr;
  const Camera* firstCamera = nullptr;
  bool cameraSeen = false;
  for (const auto& c : g.components()) {
    const uint16_t kind = kindOf(*c);
    if (kind == 0) continue;
    if (kind & kSprite) {
      auto* r = static_cast<SpriteRenderer*>(c.get());
      // A transparent renderer stays in the list (its alpha is read as it is drawn), so the order stays sorted
      // while tints fade in and out.
      if (r->isActiveAndEnabled() && r->sprite()) {
        addKey(false, layerOf(stage, r->sortingLayerName()), r->sortingOrder(), 0, r->creationRank());
        sprites_.push_back({local, &r->colorStorage(), &entryOf(*r->sprite()), parent, 0, {}, false, false});
      }
    }
    if ((kind & kCanvas) && !own && !c->isDestroying()) own = static_cast<const Canvas*>(c.get());
    if ((kind & kControl) && c->isActiveAndEnabled()) control = true;
    if ((kind & kCamera) && !cameraSeen && !c->isDestroying()) {
      cameraSeen = true;
      firstCamera = static_cast<const Camera*>(c.get());
    }
  }
  // The main camera: the first object in hierarchy order tagged MainCamera whose first camera is enabled.
  if (firstCamera && !camera_ && firstCamera->isActiveAndEnabled() && g.tag() == "MainCamera")
    camera_ = const_cast<Camera*>(firstCamera);
  if (own) canvas = own;
  // A UI object sorts by its nearest canvas (none: the first layer, order 0); a switched-off canvas hides it.
  if (control && (!canvas || canvas->enabled())) {
    addKey(canvas && canvas->overlay(), canvas ? layerOf(stage, canvas->sortingLayerName()) : 0,
           canvas ? canvas->sortingOrder() : 0, 1, uiCount_++);
    ui_.push_back(&g);
  }
  const std::vector<Transform*>& children = g.transform().children();
  if (children.empty()) return;
  const uint32_t node = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back({local, parent, 0, {}, true});
  for (Transform* child : children) visit(stage, child->gameObject(), node, canvas);
}

bool SceneDrawer::walkNeeded(Stage& stage) {
  const World& world = stage.scenes().world();
  // A later world may take an earlier one's address, never its index and count together (World::drawChanges).
  return !walked_ || &world != world_ || world.index() != worldIndex_ || world.drawChanges() != worldChanges_ ||
         stage.sortingLayers() != layers_;
}

void SceneDrawer::collect(Stage& stage) {
  nodes_.clear();
  sprites_.clear();
  ui_.clear();
  keys_.clear();
  keyCount_ = 0;
  uiCount_ = 0;
  keysChanged_ = false;
  lastLayer_ = -1;
  camera_ = nullptr;
  // One walk in hierarchy order (the loaded scenes in load order, then the objects that survive loads); the UI
  // objects come in the UI's drawing order. Node 0 is the identity the roots compose with.
  nodes_.push_back({nullptr, 0, 0, {{}, {}, {1, 1, 1}, true, true}, false});
  for (const auto& scene : stage.scenes().loaded())
    for (GameObject* r : scene->roots) visit(stage, *r, 0, nullptr);
  for (GameObject* r : stage.scenes().survivors().roots) visit(stage, *r, 0, nullptr);
  const World& world = stage.scenes().world();
  world_ = &world;
  worldIndex_ = world.index();
  worldChanges_ = world.drawChanges();
  layers_ = stage.sortingLayers();
  walked_ = true;

  // The order is sorted again only when the keys changed since the last walk.
  if (!keysChanged_) {
    if (keyCount_ == sortedKeys_.size()) return;
    keys_.assign(sortedKeys_.begin(), sortedKeys_.begin() + static_cast<std::ptrdiff_t>(keyCount_));  // fewer, alike
  }
  std::swap(sortedKeys_, keys_);
  keys_ = {};  // held only while a walk's keys differ: no memory between walks
  std::vector<uint32_t> order(sortedKeys_.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
    const SortKey &ka = sortedKeys_[a], &kb = sortedKeys_[b];
    return ka.primary != kb.primary ? ka.primary < kb.primary : ka.rank < kb.rank;
  });
  // Each key's item by its kind: the walk made the sprites and the UI objects in key order, each in its own list.
  std::vector<uint32_t> item(sortedKeys_.size());
  uint32_t spritesSeen = 0, uiSeen = 0;
  for (size_t i = 0; i < item.size(); ++i)
    item[i] = (sortedKeys_[i].primary & 1) == 0 ? spritesSeen++ : (uiSeen++ | kUiItem);
  drawOrder_.resize(order.size());
  for (size_t k = 0; k < order.size(); ++k) drawOrder_[k] = item[order[k]];
}

void SceneDrawer::compose(const Placement& parent, const Transform::Local& t, Placement& p) {
  if (parent.plain) {
    // Composing with the identity changes no value (at most the sign of a zero), so it is skipped.
    p.position = t.position;
    p.rotation = t.rotation;
    p.scale = t.scale;
  } else if (parent.unturned && std::isfinite(t.position.x + t.position.y + t.position.z + t.rotation.x + t.rotation.y +
                                               t.rotation.z + t.rotation.w)) {
    // Turning by the identity changes no finite value (at most the sign of a zero), so only scale and shift remain.
    p.position = Vec3::scale(parent.scale, t.position) + parent.position;
    p.rotation = t.rotation;
    p.scale = Vec3::scale(parent.scale, t.scale);
  } else {
    p.position = parent.rotation * Vec3::scale(parent.scale, t.position) + parent.position;
    p.rotation = parent.rotation * t.rotation;
    p.scale = Vec3::scale(parent.scale, t.scale);
  }
  p.unturned = p.rotation.x == 0 && p.rotation.y == 0 && p.rotation.z == 0 && p.rotation.w == 1;
  p.plain = p.unturned && p.position.x == 0 && p.position.y == 0 && p.position.z == 0 && p.scale.x == 1 &&
            p.scale.y == 1 && p.scale.z == 1;
}

void SceneDrawer::build(Stage& stage, DrawList& out) {
  int outW = 0, outH = 0;
  device_.outputSize(outW, outH);
  lastSprite_ = nullptr;  // a sprite may have changed, or been freed and its address reused, since the last build
  letterbox_ = Letterbox::fit(stage.screenWidth(), stage.screenHeight(), outW, outH);
  // The walk finds the main camera too, so the list is collected first; a view of no size draws nothing more.
  // The walk's records stay while the world notes no change to what it draws.
  const bool drawn = letterbox_.scale > 0;
  const bool walk = drawn && walkNeeded(stage);
  if (walk) collect(stage);
  else if (!drawn) camera_ = Camera::main(stage);
  Camera* camera = camera_;
  out.reset(outW, outH, letterbox_.viewRect(), camera ? toRgba8(camera->backgroundColor()) : Rgba8{0, 0, 0, 255});
  if (!drawn) return;

  Projection proj;
  proj.viewWidth = static_cast<float>(stage.screenWidth());
  proj.viewHeight = static_cast<float>(stage.screenHeight());
  bool turned = false;  // the camera is turned: view space is not world space shifted
  Quat cameraRotation;
  if (camera) {
    proj.position = camera->transform().position();
    cameraRotation = camera->transform().rotation();
    const Quat q = cameraRotation;
    turned = !(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1);
    proj.toView = Mat3(q.inverse());
    proj.orthographic = camera->orthographic();
    proj.halfHeight = camera->orthographicSize();
    proj.aspect = camera->aspect();
    proj.tanHalfFov = std::tan(camera->fieldOfView() * 0.5f * kDegToRad);
    proj.nearClip = camera->nearClipPlane();
    proj.farClip = camera->farClipPlane();
  }
  const float s = letterbox_.scale, ox = letterbox_.offsetX, oy = letterbox_.offsetY;
  const bool projectable = camera && std::isfinite(proj.halfHeight) && proj.halfHeight > 0 && std::isfinite(proj.aspect) &&
                           proj.aspect > 0 && proj.tanHalfFov > 0 && std::isfinite(proj.tanHalfFov);
  const float orthoX = proj.halfHeight * proj.aspect;  // the half width an orthographic camera sees
  auto toOutput = [&](ScreenRect r) { return ScreenRect{ox + r.x * s, oy + r.y * s, r.width * s, r.height * s}; };

  // Every input of a quad's projection besides the sprite's own placement and picture: while they stay (bit for
  // bit), a sprite whose placement stayed keeps its quad.
  const float projected[20] = {proj.position.x, proj.position.y, proj.position.z, cameraRotation.x, cameraRotation.y,
                               cameraRotation.z, cameraRotation.w, proj.orthographic ? 1.0f : 0.0f, proj.halfHeight,
                               proj.aspect, proj.tanHalfFov, proj.nearClip, proj.farClip, proj.viewWidth,
                               proj.viewHeight, s, ox, oy, projectable ? 1.0f : 0.0f, camera ? 1.0f : 0.0f};
  const bool all = walk || std::memcmp(projected, projected_, sizeof projected) != 0;
  std::memcpy(projected_, projected, sizeof projected);

  // World placements top-down: a node is composed again when its placement or a parent's changed.
  for (size_t i = 1; i < nodes_.size(); ++i) {
    Node& n = nodes_[i];
    const Node& parent = nodes_[n.parent];
    n.changed = all || parent.changed || n.local->version != n.version;
    if (!n.changed) continue;
    compose(parent.world, *n.local, n.world);
    n.version = n.local->version;
  }

  // An orthographic camera's mapping is affine: view space to output pixels is one scale and one shift per axis.
  const float kx = s * proj.viewWidth * 0.5f / orthoX, bx = ox + s * proj.viewWidth * 0.5f;
  const float ky = -s * proj.viewHeight * 0.5f / proj.halfHeight, by = oy + s * proj.viewHeight * 0.5f;
  const float viewLeft = ox, viewRight = ox + s * proj.viewWidth, viewTop = oy, viewBottom = oy + s * proj.viewHeight;
  const float widest = 1e7f * s;  // a quad wider or taller than this many view pixels is nonsense: left out

  // Projects a sprite's quad at its world placement into its item, or marks it culled.
  auto project = [&](SpriteItem& item, Vec3 position, Quat q, Vec3 scale, const Textured& tex) {
    float halfW = 0.5f, halfH = 0.5f * static_cast<float>(tex.info.height) / static_cast<float>(tex.info.width);
    // The quad's centre and half axes in view space; its corners follow by adding them.
    const float axLength = scale.x * halfW, ayLength = scale.y * halfH;
    Vec3 centre = position - proj.position;
    Vec3 ax, ay;
    if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1 && std::isfinite(axLength + ayLength)) {
      // The identity's axes scaled: the same finite values as through the matrix (at most a zero's sign differs).
      ax = {axLength, 0, 0}, ay = {0, ayLength, 0};
    } else {
      Mat3 rot(q);
      ax = rot.column(0) * axLength, ay = rot.column(1) * ayLength;
    }
    if (turned) centre = proj.toView * centre, ax = proj.toView * ax, ay = proj.toView * ay;
    float xy[8];
    bool visible = true, allFar = true;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    if (proj.orthographic) {
      // Every corner is in front: the centre and the half axes are mapped once, the corners added in pixels.
      const float cx = bx + kx * centre.x, cy = by + ky * centre.y;
      const float axX = kx * ax.x, axY = ky * ax.y, ayX = kx * ay.x, ayY = ky * ay.y;
      xy[0] = cx - axX + ayX, xy[1] = cy - axY + ayY;
      xy[2] = cx + axX + ayX, xy[3] = cy + axY + ayY;
      xy[4] = cx + axX - ayX, xy[5] = cy + axY - ayY;
      xy[6] = cx - axX - ayX, xy[7] = cy - axY - ayY;
      for (int k = 0; k < 4; ++k)
        minX = std::min(minX, xy[2 * k]), maxX = std::max(maxX, xy[2 * k]), minY = std::min(minY, xy[2 * k + 1]),
        maxY = std::max(maxY, xy[2 * k + 1]);
    } else {
      const Vec3 corners[4] = {centre - ax + ay, centre + ax + ay, centre + ax - ay, centre - ax - ay};
      for (int k = 0; k < 4 && visible; ++k) {
        float x = 0, y = 0;
        visible = proj.project(corners[k], x, y);
        if (corners[k].z <= proj.farClip) allFar = false;
        xy[2 * k] = ox + x * s;
        xy[2 * k + 1] = oy + y * s;
        minX = std::min(minX, xy[2 * k]), maxX = std::max(maxX, xy[2 * k]), minY = std::min(minY, xy[2 * k + 1]),
        maxY = std::max(maxY, xy[2 * k + 1]);
      }
    }
    // Behind the camera, past the far plane or wholly off the view: nothing to draw.
    item.onView = visible && !(allFar && !proj.orthographic) && maxX >= viewLeft && maxY >= viewTop &&
                  minX <= viewRight && minY <= viewBottom && std::isfinite(minX + maxX + minY + maxY) &&
                  maxX - minX <= widest && maxY - minY <= widest;
    // Whole pixels: neighbouring quads then share their edges exactly and leave no seam.
    if (item.onView)
      for (int k = 0; k < 8; ++k) item.xy[k] = wholePixel(xy[k]);
  };

  Color lastTint{0, 0, 0, 0};
  Rgba8 lastColor = toRgba8(lastTint);
  for (const uint32_t entry : drawOrder_) {
    if ((entry & kUiItem) == 0) {
      if (!projectable) continue;
      SpriteItem& item = sprites_[entry];
      const Color tint = *item.tint;
      const Textured& tex = tint.a > 0 ? resolve(*item.texture) : *item.texture;
      if (!(tint.a > 0) || !tex.ok) {
        item.current = false;  // its parents may change while it is not drawn, so it is projected afresh when it is
        continue;
      }
      const Node& parent = nodes_[item.parent];
      if (all || !item.current || parent.changed || item.local->version != item.version) {
        const Transform::Local& t = *item.local;
        if (parent.world.plain) {
          project(item, t.position, t.rotation, t.scale, tex);
        } else {
          Placement w;
          compose(parent.world, t, w);
          project(item, w.position, w.rotation, w.scale, tex);
        }
        item.version = item.local->version;
        item.current = true;
      }
      if (!item.onView) continue;
      static constexpr float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      // Neighbouring quads mostly share their tint: quantised once for each run of it.
      if (std::memcmp(&tint, &lastTint, sizeof tint) != 0) lastTint = tint, lastColor = toRgba8(tint);
      out.addQuad(tex.info.id, item.xy, uv, lastColor);
      continue;
    }
    const GameObject* g = ui_[entry & ~kUiItem];
    const UIRect* area = nullptr;
    for (const auto& c : g->components())
      if ((kindOf(*c) & kRect) && !c->isDestroying()) {
        area = static_cast<const UIRect*>(c.get());
        break;
      }
    ScreenRect rect = toOutput(area ? area->screenRect() : ScreenRect{});
    for (const auto& c : g->components()) {
      const uint16_t kind = kindOf(*c);
      if ((kind & (kImage | kText | kSelector)) == 0) continue;
      if (kind & kImage) {
        auto* image = static_cast<const Image*>(c.get());
        if (!image->isActiveAndEnabled()) continue;
        Rgba8 color = toRgba8(image->color());
        if (color.a == 0) continue;
        uint32_t texture = DrawList::kNoTexture;
        if (image->sprite()) {
          const Textured& tex = textureOf(*image->sprite());
          if (!tex.ok) continue;
          texture = tex.info.id;
        }
        out.addRect(texture, rect.x, rect.y, rect.width, rect.height, color);
      } else if (kind & kText) {
        auto* text = static_cast<const Text*>(c.get());
        if (!text->isActiveAndEnabled()) continue;
        int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->size()) * s)));
        layoutText(out, device_, text->text(), px, rect, text->alignment(), toRgba8(text->color()));
      } else {
        auto* selector = static_cast<const Selector*>(c.get());
        if (!selector->isActiveAndEnabled()) continue;
        float arrow = std::min(selector->arrowWidth() * s, rect.width * 0.5f);
        if (!(arrow > 0)) continue;
        int px = std::max(1, static_cast<int>(std::lround(rect.height * 0.5f)));
        Rgba8 color{40, 40, 40, 255};
        layoutText(out, device_, "<", px, {rect.x, rect.y, arrow, rect.height}, TextAlignment::MiddleCenter, color);
        layoutText(out, device_, ">", px, {rect.x + rect.width - arrow, rect.y, arrow, rect.height},
                   TextAlignment::MiddleCenter, color);
      }
    }
  }
}

void SceneDrawer::draw(Stage& stage) {
  build(stage, next_);
  presented_ = !shown_ || !(next_ == list_) || device_.needsRedraw();
  // list_ keeps its address: the device may hold it as the frame it shows (to redraw it for a screenshot).
  std::swap(list_, next_);
  if (!presented_) return;
  device_.present(list_);
  shown_ = true;
  // A picture is decoded when a frame first shows it: one that fails then is left out from the next frame on.
  for (const TextureFailure& failure : device_.takeTextureFailures())
    for (auto& [sprite, t] : textures_)
      if (t.ok && t.info.id == failure.id) {
        t.ok = false;
        Log::error("sprite '" + sprite->path + "' cannot be drawn: " + failure.error);  // once per sprite
      }
}

}  // namespace rt
