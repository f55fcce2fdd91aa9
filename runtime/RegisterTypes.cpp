#include "runtime/RegisterTypes.h"

#include "runtime/draw/Animator.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/draw/Camera.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/ui/Accessible.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/KeyboardFocus.h"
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
  typeOf<Accessible>();
  typeOf<KeyboardFocus>();
}

}  // namespace rt

// Out-of-line copies for files that add these components through GameObject.h alone.
RT_EMIT_TYPE_OF(rt::Camera)
RT_EMIT_TYPE_OF(rt::SpriteRenderer)
RT_EMIT_TYPE_OF(rt::AudioSource)
RT_EMIT_TYPE_OF(rt::Animator)
RT_EMIT_TYPE_OF(rt::UIRect)
RT_EMIT_TYPE_OF(rt::Canvas)
RT_EMIT_TYPE_OF(rt::Image)
RT_EMIT_TYPE_OF(rt::Panel)
RT_EMIT_TYPE_OF(rt::Text)
RT_EMIT_TYPE_OF(rt::Button)
RT_EMIT_TYPE_OF(rt::Selector)
RT_EMIT_TYPE_OF(rt::Accessible)
RT_EMIT_TYPE_OF(rt::KeyboardFocus)
