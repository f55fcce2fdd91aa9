#pragma once
// Dresses the character in the skin saved in the settings store: each skin is a
// template carrying an Animator whose states (with their sprite frames) the
// character takes over, and a SpriteRenderer whose sprite it shows at rest.
// The saved choice is read every frame, so a skin chosen in the settings panel
// shows at once, and in every scene.
#include <vector>

#include "runtime/core/Component.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Shows the saved skin on its object's Animator and SpriteRenderer.
class CharacterSkin : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<CharacterSkin>& t);

  /// The skins, by skin code.
  std::vector<rt::TemplateRef> Skins;
  /// The skin shown (the saved code; a saved code without a skin shows skin 0).
  int Skin_Code = -1;

  /// The skin shown for a saved code: the code itself when it names a skin, else 0.
  static int shownSkin(int saved, int skinCount) { return saved >= 0 && saved < skinCount ? saved : 0; }

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  void apply(int code);
};

}  // namespace app
