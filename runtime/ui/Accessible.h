#pragma once
// The accessible name, role and state of a control, from scene data. It sits
// next to the control it names (a Button, a Selector) or on a child whose
// rectangle is a zone of its parent's control (a selector's arrows): a press
// of it is a tap at the centre of its own rectangle, through the hit test.
//
// The label may hold placeholders, filled in when it is read, so the name
// follows the state it describes:
//   {entry} {position} {count}  the selected entry of the Selector on this
//                               object or its nearest ancestor, its position
//                               counted from 1, and the number of entries
//   {text}                      the string of the Text on this object
// A control with a "selectedWhen" object is selected (a tab, an entry of a
// choice) or on (a toggle) while that object is active itself.
#include <array>
#include <string>

#include "runtime/core/Component.h"
#include "runtime/core/FieldTraits.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"

namespace rt {

/// What a control is to a screen reader.
enum class AccessibleRole { Button, Tab, Option, Toggle, Group, Status };

template <>
struct EnumNames<AccessibleRole> {
  static constexpr std::array names{"Button", "Tab", "Option", "Toggle", "Group", "Status"};
};

/// The role's name in lower case, as the trace and the page write it ("button", "tab", ...).
const char* roleName(AccessibleRole role);
/// True for the roles a press acts on (not a group or a status line).
bool isPressable(AccessibleRole role);

/// An accessible name, role and state for the control of its object.
class Accessible : public Component {
 public:
  static void Reflect(TypeBuilder<Accessible>& t);
  /// The label with its placeholders filled in.
  std::string label() const;
  /// The label as scene data gives it, placeholders unfilled.
  const std::string& rawLabel() const { return label_; }
  /// Sets the label (placeholders allowed).
  void setLabel(std::string label) { label_ = std::move(label); }
  /// The role.
  AccessibleRole role() const { return role_; }
  /// Sets the role.
  void setRole(AccessibleRole role) { role_ = role; }
  /// True when the control has a selected (or on) state at all.
  bool selectable() const { return static_cast<bool>(selectedWhen_); }
  /// True while the selectedWhen object is active itself.
  bool selected() const;
  /// Makes the control selected while object is active itself (none: no selected state).
  void setSelectedWhen(GameObject* object) { selectedWhen_ = Handle<GameObject>(object); }
  /// True when a change of the spoken name is announced (for a selectable control: its becoming selected).
  bool announces() const { return announce_; }
  /// Sets whether changes are announced.
  void setAnnounces(bool on) { announce_ = on; }
  /// The name as it is spoken: the label and the state ("Chipmunk voice, x1.5, selected").
  std::string spokenName() const;

 private:
  std::string label_;
  AccessibleRole role_ = AccessibleRole::Button;
  Handle<GameObject> selectedWhen_;
  bool announce_ = false;
};

}  // namespace rt
