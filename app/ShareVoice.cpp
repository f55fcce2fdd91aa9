/*
 * Joins the scene's voice effect to the recorder: onStart must find the GameSystem before a tap
 * runs Share.
 */
#include "app/ShareVoice.h"

#include "app/Lookup.h"
#include "app/Names.h"
#include "app/SoundManager.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/core/Reflection.h"

namespace app {

void ShareVoice::Reflect(rt::TypeBuilder<ShareVoice>& t) {
  t.name("ShareVoice").describe("The share control: saves the recording at the scene's voice effect pitch to a file.");
  t.field("GameSystem", &ShareVoice::GameSystem).header("Looked up at start-up").describe("The scene's GameSystem");
  t.op("Share", &ShareVoice::Share);
}

void ShareVoice::onStart() { GameSystem = componentOn<app::GameSystem>(names::kSystemObject); }

// The code is read at the tap, and the pitch comes from the table the sound buttons use.
void ShareVoice::Share() {
  rt::Engine::current().audio().recorder().share(voiceEffectPitch(GameSystem->Sound_Code_True));
}

}  // namespace app
