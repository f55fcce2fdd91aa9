#pragma once
// A plain button that loads another scene by build index.
#include "runtime/core/Component.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Loads the scene of a build index on tap.
class SceneLoad : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<SceneLoad>& t);

  /// Build index of the scene to load.
  int load_code = 0;

  /// The button's tap: requests the load of scene load_code.
  void OnClick();
};

}  // namespace app
