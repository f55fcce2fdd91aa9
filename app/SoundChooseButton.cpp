/*
 * Turns a tap into a scene change, with an ad step before it; onStart must find the ad manager
 * first.
 */
#include "app/SoundChooseButton.h"

#include "app/Lookup.h"
#include "app/Names.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"

namespace app {

void SoundChooseButton::Reflect(rt::TypeBuilder<SoundChooseButton>& t) {
  t.name("SoundChooseButton").describe("Chooses a voice effect: one interstitial pacing step, then its scene.");
  t.field("Choose_Code", &SoundChooseButton::Choose_Code).describe("Build index of the voice effect's scene");
  t.op("ClickButton", &SoundChooseButton::ClickButton);
}

void SoundChooseButton::onStart() { AD = componentOn<ads::AdManager>(names::kSystemObject); }

void SoundChooseButton::ClickButton() {
  // The load is requested whether or not an ad appears.
  AD->TryShowInterstitial();
  rt::Engine::current().scenes().loadScene(Choose_Code);
}

}  // namespace app
