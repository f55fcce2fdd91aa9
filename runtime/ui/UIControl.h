#pragma once
// UI controls and how taps reach them.
//
// Drawing order (later is on top): UI objects are ordered by their canvas
// (the nearest ancestor carrying a Canvas, the object itself included; none
// counts as a canvas of the first layer, order 0): overlay canvases last, then
// by the canvas's sorting layer and its sorting order, then by hierarchy order (a parent
// before its children, siblings in order, the loaded scenes in load order and
// the objects that survive scene loads last).
//
// Taps: once a control has been enabled, the UI listens to the engine's taps
// (Stage::taps, emitted in the frame's input step). A tap goes to the topmost visible object whose rectangle
// contains it and that carries an active, enabled control that catches taps;
// every active, enabled control of that object is told of it (each inside its
// own error boundary). Nothing beneath it is reached, and a tap that hits
// nothing does nothing. Visible means active in the hierarchy, under no
// switched-off canvas, with at least one active, enabled control.
//
// Presses (Engine::presses) go through the same hit test: the controls of the
// object a press reaches are told of it, and those same controls are told when
// that pointer's press ends, wherever it is released, by a cancel, or because
// a new press of the pointer began, and whether or not they were switched off
// meanwhile: a control that saw a press begin sees it end (unless it is gone).
// The release says whether it was over the pressed object (the hit test at
// the release reaches it); a cancel is not. The tap that a device sends with a
// release is delivered by itself, after it, as every tap is.
#include <unordered_map>
#include <vector>

#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/core/Input.h"
#include "runtime/ui/UIRect.h"

namespace rt {

class Stage;

/// Base of the UI controls: buttons, selectors, images, panels and text.
class UIControl : public Component {
 public:
  /// True when a tap on this control's rectangle stops at its object.
  virtual bool catchesTaps() const = 0;
  /// The rectangle of the control's object (its UIRect).
  ScreenRect screenRect() const;

 protected:
  friend class UI;
  friend class UIPresses;
  /// A tap at (x, y) reached this control's object, whose rectangle is rect.
  virtual void tapped(float x, float y, const ScreenRect& rect);
  /// A press at (x, y) reached this control's object, whose rectangle is rect.
  virtual void pressed(float x, float y, const ScreenRect& rect);
  /// The press this control was told of ended; over: released on its object (false: elsewhere, or cancelled).
  virtual void released(bool over);
  /// Subscribes the UI to its engine's taps and presses on first use there; overrides must call it.
  void onEnable() override;
};

/// One visible UI object in drawing order.
struct UIElement {
  GameObject* object;
  ScreenRect rect;
  int canvasOrder;
  int canvasLayer = 0;   // index in the engine's sorting layers
  bool overlay = false;  // the canvas draws above every sorting layer
};

/// The UI's view of the loaded scenes: drawing order and tap delivery.
class UI {
 public:
  /// The visible UI objects of a stage, in drawing order (later on top).
  static std::vector<UIElement> drawList(Stage& stage);
  /// The object a tap at (x, y) reaches, or null.
  static GameObject* hitTest(Stage& stage, float x, float y);
  /// The object a tap at (x, y) reaches among the elements of a drawList() of this frame, or null.
  static GameObject* hitTest(const std::vector<UIElement>& list, float x, float y);
  /// Delivers a tap at (x, y) as the frame's input step does.
  static void tap(Stage& stage, float x, float y);
};

/// The presses in progress, by pointer: which controls each one reached.
class UIPresses {
 public:
  /// Delivers a press, release or cancel as the frame's input step does.
  void deliver(Stage& stage, const PointerEvent& e);
  /// The object pointer's press reached, or null (none, or it is gone).
  GameObject* pressed(int pointer) const;

 private:
  void end(Stage& stage, int pointer, bool over);
  struct Held {
    Handle<GameObject> object;
    std::vector<Handle<UIControl>> controls;
  };
  std::unordered_map<int, Held> held_;
};

}  // namespace rt
