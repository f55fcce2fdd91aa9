#pragma once
// Keyboard aid that drives the shared Transitioner: one key for each of its
// four everyday requests. It keeps no state beyond its configuration.
#include <string>

#include "runtime/core/Component.h"
#include "runtime/base/KeyCode.h"
#include "runtime/core/ReflectFwd.h"

namespace transitions {

/// Drives the shared transition manager from the keyboard.
class YourGameLogic : public rt::Component {
 public:
  /// Registers the component with its settings for the scene data.
  static void Reflect(rt::TypeBuilder<YourGameLogic>& t);

  /// Scene the transition-out key changes to; by default the app's main scene.
  std::string levelToLoad = "Main";
  rt::KeyCode _transitionOutKey = rt::KeyCode::letter('t');
  rt::KeyCode _transitionInKey = rt::KeyCode::letter('y');
  rt::KeyCode _transitionOutNoSceneSwitchKey = rt::KeyCode::letter('g');
  rt::KeyCode _transitionInNoSceneSwitchKey = rt::KeyCode::letter('h');

 protected:
  /// Acts on the first of the four keys, in their fixed order, that went down this frame.
  void onUpdate() override;
};

}  // namespace transitions
