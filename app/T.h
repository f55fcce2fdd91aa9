#pragma once
// A keyboard aid for the game clock: while Q, W or E is held the time scale is
// set to 0, 0.3 or 1; the keys are tested in that order, so the last held wins.
// The scale stays when the key is released: no key held changes nothing.
#include "runtime/core/Component.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Sets the time scale from the Q, W and E keys every frame.
class T : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<T>& t);

 protected:
  void onUpdate() override;
};

}  // namespace app
