/*
 * Plays the recorder's current clip through this object's audio source and triggers the
 * character's animation. onStart finds the handles the other methods use; onUpdate then sets pitch
 * and fading each frame, so a new recording or effect code needs no notification.
 */
#include "app/MyVoice.h"

#include "app/Lookup.h"
#include "app/Names.h"
#include "app/PlayMode.h"
#include "app/SoundManager.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"

namespace app {

namespace {
constexpr float kFadedAlpha = 0.4f;
}

void MyVoice::Reflect(rt::TypeBuilder<MyVoice>& t) {
  t.name("MyVoice").describe("The \"My voice\" button: plays the recording at the scene's voice effect pitch.");
  t.field("GameSystem", &MyVoice::GameSystem).header("Looked up at start-up").describe("The scene's GameSystem");
  t.field("Player", &MyVoice::Player).describe("The character's animation controller");
  t.op("PlayVoice", &MyVoice::PlayVoice);
}

void MyVoice::onStart() {
  Player = componentOn<rt::Animator>(names::kCharacterObject);
  GameSystem = componentOn<app::GameSystem>(names::kSystemObject);
  Speaker = getComponent<rt::AudioSource>();
  Face = getComponent<rt::Image>();
}

void MyVoice::onUpdate() {
  Speaker->setPitch(voiceEffectPitch(GameSystem->Sound_Code_True));
  if (rt::Image* face = Face.get()) {
    // Only the alpha changes; the image keeps its own red, green and blue.
    rt::Color c = face->color();
    c.a = rt::Engine::current().audio().recorder().recordingClip() ? 1.0f : kFadedAlpha;
    face->setColor(c);
  }
}

void MyVoice::PlayVoice() {
  const rt::ClipRef& clip = rt::Engine::current().audio().recorder().recordingClip();
  // Leaves before the trigger, so the character stays still when there is nothing to play.
  if (!clip) {
    rt::Log::info("my voice: nothing is recorded yet");
    return;
  }
  // Stopping must come before the new shot; without it the new sound overlaps the one still
  // playing.
  if (restartsSounds()) Speaker->stop();
  Speaker->playOneShot(clip, 1.0f);
  Player->setTrigger(names::kMyVoiceTrigger);
  rt::Log::info(names::kMyVoiceLogLine);
}

}  // namespace app
