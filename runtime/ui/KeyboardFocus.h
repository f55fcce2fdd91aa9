#pragma once
// Keyboard focus over the accessible controls (Accessibility.h). Each frame
// it reads the keys that went down:
//   Tab, Down, Right       focus the next focusable control in reading order
//   Shift+Tab, Up, Left    focus the previous one (both wrap around)
//   Return, Space          press the focused control
// Focusable means shown, pressable, enabled and not covered, so hidden and
// covered controls are skipped. A press is a tap at the centre of the
// control's rectangle: it goes through the hit test like any tap, by the
// press handler (the app queues it with its other taps) or, without one,
// the engine's input queue; either way it reaches the UI in the next frame.
// The key is a held press too, as a finger is: its press (kKeyPointer, queued
// just before the tap, at the same place) lasts while the key is down and is
// released there when it goes up, so a control that records while held does
// so from the keyboard. Return and Space share the one press: the second key
// down while the first is held only taps.
//
// A ring of two frames (dark outside, bright inside, so it shows on any
// background) follows the focused control above everything else once a key
// has moved the focus; it hides while that control is not focusable. When
// the focused control goes away, the next move starts from where it was.
#include <functional>
#include <vector>

#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/Accessibility.h"

namespace rt {

/// Moves a visible focus through the shown controls and presses the focused one.
class KeyboardFocus : public Component {
 public:
  static void Reflect(TypeBuilder<KeyboardFocus>& t);
  /// Carries out a press: a tap at (x, y) meant for control.
  using PressHandler = std::function<void(float x, float y, GameObject& control)>;
  /// Told of each focus move, with the newly focused control.
  using FocusHandler = std::function<void(const AccessibleNode& node)>;

  /// Sets who carries out presses (none: the engine's input queue).
  void setPressHandler(PressHandler h) { press_ = std::move(h); }
  /// Sets who is told of focus moves.
  void setFocusHandler(FocusHandler h) { focusChanged_ = std::move(h); }
  /// The focused object, or null.
  GameObject* focused() const { return focused_.get(); }
  /// True while the ring is drawn around the focused control.
  bool ringShown() const;
  /// Focuses the next (direction > 0) or previous focusable control in reading order; false when there is none.
  bool move(int direction);
  /// Presses the focused control; false when it is not focusable now.
  bool press();

  /// Pixel width of each of the ring's two frames.
  static constexpr float kRingWidth = 3;
  /// Canvas order of the ring: above every other overlay.
  static constexpr int kRingOrder = 32000;
  /// The input pointer of a key's press (a finger or the mouse has its own).
  static constexpr int kKeyPointer = -1;

 protected:
  void onUpdate() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  // The focused control's node; false when nothing focusable is focused.
  bool focusedNode(AccessibleNode& n) const;
  void buildRing();
  void placeRing();

  Handle<GameObject> focused_;
  ScreenRect lastRect_;
  bool keyUsed_ = false;
  Handle<GameObject> ring_;
  std::vector<Handle<GameObject>> edges_;  // outer frame's four edges, then the inner frame's
  PressHandler press_;
  FocusHandler focusChanged_;
  int heldKey_ = 0;           // the key whose press lasts, 0 for none
  float heldX_ = 0, heldY_ = 0;  // where that press was
};

}  // namespace rt
