#pragma once
// The share control: saves the recording as heard in the scene's voice (at
// its pitch) into a sound file to send; where it went, or why it could not,
// is shown by the microphone control's message and logged.
#include "app/GameSystem.h"
#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Renders the recording at the voice effect's pitch into a file.
class ShareVoice : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<ShareVoice>& t);

  /// The scene's GameSystem, read for the voice effect (looked up at start-up).
  rt::Handle<app::GameSystem> GameSystem;

  /// The control's tap.
  void Share();

 protected:
  void onStart() override;
};

}  // namespace app
