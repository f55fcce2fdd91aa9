/*
 * PlaySound reaches the audio source through the handle that onStart fetches once, so onStart must
 * have run before the first tap; the tap is counted only after the play call returns.
 */
#include "app/OtherSound.h"

#include "app/AdCounter.h"
#include "runtime/audio/ClipField.h"
#include "runtime/core/Reflection.h"

namespace app {

void OtherSound::Reflect(rt::TypeBuilder<OtherSound>& t) {
  t.name("OtherSound").describe("Plays one clip and counts the tap into the ad counter.");
  t.field("Sound", &OtherSound::Sound).describe("The clip this control plays");
  t.op("PlaySound", &OtherSound::PlaySound);
}

void OtherSound::onStart() { Speaker = getComponent<rt::AudioSource>(); }

void OtherSound::PlaySound() {
  Speaker->playOneShot(Sound, 1.0f);
  addToAdCounter();
}

}  // namespace app
