#pragma once
// The controller of a scene as a whole, on the scene's system object: the
// scene's voice effect code, the settings panel with its three sub-menus, and
// the portrait lock of the screen.
#include "runtime/core/Component.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/Button.h"

namespace app {

/// The scene's system component: voice effect code, settings panel and portrait lock.
class GameSystem : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<GameSystem>& t);

  /// The settings panel as a whole (looked up at start-up).
  rt::Handle<rt::GameObject> UI_2;
  /// The voice effect code of this scene (0 to 4).
  int Sound_Code_True = 0;
  /// Seconds from the settings tap to the open step.
  float Time = 0;
  /// The panel's back button (looked up at start-up).
  rt::Handle<rt::Button> Back;
  /// The sound sub-menu.
  rt::Handle<rt::GameObject> SoundMenu;
  /// The background sub-menu.
  rt::Handle<rt::GameObject> BGMenu;
  /// The skin sub-menu.
  rt::Handle<rt::GameObject> SkinMenu;

  /// Settings tap: disables the settings button, covers the screen and schedules T1 after Time seconds.
  void OnSettingButton();
  /// Back tap: disables the back button, covers the screen and schedules T2 after 0.5 seconds.
  void OnSettingButtonBack();
  /// Open step: shows the panel, enables the back button and uncovers the screen.
  void T1();
  /// Close step: hides the panel, uncovers the screen and enables the settings button.
  void T2();
  /// Background toggle: between the background sub-menu and the sound sub-menu.
  void OnBGButton();
  /// Skin toggle: between the skin sub-menu and the sound sub-menu.
  void OnSkinButton();

  /// 1 while the background sub-menu is shown, else 0.
  int bgMenuOpen() const { return BGMenu_Open; }
  /// 1 while the skin sub-menu is shown, else 0.
  int skinMenuOpen() const { return SkinMenu_Open; }

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  // Sets the three sub-menus' visibility, in the order sound, background, skin.
  void showMenus(bool sound, bool background, bool skin);

  int BGMenu_Open = 0;
  int SkinMenu_Open = 0;
};

}  // namespace app
