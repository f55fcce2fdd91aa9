/*
 * Keeps the character dressed in the skin code held in the settings, read again on each update so
 * that a newly saved code shows without a restart. onUpdate() passes a changed code to apply(),
 * which copies the template's sprite and animator states onto this object.
 */
#include "app/CharacterSkin.h"

#include <string>

#include "app/Names.h"
#include "runtime/draw/Animator.h"
#include "runtime/Engine.h"
#include "runtime/base/Error.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SpriteRenderer.h"

namespace app {

void CharacterSkin::Reflect(rt::TypeBuilder<CharacterSkin>& t) {
  t.name("CharacterSkin").describe("Dresses the character in the skin saved by the skin buttons.");
  t.field("Skins", &CharacterSkin::Skins)
      .describe("Skin templates by skin code, each with an Animator (its states) and a SpriteRenderer (its rest sprite)");
  t.field("Skin_Code", &CharacterSkin::Skin_Code).describe("The skin shown (written from the settings)");
}

void CharacterSkin::onStart() { onUpdate(); }

void CharacterSkin::onUpdate() {
  int saved = rt::Engine::current().settings().getInt(names::kSkinKey, 0);
  int code = shownSkin(saved, static_cast<int>(Skins.size()));
  if (code != Skin_Code) apply(code);
}

void CharacterSkin::apply(int code) {
  // Stored before anything can throw, so a broken template is reported once and not on every
  // update with the same code.
  Skin_Code = code;
  if (Skins.empty()) return;
  // The index is unchecked: code must lie within Skins, whose size onUpdate() hands to
  // shownSkin().
  rt::GameObject* skin = Skins[static_cast<size_t>(code)].get();
  if (!skin) throw rt::RuntimeError("skin " + std::to_string(code) + " has no template");
  // The sprite is optional on either side, while a missing Animator is an error.
  if (auto* from = skin->getComponent<rt::SpriteRenderer>())
    if (auto* to = getComponent<rt::SpriteRenderer>()) to->setSprite(from->sprite());
  auto* from = skin->getComponent<rt::Animator>();
  auto* to = getComponent<rt::Animator>();
  if (!from || !to) throw rt::RuntimeError("skin " + std::to_string(code) + " and the character both need an Animator");
  to->setStates(from->states());
}

}  // namespace app
