#pragma once
// The accessibility view of the loaded scenes: every control that carries an
// Accessible, with its name, role, state and rectangle, in reading order (top
// to bottom; controls whose rectangles share a line, left to right).
//
// A node is shown while its object is active in the hierarchy under no
// switched-off canvas. Its control is the object a tap on it acts on: its own
// object when that carries a Button or Selector, else the nearest ancestor
// that does (a selector's arrow zones). It is enabled while that control is
// active and enabled, and covered when a tap at the centre of its rectangle
// would reach another object (an open panel over the board, an ad); a node
// without a control (a status line) is covered when a tap there reaches any.
#include <string>
#include <vector>

#include "runtime/ui/Accessible.h"
#include "runtime/ui/UIRect.h"

namespace rt {

class Stage;

/// One accessible control as the UI shows it this frame.
struct AccessibleNode {
  GameObject* object = nullptr;   // carries the Accessible
  GameObject* control = nullptr;  // the object a tap on it acts on (null: none)
  std::string label;              // placeholders filled in
  std::string spokenName;         // label and state
  AccessibleRole role = AccessibleRole::Button;
  bool selectable = false, selected = false;
  bool shown = false, enabled = false, covered = false;
  ScreenRect rect;

  /// True when keys can reach and press it: shown, pressable, enabled and not covered.
  bool focusable() const { return shown && isPressable(role) && enabled && !covered && control; }
  /// The point a press taps: the centre of its rectangle.
  float pressX() const { return rect.x + rect.width * 0.5f; }
  /// The point a press taps: the centre of its rectangle.
  float pressY() const { return rect.y + rect.height * 0.5f; }
};

/// Reads the accessible controls of an engine.
class Accessibility {
 public:
  /// The accessible controls, shown ones in reading order; with includeHidden, the hidden ones follow.
  static std::vector<AccessibleNode> nodes(Stage& stage, bool includeHidden = false);
  /// The node of one object's Accessible (shown or not), or none when it has none.
  static bool nodeOf(Stage& stage, GameObject& object, AccessibleNode& out);
};

/// Finds what to announce after a change: the spoken names of announcing controls that changed since they
/// were last seen (by object path, so across scene loads), and a selectable one's becoming selected. A name
/// seen for the first time is not announced, so nothing is said at the start.
class Announcer {
 public:
  /// The texts to announce for this frame's state, in reading order.
  std::vector<std::string> update(const std::vector<AccessibleNode>& nodes);

 private:
  struct Seen {
    std::string name;
    bool selected;
  };
  std::vector<std::pair<std::string, Seen>> seen_;  // by path; few controls announce
};

}  // namespace rt
