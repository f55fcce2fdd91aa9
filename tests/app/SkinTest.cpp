// The character's skins: the saved choice dresses the character, and the skin
// buttons save it and mark the chosen one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/CharacterSkin.h"
#include "app/Names.h"
#include "app/SkinButton.h"
#include "runtime/draw/Animator.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/draw/SpriteRenderer.h"
#include "tests/app/AppScene.h"

namespace {

// The path fills both strings of the sprite, so a test can tell which sprite is on screen by
// comparing its path.
rt::SpriteRef sprite(const std::string& path) { return std::make_shared<rt::Sprite>(rt::Sprite{path, path}); }

/// A skin template: an idle state showing "<name>.png" and a jump state, triggered by "Jump".
rt::TemplateRef skinTemplate(rt::Engine& engine, const std::string& name, bool withAnimator = true) {
  rt::GameObject& t = engine.createDormant(name, nullptr, nullptr, /*asTemplate=*/true);
  // The renderer's own sprite differs from the idle frame on purpose: seeing "bunny.png" and not
  // "bunny-rest.png" proves that the skin's idle animation reached the character.
  t.addComponent<rt::SpriteRenderer>().setSprite(sprite(name + "-rest.png"));
  if (withAnimator) {
    std::vector<rt::AnimState> states(2);
    states[0].name = "Idle";
    states[0].loop = true;
    states[0].frames = {sprite(name + ".png")};
    states[1].name = "Jump";
    states[1].triggers = {"Jump"};
    states[1].frames = {sprite(name + "-jump.png")};
    t.addComponent<rt::Animator>().setStates(states);
  }
  return {rt::Handle<rt::GameObject>(&t), name};
}

// The character stays dormant while the fixture is built, so a test can still write the saved
// choice or add skins before start() wakes it. Its own renderer and animator get no sprite and no
// states here; whatever shown() reports therefore came from a skin. The log capture is declared
// ahead of the engine, so it is built first and destroyed last.
class SkinTest : public ::testing::Test {
 protected:
  SkinTest() {
    skins = {skinTemplate(engine, "bunny"), skinTemplate(engine, "robot")};
    rt::GameObject& go = engine.createDormant(app::names::kCharacterObject, nullptr, &engine.scenes().active());
    skin = &go.addComponent<app::CharacterSkin>();
    skin->Skins = skins;
    renderer = &go.addComponent<rt::SpriteRenderer>();
    animator = &go.addComponent<rt::Animator>();
    character = &go;
  }
  // Activates the character and runs exactly one frame, so settings that the first frame should
  // see must be written before this call.
  void start() {
    engine.activate(*character);
    engine.step();
  }
  // Gives an empty string while the renderer has no sprite, so a comparison fails cleanly instead
  // of dereferencing null.
  std::string shown() const { return renderer->sprite() ? renderer->sprite()->path : ""; }

  rt::LogCapture log;
  rt::Engine engine{apptest::seeded(3)};
  std::vector<rt::TemplateRef> skins;
  rt::GameObject* character = nullptr;
  rt::Handle<app::CharacterSkin> skin;
  rt::Handle<rt::SpriteRenderer> renderer;
  rt::Handle<rt::Animator> animator;
};

TEST_F(SkinTest, TheSavedCodePicksTheSkinAndACodeWithoutOneShowsTheFirst) {
  struct Case {
    const char* what;
    std::optional<int> saved;
    int shown;
  };
  const std::vector<Case> cases = {
      {"fresh install", std::nullopt, 0}, {"first", 0, 0}, {"second", 1, 1}, {"past the last", 2, 0}, {"negative", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With two skins the valid codes are 0 and 1, so 2 and -1 both fall back to 0. A missing
    // setting is turned into 0 here, before the call.
    EXPECT_EQ(app::CharacterSkin::shownSkin(c.saved.value_or(0), 2), c.shown);
  }
  engine.settings().setInt(app::names::kSkinKey, 7);
  start();
  // The component keeps the corrected code, not the saved 7.
  EXPECT_EQ(skin->Skin_Code, 0);
  EXPECT_EQ(shown(), "bunny.png");
}

TEST_F(SkinTest, AChangedChoiceShowsOnTheNextFrameWithTheSkinsOwnAnimations) {
  engine.settings().setInt(app::names::kSkinKey, 1);
  start();
  EXPECT_EQ(skin->Skin_Code, 1);
  EXPECT_EQ(shown(), "robot.png") << "the skin applies before the first frame is drawn";
  // The trigger is consumed by the following step, which moves the skin from its idle state to the
  // jump frame.
  animator->setTrigger("Jump");
  engine.step();
  EXPECT_EQ(shown(), "robot-jump.png");

  engine.settings().setInt(app::names::kSkinKey, 0);
  engine.step();
  EXPECT_EQ(skin->Skin_Code, 0);
  // The animator was still in the jump state of the previous skin, so finding "Idle" shows that
  // the change of skin reset it.
  EXPECT_EQ(animator->currentState(), "Idle") << "a new skin starts at rest";
  EXPECT_EQ(shown(), "bunny.png");
  EXPECT_EQ(log.count(rt::LogLevel::Warning) + log.count(rt::LogLevel::Error), 0);
}

TEST_F(SkinTest, ASkinWithoutAnimatorEndsTheStepWithAnError) {
  // The new template lands at index 2, which makes the saved code 2 valid: the failure comes from
  // the missing animator, not from a fallback to the first skin.
  skin->Skins.push_back(skinTemplate(engine, "ghost", /*withAnimator=*/false));
  engine.settings().setInt(app::names::kSkinKey, 2);
  start();
  EXPECT_EQ(log.count(rt::LogLevel::Error, "Animator"), 1);
}

TEST_F(SkinTest, SkinButtonsSaveTheirCodeAndMarkTheChosenOne) {
  std::vector<rt::Handle<app::SkinButton>> buttons;
  std::vector<rt::GameObject*> marks;
  for (int i = 0; i < 3; ++i) {
    rt::GameObject& b = engine.createObject("Skin" + std::to_string(i));
    rt::GameObject& mark = engine.createObject("Mark", &b);
    auto& sb = b.addComponent<app::SkinButton>();
    sb.Skin_Code = i;
    sb.Mark = &mark;
    buttons.emplace_back(&sb);
    marks.push_back(&mark);
  }
  auto marked = [&] {
    std::vector<bool> on;
    for (auto* m : marks) on.push_back(m->activeSelf());
    return on;
  };
  engine.step();
  EXPECT_EQ(marked(), (std::vector<bool>{true, false, false})) << "a fresh install has the first skin";
  ASSERT_TRUE(engine.callOperation(*buttons[2], "ClickButton"));
  // The choice is stored within the tap itself, before another frame runs; the marks are read only
  // after the next step.
  EXPECT_EQ(engine.settings().getInt(app::names::kSkinKey, 0), 2);
  engine.step();
  EXPECT_EQ(marked(), (std::vector<bool>{false, false, true}));
  buttons[1]->Mark = {};  // a button without a mark only saves
  ASSERT_TRUE(engine.callOperation(*buttons[1], "ClickButton"));
  engine.step();
  EXPECT_EQ(engine.settings().getInt(app::names::kSkinKey, 0), 1);
  // Button 1 is now chosen, but its mark was detached while off and stays off. Button 2 still
  // updates its own mark and turns it off, so none is left on.
  EXPECT_EQ(marked(), (std::vector<bool>{false, false, false}));
}

}  // namespace
