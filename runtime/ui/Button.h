#pragma once
// Buttons: a tap calls the bound operations in order, each by name on a
// component of a scene object, each inside its own error boundary. A button
// whose component is switched off keeps being drawn (by the controls of its
// object) but ignores taps.
//
// Scene data, field "onTap": an array of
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
  /// Adds a binding (asserting the type is registered).
  void addBinding(GameObject& object, std::string component, std::string operation);
  /// Removes every binding.
  void clearBindings() { bindings_.clear(); }
  /// Calls the bindings as a tap does; nothing when the button is not active and enabled.
  void press();
  /// True: an enabled button stops taps (a switched-off one lets its object's image, if any, swallow them).
  bool catchesTaps() const override { return true; }

 protected:
  void tapped(float x, float y, const ScreenRect& rect) override;

 private:
  std::vector<ButtonBinding> bindings_;
};

}  // namespace rt
