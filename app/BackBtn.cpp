#include "app/BackBtn.h"

#include "app/Lookup.h"
#include "app/Names.h"
#include "app/PanelSteps.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"

namespace app {

void BackBtn::Reflect(rt::TypeBuilder<BackBtn>& t) {
  t.name("BackBtn").describe("Closes the settings panel behind a transition.");
  t.field("Back", &BackBtn::Back).describe("The panel's back button (looked up by name at start-up)");
  t.field("UI_2", &BackBtn::UI_2).describe("The settings panel (looked up by name at start-up)");
  t.op("OnSettingButtonBack", &BackBtn::OnSettingButtonBack);
  t.op("T2", &BackBtn::T2);
}

void BackBtn::onStart() {
  // Nothing here uses the panel, so a missing one is met at its first use (the close step), not here.
  UI_2 = rt::Engine::current().find(names::kSettingsPanel);
  Back = componentOn<rt::Button>(names::kBackButton);
}

void BackBtn::OnSettingButtonBack() { panel::closeSequence(*this, Back); }

void BackBtn::T2() { panel::closeStep(UI_2); }

}  // namespace app
