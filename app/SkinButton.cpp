/*
 * Keeps the chosen skin in the settings store alone: ClickButton writes it and each button's
 * onUpdate compares it with its own code, so buttons need no links to each other.
 */
#include "app/SkinButton.h"

#include "app/Names.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"

namespace app {

void SkinButton::Reflect(rt::TypeBuilder<SkinButton>& t) {
  t.name("SkinButton").describe("Chooses a character skin; its mark shows while that skin is chosen.");
  t.field("Skin_Code", &SkinButton::Skin_Code).range(0, 1000).describe("The skin this button chooses");
  t.field("Mark", &SkinButton::Mark).describe("Shown while this skin is the chosen one");
  t.op("ClickButton", &SkinButton::ClickButton);
}

void SkinButton::ClickButton() { rt::Engine::current().settings().setInt(names::kSkinKey, Skin_Code); }

void SkinButton::onUpdate() {
  rt::GameObject* mark = Mark.get();
  if (!mark) return;
  // With nothing saved the default 0 marks the button of skin 0.
  bool chosen = rt::Engine::current().settings().getInt(names::kSkinKey, 0) == Skin_Code;
  if (mark->activeSelf() != chosen) mark->setActive(chosen);
}

}  // namespace app
