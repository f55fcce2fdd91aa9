#include "app/Register.h"

#include "app/BackBtn.h"
#include "app/CharacterSkin.h"
#include "app/GameSystem.h"
#include "app/OtherSound.h"
#include "app/RandomCameraColor.h"
#include "app/SceneLoad.h"
#include "app/SkinButton.h"
#include "app/SoundChooseButton.h"
#include "app/SoundManager.h"
#include "app/T.h"
#include "app/camColor.h"
#include "runtime/Reflection.h"

namespace app {

void registerAppTypes() {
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
}

}  // namespace app
