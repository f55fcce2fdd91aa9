/*
 * Opens the settings panel in two steps around the screen transition, and keeps one of its three
 * sub-menus chosen. A tap handler disables its button and covers the screen; the visible change
 * waits for a later step, T1 to open or T2 to close. Both steps use the handles onStart looks up,
 * so it has to run first.
 */
#include "app/GameSystem.h"

#include "app/Lookup.h"
#include "app/Names.h"
#include "app/PanelSteps.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"
#include "transitions/Transitioner.h"

namespace app {

void GameSystem::Reflect(rt::TypeBuilder<GameSystem>& t) {
  t.name("GameSystem").describe("The scene's system component: voice effect code, settings panel and portrait lock.");
  t.field("UI_2", &GameSystem::UI_2).describe("The settings panel (looked up by name at start-up)");
  t.field("Sound_Code_True", &GameSystem::Sound_Code_True).range(0, names::kVoiceEffects - 1).describe("Voice effect code of this scene, 0 to 4");
  t.field("Time", &GameSystem::Time).range(0, 3600).describe("Seconds from the settings tap to the panel's open step");
  t.field("Back", &GameSystem::Back).describe("The panel's back button (looked up by name at start-up)");
  t.field("SoundMenu", &GameSystem::SoundMenu).header("Sub-menus").describe("The sound sub-menu");
  t.field("BGMenu", &GameSystem::BGMenu).describe("The background sub-menu");
  t.field("SkinMenu", &GameSystem::SkinMenu).describe("The skin sub-menu");
  t.op("OnSettingButton", &GameSystem::OnSettingButton);
  t.op("OnSettingButtonBack", &GameSystem::OnSettingButtonBack);
  t.op("T1", &GameSystem::T1);
  t.op("T2", &GameSystem::T2);
  t.op("OnBGButton", &GameSystem::OnBGButton);
  t.op("OnSkinButton", &GameSystem::OnSkinButton);
}

void GameSystem::onStart() {
  // A missing object raises an error here, which ends start-up before the panel is hidden.
  Back = componentOn<rt::Button>(names::kBackButton);
  UI_2 = &requireObject(names::kSettingsPanel);
  UI_2->setActive(false);
}

void GameSystem::onUpdate() { engine().screen().setOrientation(rt::Orientation::Portrait); }

void GameSystem::OnSettingButton() {
  componentOn<rt::Button>(names::kSettingsButton)->setEnabled(false);
  panel::transitioner().TransitionOutNoSceneSwitch();
  // The step is scheduled by its name as text, so renaming T1 means changing this string too.
  invoke("T1", Time);
}

void GameSystem::T1() {
  UI_2->setActive(true);
  Back->setEnabled(true);
  panel::transitioner().TransitionInNoSceneSwitch();
}

void GameSystem::OnSettingButtonBack() { panel::closeSequence(*this, Back); }

void GameSystem::T2() { panel::closeStep(UI_2); }

void GameSystem::showMenus(bool sound, bool background, bool skin) {
  SoundMenu->setActive(sound);
  BGMenu->setActive(background);
  SkinMenu->setActive(skin);
}

// Opening either sub-menu clears the other's flag, so at most one flag is 1. With the skin menu
// open (0, 1), a tap here gives (1, 0) and shows the background menu; the next gives (0, 0) and
// the sound menu.
void GameSystem::OnBGButton() {
  if (BGMenu_Open == 1) {
    BGMenu_Open = 0;
    showMenus(true, false, false);
  } else if (BGMenu_Open == 0) {
    BGMenu_Open = 1;
    SkinMenu_Open = 0;
    showMenus(false, true, false);
  }
}

void GameSystem::OnSkinButton() {
  if (SkinMenu_Open == 1) {
    SkinMenu_Open = 0;
    showMenus(true, false, false);
  } else if (SkinMenu_Open == 0) {
    BGMenu_Open = 0;
    SkinMenu_Open = 1;
    showMenus(false, false, true);
  }
}

}  // namespace app
