/*
 * Works out what an accessible control is called and what state it is in. The label template is
 * filled from live Selector and Text values on every call, and spokenName() adds the state from
 * selected() to that result. Nothing is cached here, so callers see the current values each time.
 */
#include "runtime/ui/Accessible.h"

#include "runtime/core/Reflection.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/Text.h"

namespace rt {

namespace {
// Replaces every "{name}" in s by value.
void fill(std::string& s, const std::string& name, const std::string& value) {
  const std::string key = "{" + name + "}";
  // The search resumes after the inserted value, so a value that contains the key itself is not
  // expanded again and cannot loop forever.
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
    s.replace(at, key.size(), value);
}

// The walk begins at the object itself, so a Selector there is preferred to one further up.
const Selector* nearestSelector(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (const auto* s = t->gameObject().getComponent<Selector>()) return s;
  return nullptr;
}
}  // namespace

const char* roleName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Button: return "button";
    case AccessibleRole::Tab: return "tab";
    case AccessibleRole::Option: return "option";
    case AccessibleRole::Toggle: return "toggle";
    case AccessibleRole::Group: return "group";
    case AccessibleRole::Status: return "status";
  }
  // Reached for a value with no case above.
  return "button";
}

bool isPressable(AccessibleRole role) { return role != AccessibleRole::Group && role != AccessibleRole::Status; }

void Accessible::Reflect(TypeBuilder<Accessible>& t) {
  t.name("Accessible").describe("The accessible name, role and state of the control of its object (or of a zone of its parent's control).");
  t.field("label", &Accessible::label_)
      .describe("Name read out; {entry}, {position}, {count} come from the nearest Selector, {text} from this object's Text");
  t.field("role", &Accessible::role_).describe("Button, Tab, Option (an entry of a choice), Toggle, Group or Status");
  t.field("selectedWhen", &Accessible::selectedWhen_).describe("Selected (or on) while this object is active itself");
  t.field("announce", &Accessible::announce_).describe("A change of the name (or becoming selected) is announced");
}

std::string Accessible::label() const {
  std::string s = label_;
  if (s.find('{') == std::string::npos) return s;
  // Without a Selector on the way up, its three placeholders stay in the text as written.
  if (const Selector* sel = nearestSelector(gameObject())) {
    fill(s, "entry", sel->currentEntry());
    // Positions are spoken from 1: index 2 of 5 entries gives "3". An empty Selector gives "0".
    fill(s, "position", std::to_string(sel->entries().empty() ? 0 : sel->index() + 1));
    fill(s, "count", std::to_string(sel->entries().size()));
  }
  if (const Text* text = getComponent<Text>()) fill(s, "text", text->text());
  return s;
}

bool Accessible::selected() const {
  const GameObject* g = selectedWhen_.get();
  // Tests the object's own switch, so an inactive parent does not turn the selection off. An unset
  // reference counts as not selected.
  return g && g->activeSelf();
}

std::string Accessible::spokenName() const {
  std::string s = label();
  if (!selectable()) return s;
  // A toggle speaks both states, while other selectable roles mention only being selected.
  if (role_ == AccessibleRole::Toggle) return s + (selected() ? ", on" : ", off");
  return selected() ? s + ", selected" : s;
}

}  // namespace rt
