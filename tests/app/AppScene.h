#pragma once
// Sound board scenes built in code for the app's tests: the system object
// (GameSystem and AdManager), the settings panel with its sub-menus and
// buttons, the character, sound buttons and a camera, all under the names of
// app/Names.h. A builder either creates live objects in the running scene or
// dormant ones into a scene being loaded.
#include "tests/support/TestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ads/AdManager.h"
#include "app/GameSystem.h"
#include "app/Names.h"
#include "app/SoundManager.h"
#include "runtime/draw/Animator.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/core/Scene.h"
#include "runtime/ui/Button.h"

namespace apptest {

/// Makes objects live in the running scene (scene null) or dormant into a scene being built.
struct Maker {
  rt::Engine& engine;
  rt::Scene* scene = nullptr;
  rt::GameObject& make(std::string name, rt::GameObject* parent = nullptr) const {
    if (!scene) return engine.createObject(std::move(name), parent);
    return engine.createDormant(std::move(name), parent ? &parent->transform() : nullptr, parent ? nullptr : scene);
  }
};

/// What a board leaves out, to show what a failed lookup does.
struct BoardOptions {
  bool systemObject = true;
  bool settingsPanel = true;  // without it, the sub-menus and the back button sit at the root
  bool backButton = true;
  bool settingsButton = true;
  bool characterObject = true;
  bool characterAnimator = true;
  int soundCode = 0;
  float openDelay = 1.0f;
};

/// The objects of a sound board scene.
struct Board {
  rt::Handle<rt::GameObject> system, panel, soundMenu, bgMenu, skinMenu, character;
  rt::Handle<app::GameSystem> game;
  rt::Handle<ads::AdManager> ads;
  rt::Handle<rt::Button> back, settings;
  rt::Handle<rt::Animator> animator;
};

/// An idle state and one state per sound button, entered by that button's trigger.
inline std::vector<rt::AnimState> characterStates() {
  std::vector<rt::AnimState> states(1);
  states[0].name = "Idle";
  for (const char* trigger : app::names::kSoundTriggers) {
    rt::AnimState s;
    s.name = std::string("Play ") + trigger;
    s.triggers = {trigger};
    states.push_back(s);
  }
  return states;
}

/// Builds the board; the sub-menus start as a scene would have them: sound shown, the other two hidden.
inline Board buildBoard(const Maker& m, const BoardOptions& o = {}) {
  Board b;
  if (o.systemObject) {
    rt::GameObject& sys = m.make(app::names::kSystemObject);
    b.system = &sys;
    b.game = &sys.addComponent<app::GameSystem>();
    b.game->Sound_Code_True = o.soundCode;
    b.game->Time = o.openDelay;
    b.ads = &sys.addComponent<ads::AdManager>();
  }
  rt::GameObject* panel = o.settingsPanel ? &m.make(app::names::kSettingsPanel) : nullptr;
  b.panel = panel;
  b.soundMenu = &m.make("SoundMenu", panel);
  b.bgMenu = &m.make("BGMenu", panel);
  b.skinMenu = &m.make("SkinMenu", panel);
  b.bgMenu->setActive(false);
  b.skinMenu->setActive(false);
  if (o.backButton) b.back = &m.make(app::names::kBackButton, panel).addComponent<rt::Button>();
  if (o.settingsButton) b.settings = &m.make(app::names::kSettingsButton).addComponent<rt::Button>();
  if (o.characterObject) {
    rt::GameObject& character = m.make(app::names::kCharacterObject);
    b.character = &character;
    if (o.characterAnimator) {
      b.animator = &character.addComponent<rt::Animator>();
      b.animator->setStates(characterStates());
    }
  }
  if (b.game) {
    b.game->SoundMenu = b.soundMenu;
    b.game->BGMenu = b.bgMenu;
    b.game->SkinMenu = b.skinMenu;
  }
  return b;
}

/// The clip of button b under voice effect e: "b<b>e<e>.wav", one second of silence.
inline rt::ClipRef clip(int button, int effect) {
  return std::make_shared<rt::AudioClip>("b" + std::to_string(button) + "e" + std::to_string(effect) + ".wav",
                                         std::vector<float>(48000, 0.0f), 1, 48000);
}

/// Adds a sound button with its audio output; each of its five arrays holds clipsPerEffect clips.
inline app::SoundManager& addSoundButton(const Maker& m, int buttonCode, int clips = 5) {
  rt::GameObject& go = m.make("SoundButton" + std::to_string(buttonCode));
  go.addComponent<rt::AudioSource>();
  auto& sm = go.addComponent<app::SoundManager>();
  sm.Button_Code = buttonCode;
  std::vector<rt::ClipRef>* arrays[] = {&sm.Sound_A0, &sm.Sound_A1, &sm.Sound_A2, &sm.Sound_A3, &sm.Sound_A4};
  for (int a = 0; a < 5; ++a)
    for (int e = 0; e < clips; ++e) arrays[a]->push_back(clip(a, e));
  return sm;
}

/// The voices played so far by the current engine.
inline const std::vector<rt::PlayedVoice>& plays() { return rt::Audio::plays(); }

/// A scene list built in code: each scene is a function that fills it.
class CodeScenes : public rt::SceneSource {
 public:
  using Fill = std::function<void(const Maker&)>;
  explicit CodeScenes(std::vector<std::pair<std::string, Fill>> scenes) : scenes_(std::move(scenes)) {}
  int count() const override { return static_cast<int>(scenes_.size()); }
  std::string name(int i) const override { return i >= 0 && i < count() ? scenes_[i].first : ""; }
  int indexOf(std::string_view n) const override {
    for (int i = 0; i < count(); ++i)
      if (scenes_[i].first == n) return i;
    return -1;
  }
  bool build(rt::Engine& engine, int index, rt::Scene& scene) override {
    if (scenes_[index].second) scenes_[index].second(Maker{engine, &scene});
    return true;
  }

 private:
  std::vector<std::pair<std::string, Fill>> scenes_;
};

/// Seeded engine settings (memory-only settings store).
using testsupport::seeded;

}  // namespace apptest
