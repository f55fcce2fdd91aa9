/*
 * Builds a snapshot of the accessible controls and turns changes between snapshots into texts to
 * announce. describe() fills a node from its object and the ancestor chain, then a UI hit test at
 * the press point settles whether it is covered, which needs the control found earlier. nodes()
 * does this for a whole stage and orders the result; nodeOf() does it for one object. Announcer
 * compares such nodes with the state it remembers per object path, so its result depends on the
 * previous calls.
 */
#include "runtime/ui/Accessibility.h"

#include <algorithm>

#include "runtime/core/Stage.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/UIControl.h"

namespace rt {

namespace {
// The Button or Selector of an object that a tap acts on, or null.
const UIControl* actingControl(const GameObject& g) {
  // A disabled control still counts, so its node reports enabled as false instead of passing the
  // tap on to an ancestor; one being destroyed is skipped.
  for (const auto& c : g.components())
    if (dynamic_cast<const Button*>(c.get()) || dynamic_cast<const Selector*>(c.get()))
      if (!c->isDestroying()) return static_cast<const UIControl*>(c.get());
  return nullptr;
}

// False when a canvas above the object is switched off (the object is then not drawn).
bool canvasOn(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (const auto* c = t->gameObject().getComponent<Canvas>()) return c->enabled();
  return true;
}

AccessibleNode describe(const Accessible& a) {
  GameObject& g = a.gameObject();
  AccessibleNode n;
  n.object = &g;
  n.label = a.label();
  n.spokenName = a.spokenName();
  n.role = a.role();
  n.selectable = a.selectable();
  n.selected = a.selected();
  n.shown = a.isActiveAndEnabled() && canvasOn(g);
  if (const auto* r = g.getComponent<UIRect>()) n.rect = r->screenRect();
  // Starts at the object itself, so its own control wins over an ancestor's. With none found,
  // control stays null and enabled false.
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (const UIControl* c = actingControl(t->gameObject())) {
      n.control = &t->gameObject();
      n.enabled = c->isActiveAndEnabled();
      break;
    }
  return n;
}

// Reading order: top to bottom by centre; a node whose centre lies within the height of a line's first
// node joins that line, and each line reads left to right.
void readingOrder(std::vector<AccessibleNode>& nodes) {
  auto centreY = [](const AccessibleNode& n) { return n.rect.y + n.rect.height * 0.5f; };
  std::stable_sort(nodes.begin(), nodes.end(),
                   [&](const AccessibleNode& a, const AccessibleNode& b) { return centreY(a) < centreY(b); });
  for (size_t start = 0; start < nodes.size();) {
    const ScreenRect first = nodes[start].rect;
    // A line always takes its first node, so the loop advances even at zero height. With a first
    // node at y 100 and height 40, a centre at 139 joins the line and one at 140 starts the next.
    size_t end = start + 1;
    while (end < nodes.size() && centreY(nodes[end]) < first.y + first.height) ++end;
    std::stable_sort(nodes.begin() + static_cast<std::ptrdiff_t>(start), nodes.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const AccessibleNode& a, const AccessibleNode& b) { return a.rect.x < b.rect.x; });
    start = end;
  }
}
}  // namespace

std::vector<AccessibleNode> Accessibility::nodes(Stage& stage, bool includeHidden) {
  std::vector<AccessibleNode> shown, hidden;
  stage.forEachObject([&](GameObject& g) {
    const auto* a = g.getComponent<Accessible>();
    if (!a || a->isDestroying()) return;
    AccessibleNode n = describe(*a);
    if (n.shown) shown.push_back(std::move(n));
    else if (includeHidden) hidden.push_back(std::move(n));
  });
  if (!shown.empty()) {
    // One draw list serves the hit tests of all shown nodes. Hidden nodes are not tested and keep
    // covered false.
    const std::vector<UIElement> list = UI::drawList(stage);
    for (auto& n : shown) n.covered = UI::hitTest(list, n.pressX(), n.pressY()) != n.control;
  }
  readingOrder(shown);
  for (auto& n : hidden) shown.push_back(std::move(n));
  return shown;
}

bool Accessibility::nodeOf(Stage& stage, GameObject& object, AccessibleNode& out) {
  const auto* a = object.getComponent<Accessible>();
  if (!a) return false;
  out = describe(*a);
  if (out.shown) out.covered = UI::hitTest(stage, out.pressX(), out.pressY()) != out.control;
  return true;
}

std::vector<std::string> Announcer::update(const std::vector<AccessibleNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) {
    // A hidden node leaves its remembered state alone, so when it returns it is compared with what
    // it was when last shown.
    if (!n.shown) continue;
    const auto* a = n.object->getComponent<Accessible>();
    if (!a || !a->announces()) continue;
    std::string path = n.object->path();
    auto it = std::find_if(seen_.begin(), seen_.end(), [&](const auto& s) { return s.first == path; });
    if (it == seen_.end()) {
      seen_.push_back({path, {n.spokenName, n.selected}});
      continue;
    }
    Seen& s = it->second;
    // A selectable control speaks only on going from unselected to selected; a changed name alone
    // stays silent.
    bool say = n.selectable ? n.selected && !s.selected : n.spokenName != s.name;
    if (say) out.push_back(n.spokenName);
    // Stored even when nothing was said: a silent deselection must be remembered for the next
    // selection to be announced.
    s = {n.spokenName, n.selected};
  }
  return out;
}

}  // namespace rt
