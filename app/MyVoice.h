#pragma once
// The "My voice" button: plays the person's recording at the pitch of the
// scene's voice effect, as a sound button plays its clip, and fires the
// character's "My voice" trigger. It does not count into the ad counter, so
// the five sound buttons' ad pacing is what it was. Until something has been
// recorded the button is drawn faded and a tap only logs that.
#include "app/GameSystem.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/draw/Animator.h"
#include "runtime/ui/Image.h"

namespace app {

/// Plays the recording through the audio output on its own object.
class MyVoice : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<MyVoice>& t);

  /// The scene's GameSystem, read for the voice effect (looked up at start-up).
  rt::Handle<app::GameSystem> GameSystem;
  /// The character's animation controller (looked up at start-up).
  rt::Handle<rt::Animator> Player;

  /// The button's tap.
  void PlayVoice();

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  rt::Handle<rt::AudioSource> Speaker;
  rt::Handle<rt::Image> Face;  // the button's own image, faded while there is nothing to play
};

}  // namespace app
