#pragma once
// The stop control: ends every sound that plays, of every button, at once.
#include "runtime/core/Component.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Stops every voice of the engine's audio.
class StopSounds : public rt::Component {
 public:
  /// Registers the type's operation by name for scene data.
  static void Reflect(rt::TypeBuilder<StopSounds>& t);

  /// The control's tap: every voice ends, so the next mixed frame is silent.
  void StopAll();
};

}  // namespace app
