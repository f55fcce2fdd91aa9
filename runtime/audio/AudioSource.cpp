/*
 * Lets a component play clips through its stage's audio system, which keeps the voices; this class
 * holds just the pitch and volume. Starting a clip stops no earlier one, while stop and disabling
 * the component end all its voices together.
 */
#include "runtime/audio/AudioSource.h"

#include <algorithm>

#include "runtime/audio/AudioSystem.h"
#include "runtime/core/Stage.h"
#include "runtime/core/Reflection.h"

namespace rt {

namespace {
// Clamps into [lo, hi]; NaN becomes lo.
float clampOr(float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; }
}  // namespace

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.name("AudioSource").describe("Plays sound clips as overlapping one-shot voices.");
  t.field("pitch", &AudioSource::pitch_).range(0, kMaxPitch).describe("Playback speed of every voice (1: as recorded)");
  t.field("volume", &AudioSource::volume_).range(0, 1).describe("Loudness of every voice");
}

// Keeps the range declared in Reflect; a NaN pitch becomes 0.
void AudioSource::setPitch(float pitch) { pitch_ = clampOr(pitch, 0, kMaxPitch); }

void AudioSource::setVolume(float volume) { volume_ = clampOr(volume, 0, 1); }

void AudioSource::playOneShot(const ClipRef& clip, float volumeScale) {
  if (!clip) raiseMissingReference("sound clip");
  // The scale may exceed 1 to boost a clip, but the cap keeps it finite: infinity becomes 1e6, and
  // negative or NaN scales become 0.
  stage().audio().play(*this, clip, clampOr(volumeScale, 0, 1e6f));
}

void AudioSource::stop() { stage().audio().stopVoices(*this); }

size_t AudioSource::playingVoices() const { return stage().audio().voiceCount(this); }

void AudioSource::onDisable() { stage().audio().stopVoices(*this); }

}  // namespace rt
