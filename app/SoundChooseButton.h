#pragma once
// The button that chooses a voice effect: takes one step of the interstitial
// pacing, then loads the voice effect's scene.
#include "ads/AdManager.h"
#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Chooses a voice effect by loading its scene.
class SoundChooseButton : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<SoundChooseButton>& t);

  /// Build index of the voice effect's scene.
  int Choose_Code = 0;

  /// The button's tap: one interstitial pacing step, then the load of scene Choose_Code.
  void ClickButton();

 protected:
  void onStart() override;

 private:
  rt::Handle<ads::AdManager> AD;
};

}  // namespace app
