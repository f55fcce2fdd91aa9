/*
 * Hands load_code, which scene data can set by name through the reflected field, to the engine's
 * scene list when OnClick runs.
 */
#include "app/SceneLoad.h"

#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"

namespace app {

void SceneLoad::Reflect(rt::TypeBuilder<SceneLoad>& t) {
  t.name("SceneLoad").describe("Loads another scene on tap.");
  t.field("load_code", &SceneLoad::load_code).describe("Build index of the scene to load");
  t.op("OnClick", &SceneLoad::OnClick);
}

void SceneLoad::OnClick() { rt::Engine::current().scenes().loadScene(load_code); }

}  // namespace app
