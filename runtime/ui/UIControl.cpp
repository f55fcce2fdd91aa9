#include "runtime/ui/UIControl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"

namespace rt {

namespace {
// The key of the UI's one subscription to each engine's taps: it lives as long as that engine's tap notification.
constexpr char kTapListener = 0;
// The same for its presses.
constexpr char kPressListener = 0;

int layerIndex(const Stage& stage, const std::string& name) {
  const auto& layers = stage.sortingLayers();
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return static_cast<int>(i);
  return 0;
}

// Where an object's canvas sorts; false when a canvas above it is switched off.
bool canvasPlace(const Stage& stage, const GameObject& g, UIElement& e) {
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (const auto* c = t->gameObject().getComponent<Canvas>()) {
      e.canvasOrder = c->sortingOrder();
      e.canvasLayer = layerIndex(stage, c->sortingLayerName());
      e.overlay = c->overlay();
      return c->enabled();
    }
  return true;
}

// The control a component is, or null. Whether a type is a control is worked out once per type, so the
// per-frame walk over every object (thousands of transition blocks) costs no cast per component.
const UIControl* asControl(const Component& c) {
  static std::unordered_map<const TypeInfo*, bool> isControl;
  auto [it, fresh] = isControl.try_emplace(&c.type(), false);
  if (fresh) it->second = dynamic_cast<const UIControl*>(&c) != nullptr;
  return it->second ? static_cast<const UIControl*>(&c) : nullptr;
}

bool hasLiveControl(const GameObject& g, bool catching) {
  for (const auto& c : g.components())
    if (const UIControl* u = asControl(*c); u && u->isActiveAndEnabled() && (!catching || u->catchesTaps())) return true;
  return false;
}
}  // namespace

ScreenRect UIControl::screenRect() const {
  const auto* r = getComponent<UIRect>();
  return r ? r->screenRect() : ScreenRect{};
}

void UIControl::tapped(float, float, const ScreenRect&) {}
void UIControl::pressed(float, float, const ScreenRect&) {}
void UIControl::released(bool) {}

void UIControl::onEnable() {
  Stage& s = stage();
  s.taps().subscribeOnce(&kTapListener, [&s](float x, float y) { UI::tap(s, x, y); });
  // The presses in progress live with the one subscription, made at the first press.
  s.presses().subscribeOnce(&kPressListener, [&s, presses = std::shared_ptr<UIPresses>()](const PointerEvent& p) mutable {
    if (!presses) presses = std::make_shared<UIPresses>();
    presses->deliver(s, p);
  });
}

std::vector<UIElement> UI::drawList(Stage& stage) {
  std::vector<UIElement> list;
  stage.forEachObject([&](GameObject& g) {
    UIElement e{&g, {}, 0};
    if (!hasLiveControl(g, false) || !g.activeInHierarchy() || !canvasPlace(stage, g, e)) return;
    if (const auto* r = g.getComponent<UIRect>()) e.rect = r->screenRect();
    list.push_back(e);
  });
  std::stable_sort(list.begin(), list.end(), [](const UIElement& a, const UIElement& b) {
    if (a.overlay != b.overlay) return b.overlay;
    if (a.canvasLayer != b.canvasLayer) return a.canvasLayer < b.canvasLayer;
    return a.canvasOrder < b.canvasOrder;
  });
  return list;
}

GameObject* UI::hitTest(Stage& stage, float x, float y) { return hitTest(drawList(stage), x, y); }

GameObject* UI::hitTest(const std::vector<UIElement>& list, float x, float y) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->rect.contains(x, y) && hasLiveControl(*it->object, true)) return it->object;
  return nullptr;
}

namespace {
// The active, enabled controls of an object; a control's tap may add or destroy components, so callers take the list
// first.
std::vector<Handle<UIControl>> liveControls(const GameObject& g) {
  std::vector<Handle<UIControl>> controls;
  for (const auto& c : g.components())
    if (auto* u = dynamic_cast<UIControl*>(c.get()); u && u->isActiveAndEnabled()) controls.emplace_back(u);
  return controls;
}

ScreenRect rectOf(const GameObject& g) {
  const auto* r = g.getComponent<UIRect>();
  return r ? r->screenRect() : ScreenRect{};
}
}  // namespace

void UI::tap(Stage& stage, float x, float y) {
  GameObject* target = hitTest(stage, x, y);
  if (!target) return;
  ScreenRect rect = rectOf(*target);
  for (const auto& h : liveControls(*target))
    if (UIControl* u = h.get(); u && u->isActiveAndEnabled())
      stage.guard(u, "tap", [&] { u->tapped(x, y, rect); });
}

void UIPresses::deliver(Stage& stage, const PointerEvent& e) {
  switch (e.kind) {
    case PointerEvent::Kind::Tap: return;
    case PointerEvent::Kind::Press: {
      if (held_.count(e.pointer)) end(stage, e.pointer, false);
      GameObject* target = UI::hitTest(stage, e.x, e.y);
      if (!target) return;
      const ScreenRect rect = rectOf(*target);
      held_[e.pointer].object = Handle<GameObject>(target);
      // A control's press may add or destroy components: walk the list as it was when the press reached them. The
      // press's end goes to the controls that were told of it.
      for (const auto& c : liveControls(*target))
        if (UIControl* u = c.get(); u && u->isActiveAndEnabled()) {
          held_[e.pointer].controls.push_back(c);
          stage.guard(u, "press", [&] { u->pressed(e.x, e.y, rect); });
        }
      return;
    }
    case PointerEvent::Kind::Release: {
      auto it = held_.find(e.pointer);
      if (it == held_.end()) return;
      GameObject* object = it->second.object.get();
      end(stage, e.pointer, object && UI::hitTest(stage, e.x, e.y) == object);
      return;
    }
    case PointerEvent::Kind::Cancel: end(stage, e.pointer, false); return;
  }
}

void UIPresses::end(Stage& stage, int pointer, bool over) {
  auto it = held_.find(pointer);
  if (it == held_.end()) return;
  const std::vector<Handle<UIControl>> controls = std::move(it->second.controls);
  held_.erase(it);
  for (const auto& c : controls)
    if (UIControl* u = c.get()) stage.guard(u, "release", [&] { u->released(over); });
}

GameObject* UIPresses::pressed(int pointer) const {
  auto it = held_.find(pointer);
  return it == held_.end() ? nullptr : it->second.object.get();
}

}  // namespace rt
