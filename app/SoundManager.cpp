/*
 * Plays a button's clip at the scene's voice effect and triggers the character. onStart finds the
 * objects involved, onUpdate copies the effect code and sets the speaker's pitch, and a tap then
 * uses that copy to pick the clip. Taps also advance an ad counter held outside this class.
 */
#include "app/SoundManager.h"

#include "app/AdCounter.h"
#include "app/Lookup.h"
#include "app/Names.h"
#include "app/PlayMode.h"
#include "runtime/audio/ClipField.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"

namespace app {

// Code 0 and unlisted codes keep the normal pitch of 1. ShareVoice uses this table too, so a
// change here also alters shared recordings.
float voiceEffectPitch(int code) {
  switch (code) {
    case 1: return 1.5f;
    case 2: return 2.5f;
    case 3: return 0.5f;
    case 4: return 0.25f;
    default: return 1.0f;
  }
}

void SoundManager::Reflect(rt::TypeBuilder<SoundManager>& t) {
  t.name("SoundManager").describe("A sound button: plays its clip of the scene's voice effect and fires the character.");
  // Codes out of range are refused at load with their place, rather than failing at every tap.
  t.field("Button_Code", &SoundManager::Button_Code)
      .range(0, names::kSoundButtons - 1)
      .describe("Which of the five buttons this is, 0 to 4");
  t.field("SoundEffect_Code", &SoundManager::SoundEffect_Code)
      .range(0, names::kVoiceEffects - 1)
      .describe("Active voice effect code (copied from GameSystem every frame)");
  t.field("Sound_A0", &SoundManager::Sound_A0).header("Clips by voice effect code").describe("Clips of button 0");
  t.field("Sound_A1", &SoundManager::Sound_A1).describe("Clips of button 1");
  t.field("Sound_A2", &SoundManager::Sound_A2).describe("Clips of button 2");
  t.field("Sound_A3", &SoundManager::Sound_A3).describe("Clips of button 3");
  t.field("Sound_A4", &SoundManager::Sound_A4).describe("Clips of button 4");
  t.field("GameSystem", &SoundManager::GameSystem).header("Looked up at start-up").describe("The scene's GameSystem");
  t.field("Player", &SoundManager::Player).describe("The character's animation controller");
  t.field("AD", &SoundManager::AD).describe("The scene's ad manager");
  t.field("ShowAD", &SoundManager::ShowAD).describe("The ad counter as the last tap wrote it");
  t.op("SoundButton", &SoundManager::SoundButton);
}

const std::vector<rt::ClipRef>& SoundManager::clips(int buttonCode) const {
  switch (buttonCode) {
    case 0: return Sound_A0;
    case 1: return Sound_A1;
    case 2: return Sound_A2;
    case 3: return Sound_A3;
    case 4: return Sound_A4;
    default: break;
  }
  RT_ASSERT(false, "a sound button code is 0 to 4");
  return Sound_A0;  // not reached
}

// Speaker comes from this button's own object, the rest from named objects. The lookups replace
// handles set by scene data.
void SoundManager::onStart() {
  Player = componentOn<rt::Animator>(names::kCharacterObject);
  GameSystem = componentOn<app::GameSystem>(names::kSystemObject);
  Speaker = getComponent<rt::AudioSource>();
  AD = componentOn<ads::AdManager>(names::kSystemObject);
}

void SoundManager::onUpdate() {
  SoundEffect_Code = GameSystem->Sound_Code_True;
  Speaker->setPitch(voiceEffectPitch(SoundEffect_Code));
}

void SoundManager::SoundButton() {
  ShowAD = addToAdCounter();
  // The counter restarts whether or not an ad appears, while ShowAD keeps the value that reached
  // the threshold.
  if (ShowAD >= kAdThreshold) {
    rt::Engine::current().settings().setInt(names::kAdCounterKey, 0);
    AD->TryShowInterstitial();
  }
  int b = Button_Code;
  // Stops a bad code before clips() would assert; the tap has already been counted.
  if (b < 0 || b >= names::kSoundButtons) return;
  // The button picks the list and the effect code the entry, so button 2 under effect 3 plays
  // Sound_A2[3].
  const rt::ClipRef& clip = rt::at(clips(b), SoundEffect_Code);
  if (restartsSounds()) Speaker->stop();
  Speaker->playOneShot(clip, 1.0f);
  // Triggers and log lines are indexed by button, so both tables must keep button order.
  Player->setTrigger(rt::at(names::kSoundTriggers, b));
  rt::Log::info(rt::at(names::kSoundLogLines, b));
}

}  // namespace app
