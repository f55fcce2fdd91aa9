#pragma once
// An audio output on a scene object: a pitch and a volume that apply to every
// voice it plays, for as long as the voice plays.
#include "runtime/core/Component.h"
#include "runtime/core/FieldTraits.h"
#include "runtime/core/ReflectFwd.h"

namespace rt {

/// Plays clips as one-shot voices through the engine's audio system (AudioSystem.h).
class AudioSource : public Component {
 public:
  /// The highest accepted pitch.
  static constexpr float kMaxPitch = 3.0f;
  static void Reflect(TypeBuilder<AudioSource>& t);

  /// Playback speed factor of this output's voices (1: as recorded).
  float pitch() const { return pitch_; }
  /// Sets the pitch, clamped to [0, kMaxPitch] (NaN counts as 0); playing voices follow it.
  void setPitch(float pitch);
  /// Loudness factor of this output's voices.
  float volume() const { return volume_; }
  /// Sets the volume, clamped to [0, 1] (NaN counts as 0); playing voices follow it.
  void setVolume(float volume);
  /// Plays clip once as a new voice, overlapping what already plays here; a null clip raises the runtime's error.
  void playOneShot(const ClipRef& clip, float volumeScale = 1.0f);
  /// Ends every voice of this output at once.
  void stop();
  /// Number of this output's voices still playing.
  size_t playingVoices() const;

 protected:
  void onDisable() override;

 private:
  float pitch_ = 1;
  float volume_ = 1;
};

}  // namespace rt
