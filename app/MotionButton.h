#pragma once
// The settings panel's motion toggle: saves the choice to reduce motion (or
// not), and shows its mark while motion is reduced, whether by that choice or,
// before any choice, by the system's wish.
#include "runtime/core/Component.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Turns reduced motion on and off.
class MotionButton : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<MotionButton>& t);

  /// Shown while motion is reduced (none: nothing is marked).
  rt::Handle<rt::GameObject> Mark;

  /// The button's tap: saves the opposite of the current state.
  void ClickButton();

 protected:
  void onUpdate() override;
};

}  // namespace app
