/*
 * Checks how an Animator picks states, plays their frames and curves, and loads, writes and clones
 * its state list. Tests of loaded states pass JSON to the fixture, which writes a scene file,
 * loads it into an engine and activates its roots. They then fire triggers, advance the engine in
 * fixed steps of 1/60 s, and compare the state name, sprite path and transform. Those step counts
 * are chosen around the durations in the shared state list, so changing a frame rate or curve time
 * means recomputing them.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "runtime/draw/Animator.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/RegisterTypes.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/draw/SpriteRenderer.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using nlohmann::json;

// Idle loops two frames at 2 fps; Wave shows three frames at 10 fps (0.3 s) and raises
// the character by one unit; Jump stretches it over 0.5 s.
json characterStates() {
  // Wave's positionY starts at 3 because loadCharacter places the character at y = 3, the rest
  // height the tests compare with. Jump has no frames, so only its curve's last key gives it a
  // length.
  return json::parse(R"([
    {"name": "Idle", "loop": true, "frameRate": 2, "frames": ["sprites/idle0.png", "sprites/idle1.png"]},
    {"name": "Wave", "triggers": ["Wave", "Hello"], "frameRate": 10,
     "frames": ["sprites/wave0.png", "sprites/wave1.png", "sprites/wave2.png"],
     "positionY": [{"time": 0, "value": 3}, {"time": 0.3, "value": 4}]},
    {"name": "Jump", "triggers": ["Jump"],
     "scaleY": [{"time": 0, "value": 1}, {"time": 0.5, "value": 2}]}
  ])");
}

// gtest builds a new fixture for each test, so assets, engine state and trigger history do not
// carry over from one test to the next.
class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    // The types must be registered before a scene is loaded, since the scene names its components
    // by type.
    rt::registerRuntimeTypes();
    // These files only let the sprite paths resolve; their content is not a picture, and the tests
    // here never draw.
    for (const char* s : {"idle0", "idle1", "wave0", "wave1", "wave2"})
      assets.write(std::string("sprites/") + s + ".png", "pixels");
  }

  // Loads a scene of one character carrying the given states; null when the scene is refused.
  rt::Animator* loadCharacter(const json& states) {
    // nlohmann::json reads a braced list as an object when every element is a pair starting with a
    // string, and otherwise as an array. The extra brace level is what makes "objects" an array
    // holding one object.
    json scene = {{"name", "Stage"},
                  {"objects",
                   {{{"name", "Character"},
                     {"position", {0, 3, 0}},
                     {"components",
                      {{{"type", "SpriteRenderer"}, {"fields", {{"sprite", "sprites/idle0.png"}}}},
                       {{"type", "Animator"}, {"fields", {{"states", states}}}}}}}}}};
    auto file = assets.write("scenes/stage.json", scene.dump());
    rt::Scene& s = engine.scenes().createScene("Stage");
    if (!rt::SceneLoader::loadFile(engine, file, s)) return nullptr;
    // Roots are activated only after the whole file has loaded, so a refused scene returns before
    // this point.
    for (rt::GameObject* root : s.roots) engine.activate(*root);
    return engine.find("Character")->getComponent<rt::Animator>();
  }

  // Needs a SpriteRenderer on the Animator's own object; a renderer without a sprite gives
  // "(none)".
  std::string spriteName(const rt::Animator& a) {
    const auto& s = a.getComponent<rt::SpriteRenderer>()->sprite();
    return s ? s->path : "(none)";
  }

  // Must stay declared before the engine, whose initializer calls assets.root(); destruction runs
  // in reverse, so the folder outlives the engine.
  scenetest::AssetsFolder assets;
  rt::Engine engine{{.assetsDir = assets.root(), .settingsFile = {}, .seed = 1}};
};

TEST_F(AnimatorTest, ATriggerPlaysItsStateThenReturnsToIdle) {
  rt::Animator* anim = loadCharacter(characterStates());
  ASSERT_NE(anim, nullptr);
  engine.step();
  EXPECT_EQ(anim->currentState(), "Idle");

  anim->setTrigger("Wave");
  EXPECT_EQ(anim->currentState(), "Wave");
  EXPECT_EQ(spriteName(*anim), "sprites/wave0.png");  // shown at once, not a frame later
  engine.run(8);                                       // 0.133 s: the second frame, half way up
  EXPECT_EQ(spriteName(*anim), "sprites/wave1.png");
  EXPECT_GT(anim->transform().localPosition().y, 3.0f);
  EXPECT_LT(anim->transform().localPosition().y, 4.0f);
  engine.run(8);  // 0.267 s
  EXPECT_EQ(anim->currentState(), "Wave");
  EXPECT_EQ(spriteName(*anim), "sprites/wave2.png");
  engine.run(3);  // 0.317 s: past the end of a state that does not loop
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_EQ(spriteName(*anim), "sprites/idle0.png");
  EXPECT_FLOAT_EQ(anim->transform().localPosition().y, 3.0f);  // the rest pose is back

  // Idle loops: its second frame after half a second, its first again after a whole one.
  engine.run(36);
  // 36 steps are 0.6 s, inside the second frame's 0.5 to 1.0 s. The 30 steps that follow reach
  // about 1.1 s, which wraps to 0.1 s and the first frame.
  EXPECT_EQ(spriteName(*anim), "sprites/idle1.png");
  engine.run(30);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_EQ(spriteName(*anim), "sprites/idle0.png");
}

TEST_F(AnimatorTest, ATriggerEntersItsStateFromAnyState) {
  rt::Animator* anim = loadCharacter(characterStates());
  ASSERT_NE(anim, nullptr);
  engine.step();
  anim->setTrigger("Hello");  // the second trigger of Wave
  engine.run(5);
  anim->setTrigger("Jump");
  EXPECT_EQ(anim->currentState(), "Jump");
  // Wave's placement is undone on leaving it; Jump animates only the scale.
  EXPECT_FLOAT_EQ(anim->transform().localPosition().y, 3.0f);
  engine.run(15);
  // 15 steps are 0.25 s, half of Jump's curve, so the scale is near 1.5; the bound of 1.4 leaves
  // room for a step's difference.
  EXPECT_GT(anim->transform().localScale().y, 1.4f);
  anim->setTrigger("Jump");  // firing the current state's trigger restarts it
  EXPECT_FLOAT_EQ(anim->stateTime(), 0.0f);
  EXPECT_FLOAT_EQ(anim->transform().localScale().y, 1.0f);
  // 32 steps are 0.533 s, just past Jump's 0.5 s counted from the restart.
  engine.run(32);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_FLOAT_EQ(anim->transform().localScale().y, 1.0f);
  // The history keeps the trigger names as fired, "Hello" rather than the state Wave, and includes
  // the restart.
  EXPECT_EQ(anim->triggerHistory(), (std::vector<std::string>{"Hello", "Jump", "Jump"}));
}

TEST_F(AnimatorTest, WithMotionReducedAStateShowsItsFramesAsStillPoses) {
  rt::Animator* anim = loadCharacter(characterStates());
  ASSERT_NE(anim, nullptr);
  engine.settings().setInt(rt::kReducedMotionKey, 1);
  engine.step();
  anim->setTrigger("Wave");
  engine.run(8);
  EXPECT_EQ(spriteName(*anim), "sprites/wave1.png") << "the frames still play";
  EXPECT_FLOAT_EQ(anim->transform().localPosition().y, 3.0f) << "the placement holds its rest";
  anim->setTrigger("Jump");
  engine.run(15);
  EXPECT_FLOAT_EQ(anim->transform().localScale().y, 1.0f);
  // Chosen off again, the curves move it again.
  engine.settings().setInt(rt::kReducedMotionKey, 0);
  engine.run(2);
  // Jump has now run 17 steps, 0.283 s, so the scale is about 1.57. Two steps alone would give
  // only about 1.07, so this also shows that the state's time kept running while its curves were
  // held.
  EXPECT_GT(anim->transform().localScale().y, 1.4f);
}

TEST_F(AnimatorTest, AnUnknownTriggerIsOneWarning) {
  rt::Animator* anim = loadCharacter(characterStates());
  ASSERT_NE(anim, nullptr);
  engine.step();
  // Capturing starts after loading and the first step, so the count below covers only the trigger
  // and the step after it.
  rt::LogCapture log;
  anim->setTrigger("Dance");
  engine.step();
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "unknown trigger 'Dance'"), 1);
  EXPECT_EQ(anim->currentState(), "Idle");
  // A trigger is recorded even when no state answers to it.
  EXPECT_EQ(anim->triggerHistory(), std::vector<std::string>{"Dance"});
}

TEST_F(AnimatorTest, BadStatesRefuseTheScene) {
  struct Case {
    const char* what;
    const char* states;
    const char* message;
  };
  const Case cases[] = {
      {"two states of one name", R"([{"name": "A"}, {"name": "A"}])", "another state has the same name"},
      {"one trigger for two states", R"([{"name": "A", "triggers": ["Go"]}, {"name": "B", "triggers": ["Go"]}])",
       "trigger 'Go' already enters another state"},
      {"no name", R"([{"loop": true}])", "needs a \"name\""},
      {"a zero frame rate", R"([{"name": "A", "frameRate": 0}])", "\"frameRate\" must be positive"},
      {"an unknown member", R"([{"name": "A", "speed": 2}])", "no member 'speed'"},
      {"a missing sprite", R"([{"name": "A", "frames": ["sprites/nope.png"]}])", "nope.png"},
      {"a bad curve", R"([{"name": "A", "rotation": [{"time": 0}]}])", "\"rotation\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case keeps one case's error out of the next one's counts.
    rt::LogCapture log;
    EXPECT_EQ(loadCharacter(json::parse(c.states)), nullptr);
    // An assertion rather than an expectation, because the failure message below indexes the first
    // error. With exactly one error logged, the two counts that follow must both match that same
    // line.
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
    EXPECT_EQ(log.count(rt::LogLevel::Error, c.message), 1) << log.at(rt::LogLevel::Error)[0];
    EXPECT_EQ(log.count(rt::LogLevel::Error, "states"), 1) << "names the field";
  }
}

TEST_F(AnimatorTest, StatesSurviveCloningAndWriteBackAsTheyWereRead) {
  rt::Animator* anim = loadCharacter(characterStates());
  ASSERT_NE(anim, nullptr);
  const rt::FieldInfo* field = rt::typeOf<rt::Animator>().field("states");
  json written = field->write(*anim);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[1]["triggers"], json({"Wave", "Hello"}));
  EXPECT_EQ(written[1]["frames"][2], "sprites/wave2.png");

  rt::GameObject& clone = engine.instantiate(anim->gameObject(), {}, {});
  auto* copy = clone.getComponent<rt::Animator>();
  // The field description belongs to the type, so one pointer writes either animator; comparing
  // the whole JSON covers every state and curve.
  EXPECT_EQ(field->write(*copy), written);
  copy->setTrigger("Jump");
  EXPECT_EQ(copy->currentState(), "Jump");
  // The clone shares the definitions' content but not the playing state: its trigger leaves the
  // original in Idle.
  EXPECT_EQ(anim->currentState(), "Idle");
}

TEST_F(AnimatorTest, AControllerWithoutStatesWarnsOnEveryTrigger) {
  // Added directly rather than through the loader, so it has neither states nor a SpriteRenderer,
  // and setTrigger must cope with both.
  auto& anim = engine.createObject("Empty").addComponent<rt::Animator>();
  engine.step();
  rt::LogCapture log;
  anim.setTrigger("Wave");
  EXPECT_EQ(anim.currentState(), "");
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "unknown trigger 'Wave'"), 1);
}

}  // namespace
