#pragma once
// The settings panel's steps that GameSystem and BackBtn share: both close the
// panel the same way, behind a transition without a scene change.
#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/ui/Button.h"

namespace transitions {
class Transitioner;
}

namespace app::panel {

/// Seconds from the back tap to the close step; fixed, whatever the open delay is.
inline constexpr float kCloseDelay = 0.5f;

/// The shared transition manager; raises the runtime's error when there is none (the manager logs its own error).
transitions::Transitioner& transitioner();
/// Close sequence: disables the back button, covers the screen and schedules the owner's "T2" after kCloseDelay.
void closeSequence(rt::Component& owner, const rt::Handle<rt::Button>& back);
/// Close step: takes the settings button, hides the panel, uncovers the screen, then enables the settings button.
void closeStep(const rt::Handle<rt::GameObject>& panel);

}  // namespace app::panel
