#include "app/Register.h"

#include "app/BackBtn.h"
#include "app/CharacterSkin.h"
#include "app/GameSystem.h"
#include "app/MotionButton.h"
#include "app/MicButton.h"
#include "app/MyVoice.h"
#include "app/OtherSound.h"
#include "app/RandomCameraColor.h"
#include "app/SceneLoad.h"
#include "app/ShareVoice.h"
#include "app/SkinButton.h"
#include "app/SoundChooseButton.h"
#include "app/SoundManager.h"
#include "app/StopSounds.h"
#include "app/T.h"
#include "app/camColor.h"
#include "runtime/core/Reflection.h"

// The library's component types, each named once: registered in this order, and each typeOf emitted out of
// line for files that add these components through GameObject.h alone.
#define APP_COMPONENT_TYPES(X) \
  X(app::GameSystem)        \
  X(app::SoundManager)      \
  X(app::OtherSound)        \
  X(app::BackBtn)           \
  X(app::camColor)          \
  X(app::RandomCameraColor) \
  X(app::SceneLoad)         \
  X(app::SoundChooseButton) \
  X(app::T)                 \
  X(app::CharacterSkin)     \
  X(app::SkinButton)        \
  X(app::MotionButton)      \
  X(app::MyVoice)           \
  X(app::MicButton)         \
  X(app::StopSounds)        \
  X(app::ShareVoice)

namespace app {

void registerAppTypes() { APP_COMPONENT_TYPES(RT_REGISTER_TYPE) }

}  // namespace app

APP_COMPONENT_TYPES(RT_EMIT_TYPE_OF)
