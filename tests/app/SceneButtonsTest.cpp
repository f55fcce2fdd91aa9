#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Names.h"
#include "app/SceneLoad.h"
#include "app/SoundChooseButton.h"
#include "app/T.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "tests/ads/FakeAdService.h"
#include "tests/app/AppScene.h"

namespace {

const std::string kShow = std::string("show(") + ads::AdManager::kInterstitialPlacement + ")";

/// Three voice-effect scenes; each has a board (its code = its index) and a voice effect button to scene 2 - index.
class SceneButtonsTest : public ::testing::Test {
 protected:
  SceneButtonsTest() {
    std::vector<std::pair<std::string, apptest::CodeScenes::Fill>> scenes;
    for (int i = 0; i < 3; ++i)
      scenes.push_back({"Effect" + std::to_string(i), [this, i](const apptest::Maker& m) {
                          if (withSystem) apptest::buildBoard(m, {.soundCode = i});
                          else apptest::buildBoard(m, {.systemObject = false});
                          apptest::addSoundButton(m, 0);
                          m.make("Choose").addComponent<app::SoundChooseButton>().Choose_Code = 2 - i;
                          m.make("Load").addComponent<app::SceneLoad>().load_code = 1;
                        }});
    engine.scenes().setSource(std::make_unique<apptest::CodeScenes>(std::move(scenes)));
  }
  void open(int index) {
    engine.scenes().loadSceneNow(index);
    engine.step();
  }
  template <class C>
  C& on(const char* name) {
    return *engine.find(name)->getComponent<C>();
  }
  int scene() { return engine.scenes().active().buildIndex; }
  std::optional<int> pacing() {
    if (!engine.settings().hasKey(ads::AdManager::kPacingKey)) return std::nullopt;
    return engine.settings().getInt(ads::AdManager::kPacingKey);
  }

  bool withSystem = true;
  rt::LogCapture log;
  rt::Engine engine{apptest::seeded(9)};
  adtest::FakeAdService* fake = adtest::installFakeAds(engine);
};

TEST_F(SceneButtonsTest, VoiceEffectTapsAlternateThePacingAndAlwaysLoadTheirScene) {
  fake->ready.insert(ads::AdManager::kInterstitialPlacement);
  open(0);
  engine.callOperation(on<app::SoundChooseButton>("Choose"), "ClickButton", "tap");
  EXPECT_EQ(pacing(), 1);  // the first tap after a fresh install only advances
  EXPECT_EQ(fake->count(kShow), 0);
  EXPECT_EQ(scene(), 0);  // requested, carried out at the frame's scene-load step
  engine.step();
  EXPECT_EQ(scene(), 2);
  EXPECT_EQ(engine.find(app::names::kSystemObject)->getComponent<app::GameSystem>()->Sound_Code_True, 2);

  engine.step();
  engine.callOperation(on<app::SoundChooseButton>("Choose"), "ClickButton", "tap");
  EXPECT_EQ(pacing(), 0);
  EXPECT_EQ(fake->count(kShow), 1);  // the second shows the ready interstitial
  engine.step();
  EXPECT_EQ(scene(), 0);

  // A showing turn with no interstitial ready shows nothing and still loads.
  fake->ready.clear();
  for (int expected : {2, 0}) {
    engine.step();
    engine.callOperation(on<app::SoundChooseButton>("Choose"), "ClickButton", "tap");
    engine.step();
    EXPECT_EQ(scene(), expected);
  }
  EXPECT_EQ(pacing(), 0);
  EXPECT_EQ(fake->count(kShow), 1);
}

TEST_F(SceneButtonsTest, SoundBoardAndVoiceEffectButtonsShareOnePacing) {
  fake->ready.insert(ads::AdManager::kInterstitialPlacement);
  open(1);
  engine.settings().setInt(app::names::kAdCounterKey, 29);
  engine.callOperation(on<app::SoundManager>("SoundButton0"), "SoundButton", "tap");
  EXPECT_EQ(pacing(), 1);
  EXPECT_EQ(fake->count(kShow), 0);
  engine.callOperation(on<app::SoundChooseButton>("Choose"), "ClickButton", "tap");
  EXPECT_EQ(pacing(), 0);  // the voice effect tap takes the other half of the pair
  EXPECT_EQ(fake->count(kShow), 1);
}

TEST_F(SceneButtonsTest, SceneLoadLoadsWithoutTouchingThePacing) {
  open(0);
  fake->calls.clear();
  engine.callOperation(on<app::SceneLoad>("Load"), "OnClick", "tap");
  engine.step();
  EXPECT_EQ(scene(), 1);
  EXPECT_EQ(pacing(), std::nullopt);
  EXPECT_EQ(fake->count("isReady"), 0);
  EXPECT_EQ(fake->count("show"), 0);
}

TEST_F(SceneButtonsTest, WithoutTheSystemObjectAVoiceEffectTapEndsBeforeTheLoad) {
  withSystem = false;
  open(0);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "SoundChooseButton on 'Choose' in start-up"), 1);
  engine.callOperation(on<app::SoundChooseButton>("Choose"), "ClickButton", "tap");
  EXPECT_EQ(log.count(rt::LogLevel::Error, "tap ClickButton: missing reference"), 1);
  engine.step();
  EXPECT_EQ(scene(), 0);
  EXPECT_EQ(pacing(), std::nullopt);
}

TEST(TimeScaleKeys, TheLastHeldKeyWinsAndTheScaleStaysOnRelease) {
  rt::Engine engine(apptest::seeded(1));
  engine.createObject("Keys").addComponent<app::T>();
  engine.setTimeScale(0.7f);
  engine.step();
  EXPECT_EQ(engine.timeScale(), 0.7f);  // no key held changes nothing
  const auto key = [](char c) { return rt::KeyCode::letter(c); };
  struct Row {
    std::vector<char> press, release;
    float scale;
    bool held;  // a key is still held afterwards
  };
  const std::vector<Row> rows = {
      {{'w'}, {}, 0.3f, true},       // W alone
      {{}, {'w'}, 0.3f, false},      // released: stays
      {{'q', 'e'}, {}, 1.0f, true},  // Q and E: E wins
      {{'w'}, {}, 1.0f, true},       // Q, W and E: E wins
      {{}, {'e'}, 0.3f, true},       // Q and W: W wins
      {{}, {'w'}, 0.0f, true},       // Q alone
      {{}, {'q'}, 0.0f, false},      // nothing held: stays
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    for (char c : rows[i].press) engine.input().pressKey(key(c));
    for (char c : rows[i].release) engine.input().releaseKey(key(c));
    engine.step();
    EXPECT_EQ(engine.timeScale(), rows[i].scale);
    // A held key sets the scale again on every frame; with none held it is left alone.
    engine.setTimeScale(0.5f);
    engine.step();
    EXPECT_EQ(engine.timeScale(), rows[i].held ? rows[i].scale : 0.5f);
    engine.setTimeScale(rows[i].scale);
  }
}

}  // namespace
