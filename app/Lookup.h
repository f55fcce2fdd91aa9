#pragma once
// Fixed-name lookups of the app's components. A failed lookup raises the
// runtime's error, which ends the current start-up step, frame step or tap.
#include <string>

#include "runtime/Engine.h"
#include "runtime/base/Error.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"

namespace app {

/// The scene object of a fixed name; raises the runtime's error naming it when the loaded scenes have none.
inline rt::GameObject& requireObject(const char* name) {
  rt::GameObject* go = rt::Engine::current().find(name);
  if (!go) throw rt::RuntimeError(std::string("no scene object named '") + name + "' in the loaded scenes");
  return *go;
}

/// The first component of type C on the object of a fixed name (an empty handle when the object has none).
template <class C>
rt::Handle<C> componentOn(const char* objectName) {
  return requireObject(objectName).getComponent<C>();
}

}  // namespace app
