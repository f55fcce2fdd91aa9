#pragma once
// A button of the skin sub-menu: saves its skin code as the chosen skin, and
// shows its mark while its skin is the saved one.
#include "runtime/core/Component.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Chooses a character skin.
class SkinButton : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<SkinButton>& t);

  /// The skin this button chooses.
  int Skin_Code = 0;
  /// Shown while this button's skin is the saved one (none: nothing is marked).
  rt::Handle<rt::GameObject> Mark;

  /// The button's tap: saves Skin_Code as the chosen skin.
  void ClickButton();

 protected:
  void onUpdate() override;
};

}  // namespace app
