#pragma once
// A close-only twin of GameSystem's panel control: finds the same panel and
// back button by the same names and closes the panel the same way. It leaves
// the panel's visibility at start-up as the scene has it.
#include "runtime/core/Component.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/Button.h"

namespace app {

/// Closes the settings panel behind a transition.
class BackBtn : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<BackBtn>& t);

  /// The panel's back button (looked up at start-up).
  rt::Handle<rt::Button> Back;
  /// The settings panel (looked up at start-up).
  rt::Handle<rt::GameObject> UI_2;

  /// Back tap: disables the back button, covers the screen and schedules T2 after 0.5 seconds.
  void OnSettingButtonBack();
  /// Close step: hides the panel, uncovers the screen and enables the settings button.
  void T2();

 protected:
  void onStart() override;
};

}  // namespace app
