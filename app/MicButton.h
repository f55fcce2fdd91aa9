#pragma once
// The microphone control: a tap starts a take, the next tap ends it (a take
// also ends by itself after VoiceRecorder::kMaxSeconds). While it records,
// the control is tinted, its level meter follows the microphone and its
// counter shows the seconds; a refused or missing microphone shows the
// recorder's one plain sentence in the message text, and the board goes on.
#include "runtime/core/Component.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/Image.h"

namespace app {

/// Starts and ends takes of the engine's voice recorder, and shows how one goes.
class MicButton : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<MicButton>& t);

  /// A bar whose width follows the level while recording (hidden otherwise; none: no meter).
  rt::Handle<rt::GameObject> Meter;
  /// A text showing the seconds recorded, or the recording's length when idle (none: not shown).
  rt::Handle<rt::GameObject> Seconds;
  /// A text showing why recording was refused (none: not shown).
  rt::Handle<rt::GameObject> Message;

  /// The control's tap: starts a take, or ends the one in progress.
  void Toggle();

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  rt::Handle<rt::Image> Face;
  rt::Color idle_;
  float meterWidth_ = 0;  // the meter's width in the scene: its width at full level
};

}  // namespace app
