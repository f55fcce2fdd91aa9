#pragma once
// Gives the main camera one random colour, drawn by hue, saturation and value,
// when it enters the scene.
#include "runtime/core/Component.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// One-shot random background colour of the main camera.
class RandomCameraColor : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<RandomCameraColor>& t);

 protected:
  void onStart() override;
};

}  // namespace app
