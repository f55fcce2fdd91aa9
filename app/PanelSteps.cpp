/*
 * Closes a panel in two timed halves behind a transition: the first disables the back button, the
 * second enables the settings button.
 */
#include "app/PanelSteps.h"

#include "app/Lookup.h"
#include "app/Names.h"
#include "transitions/Transitioner.h"

namespace app::panel {

transitions::Transitioner& transitioner() {
  return *rt::Handle<transitions::Transitioner>(transitions::Transitioner::Instance());
}

void closeSequence(rt::Component& owner, const rt::Handle<rt::Button>& back) {
  back->setEnabled(false);
  transitioner().TransitionOutNoSceneSwitch();
  owner.invoke("T2", kCloseDelay);
}

void closeStep(const rt::Handle<rt::GameObject>& panel) {
  // Looked up before anything changes, so a lookup that throws leaves the panel still shown.
  rt::Handle<rt::Button> settings = componentOn<rt::Button>(names::kSettingsButton);
  panel->setActive(false);
  transitioner().TransitionInNoSceneSwitch();
  settings->setEnabled(true);
}

}  // namespace app::panel
