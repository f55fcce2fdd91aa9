/*
 * Registers the app's and the ads' component types, then looks each listed type up by name in the
 * type registry and checks that the listed fields and operations can be found on it, and that a
 * few names cannot.
 */
#include "app/Register.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/Register.h"
#include "runtime/core/Reflection.h"

namespace {

TEST(AppRegistration, EveryComponentIsKnownByNameWithItsFieldsAndOperations) {
  app::registerAppTypes();
  ads::registerAdTypes();
  struct Row {
    const char* type;
    std::vector<const char*> fields, ops;
  };
  // The rows list what has to be present, so a renamed or dropped name fails while an extra one
  // goes unnoticed.
  const std::vector<Row> rows = {
      {"GameSystem",
       {"UI_2", "Sound_Code_True", "Time", "Back", "SoundMenu", "BGMenu", "SkinMenu"},
       {"OnSettingButton", "OnSettingButtonBack", "T1", "T2", "OnBGButton", "OnSkinButton"}},
      {"SoundManager", {"Button_Code", "Sound_A4", "GameSystem", "Player", "AD", "ShowAD"}, {"SoundButton"}},
      {"OtherSound", {"Sound"}, {"PlaySound"}},
      {"BackBtn", {"Back", "UI_2"}, {"OnSettingButtonBack", "T2"}},
      {"camColor", {"Cam", "BGChoose_Code"}, {}},
      {"RandomCameraColor", {}, {}},
      {"SceneLoad", {"load_code"}, {"OnClick"}},
      {"SoundChooseButton", {"Choose_Code"}, {"ClickButton"}},
      {"T", {}, {}},
      {"AdManager", {"IsTest", "ad"}, {"TryShowInterstitial", "HideBanner"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    const rt::TypeInfo* t = rt::TypeRegistry::get().find(r.type);
    // Must be an ASSERT, since the next lines dereference t; it leaves the whole test, so later
    // rows go unchecked.
    ASSERT_NE(t, nullptr);
    for (const char* f : r.fields) EXPECT_NE(t->field(f), nullptr) << f;
    for (const char* o : r.ops) EXPECT_NE(t->op(o), nullptr) << o;
  }
  // Private state stays out of scene data.
  EXPECT_EQ(rt::TypeRegistry::get().find("GameSystem")->field("BGMenu_Open"), nullptr);
  // The unchecked result of find is dereferenced here, which relies on the loop above having found
  // the type already.
  EXPECT_EQ(rt::TypeRegistry::get().find("SoundManager")->field("Speaker"), nullptr);
  EXPECT_EQ(rt::TypeRegistry::get().find("AdManager")->field("GameID"), nullptr);
}

}  // namespace
