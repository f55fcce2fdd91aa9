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

// The library's component types, each named once: registered in this order, and each typeOf emitted out of
// line for files that add these components through GameObject.h alone.
#define RT_RUNTIME_COMPONENT_TYPES(X) \
  X(rt::Camera)         \
  X(rt::SpriteRenderer) \
  X(rt::AudioSource)    \
  X(rt::Animator)       \
  X(rt::UIRect)         \
  X(rt::Canvas)         \
  X(rt::Image)          \
  X(rt::Panel)          \
  X(rt::Text)           \
  X(rt::Button)         \
  X(rt::Selector)       \
  X(rt::Accessible)     \
  X(rt::KeyboardFocus)

namespace rt {

void registerRuntimeTypes() { RT_RUNTIME_COMPONENT_TYPES(RT_REGISTER_TYPE) }

}  // namespace rt

RT_RUNTIME_COMPONENT_TYPES(RT_EMIT_TYPE_OF)
