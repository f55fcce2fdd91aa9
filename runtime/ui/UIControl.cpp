#include "runtime/ui/UIControl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"

namespace rt {

namespace {
// The tap subscription of the current engine. The callback holds the token, so
// the token expires when the engine (and its tap notification) is gone, even if
// no disable hook ran; the next engine then gets a subscription of its own.
std::weak_ptr<int> g_subscribed;

int layerIndex(const Engine& engine, const std::string& name) {
  const auto& layers = engine.sortingLayers();
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return static_cast<int>(i);
  return 0;
}

// Where an object's canvas sorts; false when a canvas above it is switched off.
bool canvasPlace(const Engine& engine, const GameObject& g, UIElement& e) {
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (const auto* c = t->gameObject().getComponent<Canvas>()) {
      e.canvasOrder = c->sortingOrder();
      e.canvasLayer = layerIndex(engine, c->sortingLayerName());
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
  if (!g_subscribed.expired()) return;
  Engine& e = Engine::current();
  auto token = std::make_shared<int>(0);
  g_subscribed = token;
  e.taps().subscribe([&e, token](float x, float y) { UI::tap(e, x, y); });
  auto presses = std::make_shared<UIPresses>();
  e.presses().subscribe([&e, token, presses](const PointerEvent& p) { presses->deliver(e, p); });
}

std::vector<UIElement> UI::drawList(Engine& engine) {
  std::vector<UIElement> list;
  engine.forEachObject([&](GameObject& g) {
    UIElement e{&g, {}, 0};
    if (!hasLiveControl(g, false) || !g.activeInHierarchy() || !canvasPlace(engine, g, e)) return;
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

GameObject* UI::hitTest(Engine& engine, float x, float y) { return hitTest(drawList(engine), x, y); }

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

void UI::tap(Engine& engine, float x, float y) {
  GameObject* target = hitTest(engine, x, y);
  if (!target) return;
  ScreenRect rect = rectOf(*target);
  for (const auto& h : liveControls(*target))
    if (UIControl* u = h.get(); u && u->isActiveAndEnabled())
      engine.guard(u, "tap", [&] { u->tapped(x, y, rect); });
}

void UIPresses::deliver(Engine& engine, const PointerEvent& e) {
  switch (e.kind) {
    case PointerEvent::Kind::Tap: return;
    case PointerEvent::Kind::Press: {
      if (held_.count(e.pointer)) end(engine, e.pointer, false);
      GameObject* target = UI::hitTest(engine, e.x, e.y);
      if (!target) return;
      const ScreenRect rect = rectOf(*target);
      Held& h = held_[e.pointer];
      h.object = Handle<GameObject>(target);
      h.controls = liveControls(*target);
      // A control's press may add or destroy components: walk the list as it was when the press reached them.
      const auto controls = h.controls;
      for (const auto& c : controls)
        if (UIControl* u = c.get(); u && u->isActiveAndEnabled())
          engine.guard(u, "press", [&] { u->pressed(e.x, e.y, rect); });
      return;
    }
    case PointerEvent::Kind::Release: {
      auto it = held_.find(e.pointer);
      if (it == held_.end()) return;
      GameObject* object = it->second.object.get();
      end(engine, e.pointer, object && UI::hitTest(engine, e.x, e.y) == object);
      return;
    }
    case PointerEvent::Kind::Cancel: end(engine, e.pointer, false); return;
  }
}

void UIPresses::end(Engine& engine, int pointer, bool over) {
  auto it = held_.find(pointer);
  if (it == held_.end()) return;
  const std::vector<Handle<UIControl>> controls = std::move(it->second.controls);
  held_.erase(it);
  for (const auto& c : controls)
    if (UIControl* u = c.get()) engine.guard(u, "release", [&] { u->released(over); });
}

GameObject* UIPresses::pressed(int pointer) const {
  auto it = held_.find(pointer);
  return it == held_.end() ? nullptr : it->second.object.get();
}

}  // namespace rt
