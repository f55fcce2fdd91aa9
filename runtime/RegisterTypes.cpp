#include "runtime/RegisterTypes.h"

#include "runtime/Animator.h"
#include "runtime/AudioSource.h"
#include "runtime/Camera.h"
#include "runtime/Reflection.h"
#include "runtime/SpriteRenderer.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIRect.h"

namespace rt {

void registerRuntimeTypes() {
  typeOf<Camera>();
  typeOf<SpriteRenderer>();
  typeOf<AudioSource>();
  typeOf<Animator>();
  typeOf<UIRect>();
  typeOf<Canvas>();
  typeOf<Image>();
  typeOf<Panel>();
  typeOf<Text>();
  typeOf<Button>();
  typeOf<Selector>();
}

}  // namespace rt
