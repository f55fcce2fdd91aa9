#pragma once
// Buttons: a tap calls the bound operations in order, each by name on a
// component of a scene object, each inside its own error boundary. A button
// whose component is switched off keeps being drawn (by the controls of its
// object) but ignores taps.
//
// A button that is held as well as tapped (a record control) also has
// operations for the start of a press on it and for that press's end: the end
// comes however the press ends (released on the button or elsewhere,
// cancelled), and also when the button was switched off meanwhile, so what a
// press started is always finished. A device's click or touch is then a press,
// its release and a tap, in that order (UIControl.h).
//
// Scene data, fields "onTap", "onPress" and "onRelease": arrays of
//   {"object": "Path/To/Object", "component": "TypeName", "operation": "OpName"}
// The object path resolves like any object reference of the scene; the
// component is the object's first component of that registered type (or a
// subtype). A binding whose object, component or operation does not exist is
// refused when the scene loads. If the object or component has gone by the
// time of a tap, that binding logs one error and the later bindings still run.
#include <string>
#include <vector>

#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/UIControl.h"

namespace rt {

/// One operation a button calls: object, component type name and operation name.
struct ButtonBinding {
  Handle<GameObject> object;
  std::string component;  // registered type name
  std::string operation;  // registered operation name
};

/// A control whose tap calls its bound operations.
class Button : public UIControl {
 public:
  static void Reflect(TypeBuilder<Button>& t);
  /// The bindings, in calling order.
  const std::vector<ButtonBinding>& bindings() const { return bindings_; }
  /// The bindings a press on the button calls, in order.
  const std::vector<ButtonBinding>& pressBindings() const { return onPress_; }
  /// The bindings the end of that press calls, in order.
  const std::vector<ButtonBinding>& releaseBindings() const { return onRelease_; }
  /// Adds a binding (asserting the type is registered).
  void addBinding(GameObject& object, std::string component, std::string operation);
  /// Adds a binding a press calls (asserting the type is registered).
  void addPressBinding(GameObject& object, std::string component, std::string operation);
  /// Adds a binding the end of a press calls (asserting the type is registered).
  void addReleaseBinding(GameObject& object, std::string component, std::string operation);
  /// Removes every binding of taps (those of presses stay).
  void clearBindings() { bindings_.clear(); }
  /// Calls the bindings as a tap does; nothing when the button is not active and enabled.
  void press();
  /// True: an enabled button stops taps (a switched-off one lets its object's image, if any, swallow them).
  bool catchesTaps() const override { return true; }

 protected:
  void tapped(float x, float y, const ScreenRect& rect) override;
  void pressed(float x, float y, const ScreenRect& rect) override;
  void released(bool over) override;

 private:
  // Calls bindings in order, each in the boundary named by why.
  void call(const std::vector<ButtonBinding>& bindings, const char* why);

  std::vector<ButtonBinding> bindings_;
  std::vector<ButtonBinding> onPress_, onRelease_;
};

}  // namespace rt
