/*
 * Moves a focus through the controls that Accessibility lists and turns Return and Space into
 * input at the focused control's press point. Between frames it keeps a handle and the last
 * rectangle; the node itself is looked up again for each press and each placing of the ring, so a
 * control that is no longer focusable is not pressed. An update handles moves first, then the end
 * of a held press, then a new press, and places the ring last.
 */
#include "runtime/ui/KeyboardFocus.h"

#include <algorithm>

#include "runtime/core/Input.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/UIRect.h"

namespace rt {

namespace {
// True when a comes before b in reading order by their rectangles' centres (rows first).
bool before(const ScreenRect& a, const ScreenRect& b) {
  // Both are on one line when b's centre falls within a's height; then the left edges decide. With
  // a at y 100 and 40 high, a centre at 130 is on its line, while one at 150 is on a later line.
  float ay = a.y + a.height * 0.5f, by = b.y + b.height * 0.5f;
  bool sameLine = by >= a.y && by < a.y + a.height;
  if (!sameLine) return ay < by;
  return a.x < b.x;
}
}  // namespace

void KeyboardFocus::Reflect(TypeBuilder<KeyboardFocus>& t) {
  t.name("KeyboardFocus").describe("Tab, the arrows, Return and Space move a focus ring through the controls and press them.");
}

bool KeyboardFocus::ringShown() const {
  const GameObject* r = ring_.get();
  return r && r->activeSelf();
}

bool KeyboardFocus::move(int direction) {
  std::vector<AccessibleNode> all = Accessibility::nodes(stage());
  std::vector<AccessibleNode> nodes;
  for (auto& n : all)
    if (n.focusable()) nodes.push_back(std::move(n));
  // Set even when there is nothing to focus; from then on each update places the ring.
  keyUsed_ = true;
  if (nodes.empty()) {
    placeRing();
    return false;
  }
  const int count = static_cast<int>(nodes.size());
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (nodes[static_cast<size_t>(i)].object == focused_.get()) at = i;
  // A control still in the list is stepped from by one; with nothing focused yet the move starts
  // at an end; otherwise the search goes on from lastRect_. If that lay between nodes 1 and 2,
  // forward gives 2 and back gives 1.
  int next;
  if (at >= 0) {
    // Adding count keeps the remainder from being negative: from 0 of 5 backwards, -1 becomes 4.
    next = ((at + (direction > 0 ? 1 : -1)) % count + count) % count;
  } else if (!focused_ && lastRect_.width == 0 && lastRect_.height == 0) {
    next = direction > 0 ? 0 : count - 1;  // nothing focused yet
  } else if (direction > 0) {
    // The focused control went away: go on from where it was.
    next = 0;
    while (next < count && !before(lastRect_, nodes[static_cast<size_t>(next)].rect)) ++next;
    if (next == count) next = 0;
  } else {
    next = count - 1;
    while (next >= 0 && !before(nodes[static_cast<size_t>(next)].rect, lastRect_)) --next;
    if (next < 0) next = count - 1;
  }
  const AccessibleNode& n = nodes[static_cast<size_t>(next)];
  focused_ = Handle<GameObject>(n.object);
  lastRect_ = n.rect;
  placeRing();
  // Called last, so the handler finds the focus and the ring already moved. The node lives in a
  // local list and is valid only during the call.
  if (focusChanged_) focusChanged_(n);
  return true;
}

bool KeyboardFocus::focusedNode(AccessibleNode& n) const {
  GameObject* g = focused_.get();
  return g && Accessibility::nodeOf(stage(), *g, n) && n.focusable();
}

bool KeyboardFocus::press() {
  AccessibleNode n;
  if (!focusedNode(n)) return false;
  if (press_) press_(n.pressX(), n.pressY(), *n.control);
  else stage().input().tap(n.pressX(), n.pressY());
  // True means the tap was handed on, not that the control has acted on it.
  return true;
}

void KeyboardFocus::onUpdate() {
  const Input& keys = stage().input();
  // One chain, so a frame makes at most one move, however many of these keys went down.
  if (keys.keyDown({KeyCode::Tab}))
    move(keys.key({KeyCode::Shift}) ? -1 : 1);
  else if (keys.keyDown({KeyCode::Down}) || keys.keyDown({KeyCode::Right}))
    move(1);
  else if (keys.keyDown({KeyCode::Up}) || keys.keyDown({KeyCode::Left}))
    move(-1);
  // Comes before the test for new keys: if Return goes up and Space down in the same frame, the
  // first press ends before the second begins on the same pointer. The stored point is used
  // because the focus may have moved meanwhile.
  if (heldKey_ && !keys.key({heldKey_})) {
    stage().input().release(heldX_, heldY_, kKeyPointer);
    heldKey_ = 0;
  }
  const int down = keys.keyDown({KeyCode::Return}) ? KeyCode::Return : keys.keyDown({KeyCode::Space}) ? KeyCode::Space : 0;
  if (down) {
    // The held press goes first, so a control reached by both knows of it when the tap comes.
    AccessibleNode n;
    // A key that is already up again starts no held press and only taps.
    if (!heldKey_ && keys.key({down}) && focusedNode(n)) {
      heldKey_ = down;
      heldX_ = n.pressX();
      heldY_ = n.pressY();
      stage().input().press(heldX_, heldY_, kKeyPointer);
    }
    press();
  }
  if (keyUsed_) placeRing();
}

void KeyboardFocus::onDisable() {
  // The key's press ends with the focus that started it.
  if (heldKey_) stage().input().cancel(kKeyPointer);
  // Otherwise a later update would queue a release for the press just cancelled.
  heldKey_ = 0;
}

void KeyboardFocus::onDestroy() {
  // The component can be removed while its object lives on, and the ring is a child of that
  // object.
  if (GameObject* r = ring_.get()) stage().destroy(*r);
}

void KeyboardFocus::buildRing() {
  Stage& e = stage();
  GameObject& ring = e.createObject("Focus ring", &gameObject());
  auto& canvas = ring.addComponent<Canvas>();
  canvas.setOverlay(true);
  canvas.setSortingOrder(kRingOrder);
  // The ring is built again if it was lost; old handles left here would shift the positions
  // placeRing counts on.
  edges_.clear();
  for (int frame = 0; frame < 2; ++frame)
    for (int side = 0; side < 4; ++side) {
      GameObject& edge = e.createObject(frame == 0 ? "Outer" : "Inner", &ring);
      edge.addComponent<UIRect>();
      auto& image = edge.addComponent<Image>();
      image.setColor(frame == 0 ? Color::from8(20, 12, 40) : Color::from8(255, 214, 0));
      // The ring lies above the other canvases, and its edges would take taps meant for the
      // controls around the focused one.
      image.setCatchesTaps(false);
      edges_.emplace_back(&edge);
    }
  ring_ = Handle<GameObject>(&ring);
}

void KeyboardFocus::placeRing() {
  if (!ring_) buildRing();
  GameObject& ring = *ring_.get();
  GameObject* g = focused_.get();
  AccessibleNode n;
  bool show = keyUsed_ && g && Accessibility::nodeOf(stage(), *g, n) && n.focusable();
  if (ring.activeSelf() != show) ring.setActive(show);
  if (!show) return;
  // Kept only while the control is focusable, so a later move can start from where it was last
  // seen.
  lastRect_ = n.rect;
  for (int frame = 0; frame < 2; ++frame) {
    // The inner frame hugs the control; the outer one lies around it.
    const float w = kRingWidth, grow = w * static_cast<float>(2 - frame);
    // For a control at x 100 and 50 wide, the outer frame starts at 94 and is 62 wide, the inner
    // one starts at 97 and is 56 wide.
    const float x = n.rect.x - grow, y = n.rect.y - grow, width = n.rect.width + 2 * grow, height = n.rect.height + 2 * grow;
    const ScreenRect sides[4] = {{x, y, width, w}, {x, y + height - w, width, w}, {x, y, w, height}, {x + width - w, y, w, height}};
    for (int side = 0; side < 4; ++side)
      if (GameObject* edge = edges_[static_cast<size_t>(frame * 4 + side)].get()) {
        const ScreenRect& s = sides[side];
        edge->getComponent<UIRect>()->place(s.x, s.y, s.width, s.height);
      }
  }
}

}  // namespace rt
