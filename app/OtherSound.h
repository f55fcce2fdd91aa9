#pragma once
// A plain sound control: plays its one clip and counts into the ad counter,
// without ever taking an interstitial step itself.
#include "runtime/audio/AudioSource.h"
#include "runtime/core/Component.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Plays one clip through the audio output on its own object and counts the tap.
class OtherSound : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<OtherSound>& t);

  /// The one clip of this control.
  rt::ClipRef Sound;

  /// The control's tap: plays the clip, then adds 1 to the ad counter.
  void PlaySound();

 protected:
  void onStart() override;

 private:
  rt::Handle<rt::AudioSource> Speaker;
};

}  // namespace app
