/*
 * Passes each of the app's component types to rt::typeOf, then emits a matching out-of-line copy
 * for each below the namespace. The two lists name the same types in the same order, so a new
 * component needs its include, a line in registerAppTypes and an RT_EMIT_TYPE_OF line with its
 * qualified name.
 */
#include "app/Register.h"

#include "app/BackBtn.h"
#include "app/CharacterSkin.h"
#include "app/GameSystem.h"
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

namespace app {

void registerAppTypes() {
  // The results are dropped because the calls are made for their registering effect. A type left
  // out here is not registered by this function, even if its macro line is present.
  rt::typeOf<GameSystem>();
  rt::typeOf<SoundManager>();
  rt::typeOf<OtherSound>();
  rt::typeOf<BackBtn>();
  rt::typeOf<camColor>();
  rt::typeOf<RandomCameraColor>();
  rt::typeOf<SceneLoad>();
  rt::typeOf<SoundChooseButton>();
  rt::typeOf<T>();
  rt::typeOf<CharacterSkin>();
  rt::typeOf<SkinButton>();
  rt::typeOf<MyVoice>();
  rt::typeOf<MicButton>();
  rt::typeOf<StopSounds>();
  rt::typeOf<ShareVoice>();
}

}  // namespace app

// Out-of-line copies for files that add these components through GameObject.h alone.
RT_EMIT_TYPE_OF(app::GameSystem)
RT_EMIT_TYPE_OF(app::SoundManager)
RT_EMIT_TYPE_OF(app::OtherSound)
RT_EMIT_TYPE_OF(app::BackBtn)
RT_EMIT_TYPE_OF(app::camColor)
RT_EMIT_TYPE_OF(app::RandomCameraColor)
RT_EMIT_TYPE_OF(app::SceneLoad)
RT_EMIT_TYPE_OF(app::SoundChooseButton)
RT_EMIT_TYPE_OF(app::T)
RT_EMIT_TYPE_OF(app::CharacterSkin)
RT_EMIT_TYPE_OF(app::SkinButton)
RT_EMIT_TYPE_OF(app::MyVoice)
RT_EMIT_TYPE_OF(app::MicButton)
RT_EMIT_TYPE_OF(app::StopSounds)
RT_EMIT_TYPE_OF(app::ShareVoice)
