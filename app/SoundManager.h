#pragma once
// A sound button of the sound board. A tap counts into the ad counter (taking
// an interstitial step at 30 or more), plays the button's clip of the scene's
// voice effect at that effect's pitch, fires the character's trigger of the
// button and logs the button's line.
#include <vector>

#include "ads/AdManager.h"
#include "app/GameSystem.h"
#include "runtime/draw/Animator.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/core/Component.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// The audio output's pitch under a voice effect code: 1.0, 1.5, 2.5, 0.5, 0.25 for codes 0 to 4, else 1.0.
float voiceEffectPitch(int code);

/// A sound button; plays through the audio output on its own object.
class SoundManager : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<SoundManager>& t);

  /// Which of the five buttons this is, 0 to 4.
  int Button_Code = 0;
  /// The active voice effect code, copied from the scene's GameSystem every frame.
  int SoundEffect_Code = 0;
  /// Clips of button 0, indexed by voice effect code.
  std::vector<rt::ClipRef> Sound_A0;
  /// Clips of button 1, indexed by voice effect code.
  std::vector<rt::ClipRef> Sound_A1;
  /// Clips of button 2, indexed by voice effect code.
  std::vector<rt::ClipRef> Sound_A2;
  /// Clips of button 3, indexed by voice effect code.
  std::vector<rt::ClipRef> Sound_A3;
  /// Clips of button 4, indexed by voice effect code.
  std::vector<rt::ClipRef> Sound_A4;
  /// The scene's GameSystem (looked up at start-up).
  rt::Handle<app::GameSystem> GameSystem;
  /// The character's animation controller (looked up at start-up).
  rt::Handle<rt::Animator> Player;
  /// The scene's ad manager (looked up at start-up).
  rt::Handle<ads::AdManager> AD;
  /// The ad counter as the last tap read and wrote it.
  int ShowAD = 0;

  /// The button's tap.
  void SoundButton();
  /// The clip array of a button code (codes 0 to 4).
  const std::vector<rt::ClipRef>& clips(int buttonCode) const;

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  rt::Handle<rt::AudioSource> Speaker;
};

}  // namespace app
