// The shipped scenes, run headless through the engine as a person would use
// them: every tap goes through the UI's hit test at the centre of its button.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/Register.h"
#include "app/CharacterSkin.h"
#include "app/GameSystem.h"
#include "app/Names.h"
#include "app/Register.h"
#include "app/SkinButton.h"
#include "app/SoundChooseButton.h"
#include "app/SoundManager.h"
#include "app/T.h"
#include "app/camColor.h"
#include "runtime/ads/AdService.h"
#include "runtime/draw/Animator.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "ads/LocalAdService.h"
#include "runtime/base/Log.h"
#include "runtime/RegisterTypes.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/scene/Schema.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/ui/Accessibility.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/UIControl.h"
#include "runtime/ui/UIRect.h"
#include "runtime/platform/AudioBackend.h"
#include "transitions/Register.h"
#include "transitions/Transitioner.h"
#include "transitions/YourGameLogic.h"
#include "ads/Ads.h"

namespace {

namespace fs = std::filesystem;
using app::names::kSoundTriggers;

constexpr int kEffects = 5;
const char* const kSceneNames[kEffects] = {"Normal", "Chipmunk", "Helium", "Deep", "Giant"};
// The character's state entered by each sound button's trigger.
const char* const kButtonStates[app::names::kSoundButtons] = {"Wave", "Jump", "Spin", "Squash", "Shake"};
const char* const kSkinNames[] = {"bunny", "robot", "cat"};

void registerAll() {
  rt::registerRuntimeTypes();
  transitions::registerTransitionTypes();
  ads::registerAdTypes();
  app::registerAppTypes();
}

/// A settings file in a fresh temporary folder, removed at the end.
class SettingsFolder {
 public:
  SettingsFolder() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("shipped-scenes-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~SettingsFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path file() const { return dir_ / "settings.json"; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

/// An engine running the shipped scene list from one of its scenes.
class App {
 public:
  explicit App(const fs::path& settingsFile, int firstScene = 0) : engine_(config(settingsFile)) {
    registerAll();
    // Real decoding and mixing, so that what a tap plays can be heard in the mix.
    if (std::string warning = rt::platform::installHeadlessAudio(engine_); !warning.empty())
      throw std::runtime_error(warning);
    std::string error;
    auto scenes = rt::SceneLoader::open(SOUNDBOARD_ASSETS_DIR, error);
    if (!scenes) throw std::runtime_error(error);
    engine_.scenes().setSource(std::move(scenes));
    if (!engine_.scenes().loadSceneNow(firstScene)) throw std::runtime_error("the first scene was refused");
  }

  rt::Engine& engine() { return engine_; }

  /// The object at "Root/Child/..." in the loaded scenes, or null.
  rt::GameObject* at(const std::string& path) {
    size_t slash = path.find('/');
    rt::GameObject* g = engine_.find(path.substr(0, slash));
    while (g && slash != std::string::npos) {
      size_t next = path.find('/', slash + 1);
      g = g->findChild(path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1));
      slash = next;
    }
    return g;
  }
  rt::GameObject& require(const std::string& path) {
    rt::GameObject* g = at(path);
    if (!g) throw std::runtime_error("no object at '" + path + "'");
    return *g;
  }

  /// Taps the centre of a UI object's rectangle through the frame's input step; the hit test must reach it.
  void tap(const std::string& path) {
    rt::GameObject& g = require(path);
    auto* rect = g.getComponent<rt::UIRect>();
    ASSERT_NE(rect, nullptr) << path;
    rt::ScreenRect r = rect->screenRect();
    tapAt(r.x + r.width / 2, r.y + r.height / 2, &g);
  }
  /// Taps screen pixel (x, y); when expected is set, the hit test must reach it.
  void tapAt(float x, float y, rt::GameObject* expected = nullptr) {
    if (expected) {
      ASSERT_EQ(rt::UI::hitTest(engine_, x, y), expected) << "a tap at " << x << ", " << y << " must reach '"
                                                           << expected->path() << "'";
    }
    engine_.input().tap(x, y);
    engine_.step();
  }
  /// Runs frames until pred holds (checked after each frame); false after max frames.
  bool runUntil(const std::function<bool()>& pred, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      engine_.step();
      if (pred()) return true;
    }
    return false;
  }
  void runSeconds(double s) {
    for (double t = 0; t < s; t += engine_.config().frameDelta) engine_.step();
  }

  transitions::Transitioner* manager() { return engine_.findObjectOfType<transitions::Transitioner>(); }
  bool ready() { return manager() && manager()->CanTransition() && !manager()->CurrentTransition(); }
  app::GameSystem& game() { return require(app::names::kSystemObject).requireComponent<app::GameSystem>(); }
  rt::Animator& animator() { return require(app::names::kCharacterObject).requireComponent<rt::Animator>(); }
  app::CharacterSkin& skin() { return require(app::names::kCharacterObject).requireComponent<app::CharacterSkin>(); }
  std::string characterSprite() {
    const auto& s = require(app::names::kCharacterObject).requireComponent<rt::SpriteRenderer>().sprite();
    return s ? s->path : "";
  }
  rt::Camera& camera() { return *rt::Camera::main(engine_); }
  std::string sceneName() { return engine_.scenes().loaded().back()->name; }
  bool panelShown() { return require(app::names::kSettingsPanel).activeSelf(); }

  rt::LocalAdService& ads() {
    auto* s = dynamic_cast<rt::LocalAdService*>(&rt::Ads::service(engine_));
    if (!s) throw std::runtime_error("the app's ad service is not the local one");
    return *s;
  }

 private:
  static rt::EngineConfig config(const fs::path& settingsFile) {
    rt::EngineConfig c;
    c.assetsDir = SOUNDBOARD_ASSETS_DIR;
    c.settingsFile = settingsFile;
    c.seed = 11;
    return c;
  }
  rt::Engine engine_;
};

std::string soundButton(int b) { return std::string("System/Board/SoundButton") + std::to_string(b); }
const char* const kCard = "System/SettingsPanel/Card";
std::string inCard(const std::string& rest) { return std::string(kCard) + "/" + rest; }

// ---------------------------------------------------------------- the files

TEST(ShippedScenes, EveryShippedSceneLoadsAndRunsWithoutAWarning) {
  SettingsFolder settings;
  for (int index = 0; index < kEffects; ++index) {
    SCOPED_TRACE(kSceneNames[index]);
    rt::LogCapture log;
    App a(settings.file(), index);
    a.runSeconds(2.5);
    EXPECT_EQ(log.count(rt::LogLevel::Warning), 0) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_EQ(log.count(rt::LogLevel::Error), 0) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_EQ(a.engine().scenes().sceneCount(), kEffects);
    EXPECT_EQ(a.sceneName(), kSceneNames[index]);

    // The scene carries what the sound board needs, under the names the components look up.
    app::GameSystem& game = a.game();
    EXPECT_EQ(game.Sound_Code_True, index) << "build index and voice effect code agree";
    EXPECT_NE(a.require(app::names::kSystemObject).getComponent<ads::AdManager>(), nullptr);
    EXPECT_FALSE(a.panelShown()) << "the panel starts hidden";
    EXPECT_TRUE(game.SoundMenu && game.BGMenu && game.SkinMenu);
    rt::Animator& animator = a.animator();
    ASSERT_EQ(animator.states().size(), 6u) << "idle and one state per sound button";
    EXPECT_EQ(animator.currentState(), "Idle");
    for (int b = 0; b < app::names::kSoundButtons; ++b) {
      auto& sm = a.require(soundButton(b)).requireComponent<app::SoundManager>();
      EXPECT_EQ(sm.Button_Code, b);
      const std::vector<rt::ClipRef>* arrays[] = {&sm.Sound_A0, &sm.Sound_A1, &sm.Sound_A2, &sm.Sound_A3, &sm.Sound_A4};
      for (int arr = 0; arr < 5; ++arr) {
        ASSERT_EQ(arrays[arr]->size(), static_cast<size_t>(kEffects));
        for (int e = 0; e < kEffects; ++e) {
          ASSERT_NE((*arrays[arr])[e], nullptr);
          EXPECT_EQ((*arrays[arr])[e]->path(),
                    "clips/button" + std::to_string(arr) + "_effect" + std::to_string(e) + ".ogg");
          EXPECT_NEAR((*arrays[arr])[e]->duration(), 1.0, 0.05) << "about a second each";
        }
      }
    }
    for (int e = 0; e < kEffects; ++e)
      EXPECT_EQ(a.require(inCard("SoundMenu/Effect" + std::to_string(e) + "/Icon/Mark")).activeSelf(), e == index)
          << "only the current voice effect is marked (" << e << ")";
    auto& selector = a.require(inCard("BGMenu/Selector")).requireComponent<rt::Selector>();
    EXPECT_EQ(selector.entries().size(), static_cast<size_t>(app::kBackgroundChoices));
    EXPECT_EQ(selector.settingsKey(), app::names::kBackgroundKey);
    EXPECT_NE(a.camera().gameObject().getComponent<app::camColor>(), nullptr);
    EXPECT_NE(a.engine().findObjectOfType<app::T>(), nullptr);
    auto* keys = a.engine().findObjectOfType<transitions::YourGameLogic>();
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(a.engine().scenes().hasScene(keys->levelToLoad)) << "the T key names a scene of the list";
    EXPECT_EQ(a.manager() != nullptr, index == 0) << "only the first scene carries the transition manager";
  }
}

// A code out of range in a shipped scene is refused when the scene loads, with its place, instead of failing at
// every tap (and still counting toward the ads); the edges load.
TEST(ShippedScenes, CodesOutOfRangeAreRefusedAtLoad) {
  registerAll();
  SettingsFolder scratch;
  const nlohmann::json normal = nlohmann::json::parse(std::ifstream(fs::path(SOUNDBOARD_ASSETS_DIR) / "scenes/normal.json"));
  struct Case {
    const char* key;  // an override of the System instance
    int value;
    const char* place;  // in the refusal; null: it loads
  } cases[] = {
      {"GameSystem.Sound_Code_True", 5, "object 'System', component 'GameSystem', field 'Sound_Code_True'"},
      {"GameSystem.Sound_Code_True", -1, "object 'System', component 'GameSystem', field 'Sound_Code_True'"},
      {"GameSystem.Sound_Code_True", 4, nullptr},
      {"Board/SoundButton2:SoundManager.Button_Code", 5,
       "object 'System/Board/SoundButton2', component 'SoundManager', field 'Button_Code'"},
      {"Board/SoundButton0:SoundManager.Button_Code", -1,
       "object 'System/Board/SoundButton0', component 'SoundManager', field 'Button_Code'"},
      {"Board/SoundButton0:SoundManager.Button_Code", 4, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
    nlohmann::json scene = normal;
    for (auto& o : scene["objects"])
      if (o.value("template", "") == "System") o["overrides"][c.key] = c.value;
    const fs::path file = scratch.file().parent_path() / "edited.json";
    std::ofstream(file) << scene.dump();
    rt::EngineConfig config;
    config.assetsDir = SOUNDBOARD_ASSETS_DIR;
    rt::Engine engine(config);
    rt::Scene& into = engine.scenes().createScene("edited");
    rt::LogCapture log;
    EXPECT_EQ(rt::SceneLoader::loadFile(engine, file, into), c.place == nullptr)
        << (log.lines().empty() ? "" : log.lines()[0].text);
    if (!c.place) continue;
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
    EXPECT_EQ(log.count(rt::LogLevel::Error, std::string(c.place) + ": value " + std::to_string(c.value)), 1)
        << log.lines()[0].text;
    EXPECT_EQ(log.count(rt::LogLevel::Error, "outside the accepted range 0 to 4"), 1) << log.lines()[0].text;
  }
}

const char* kPython = "/usr/bin/python3";

TEST(ShippedScenes, EveryShippedFileIsValidAgainstTheSchema) {
  ASSERT_TRUE(fs::exists(kPython)) << "the schema check needs " << kPython << " with python3-jsonschema";
  registerAll();
  SettingsFolder scratch;
  fs::path schema = scratch.dir() / "scene.schema.json";
  std::ofstream(schema) << rt::sceneSchema().dump(2);
  const fs::path shipped = SOUNDBOARD_ASSETS_DIR;
  const std::string source = shipped.parent_path().string();
  std::string cmd = std::string(kPython) + " '" + source + "/tests/runtime/validate_scenes.py' '" + schema.string() + "'";
  int files = 0;
  for (const char* folder : {"scenes", "templates"})
    for (const auto& e : fs::directory_iterator(shipped / folder))
      if (e.path().extension() == ".json" && e.path().filename() != "scenes.json") {
        cmd += std::string(folder == std::string("scenes") ? " --scene '" : " --template '") + e.path().string() + "'";
        ++files;
      }
  EXPECT_EQ(files, kEffects + 3);
  fs::path out = scratch.dir() / "out.txt";
  int status = std::system((cmd + " > '" + out.string() + "' 2>&1").c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ss.str();
}

// ---------------------------------------------------------------- a run through every scene

// Taps every button of every scene, through the hit test, from a fresh
// settings file: each sound button plays its clip of the scene's voice
// effect at its pitch and fires its trigger; the panel opens, its sub-menus
// switch, the background and skin change, and each voice effect button lands
// on the scene of its effect with the same skin.
TEST(ShippedScenes, ScriptedRunTapsEveryButtonOfEveryScene) {
  SettingsFolder settings;
  rt::LogCapture log;
  App a(settings.file());
  ASSERT_TRUE(a.runUntil([&] { return a.ready(); })) << "the opening transition clears";
  rt::AudioSystem* device = &a.engine().audio();
  device->setKeptFrames(device->device().sampleRate() * 2);  // the mix after each tap is read back
  // The second voice effect tap takes an interstitial turn; close it as a person would.
  auto closeAdIfShown = [&] {
    if (!a.ads().interstitialShowing()) return;
    rt::GameObject* close = a.ads().closeObject().get();
    ASSERT_NE(close, nullptr);
    rt::ScreenRect r = close->requireComponent<rt::UIRect>().screenRect();
    a.tapAt(r.x + r.width / 2, r.y + r.height / 2, close);
    a.engine().step();
    EXPECT_FALSE(a.ads().interstitialShowing());
  };

  int chosenSkin = 0;
  for (int effect = 0; effect < kEffects; ++effect) {
    SCOPED_TRACE(kSceneNames[effect]);
    ASSERT_EQ(a.sceneName(), kSceneNames[effect]);
    ASSERT_EQ(a.game().Sound_Code_True, effect);
    EXPECT_EQ(a.skin().Skin_Code, chosenSkin) << "the skin chosen in an earlier scene shows here too";
    EXPECT_NE(a.characterSprite().find(kSkinNames[chosenSkin]), std::string::npos) << a.characterSprite();

    for (int b = 0; b < app::names::kSoundButtons; ++b) {
      SCOPED_TRACE("sound button " + std::to_string(b));
      size_t plays = device->plays().size();
      uint64_t mixedBefore = device->outputFrames();
      int infos = log.count(rt::LogLevel::Info, app::names::kSoundLogLines[static_cast<size_t>(b)]);
      a.tap(soundButton(b));
      ASSERT_EQ(device->plays().size(), plays + 1);
      const rt::PlayedVoice& v = device->plays().back();
      EXPECT_EQ(v.clip, "clips/button" + std::to_string(b) + "_effect" + std::to_string(effect) + ".ogg");
      EXPECT_FLOAT_EQ(v.pitch, app::voiceEffectPitch(effect));
      EXPECT_EQ(a.animator().triggerHistory().back(), kSoundTriggers[static_cast<size_t>(b)]);
      EXPECT_EQ(a.animator().currentState(), kButtonStates[b]);
      EXPECT_EQ(log.count(rt::LogLevel::Info, app::names::kSoundLogLines[static_cast<size_t>(b)]), infos + 1);
      a.runSeconds(0.3);
      // The mix of the frames after the tap carries the clip.
      float peak = 0;
      const auto& mixed = device->mixed();
      uint64_t from = std::max(mixedBefore, device->firstKeptFrame()) - device->firstKeptFrame();
      for (size_t i = static_cast<size_t>(from) * 2; i < mixed.size(); ++i) peak = std::max(peak, std::fabs(mixed[i]));
      EXPECT_GT(peak, 0.05f) << "the tap is heard";
      a.runSeconds(1.0);
      EXPECT_EQ(a.animator().currentState(), "Idle") << "the animation returns to idle";
    }

    int counter = a.engine().settings().getInt(app::names::kAdCounterKey, 0);
    size_t plays = device->plays().size();
    a.tap("System/Board/Chime");
    ASSERT_EQ(device->plays().size(), plays + 1);
    EXPECT_EQ(device->plays().back().clip, "clips/chime.ogg");
    EXPECT_EQ(a.engine().settings().getInt(app::names::kAdCounterKey, 0), counter + 1);
    closeAdIfShown();

    // The settings button opens the panel behind a transition.
    a.tap("System/Board/SettingsButton");
    EXPECT_FALSE(a.require("System/Board/SettingsButton").requireComponent<rt::Button>().enabled());
    ASSERT_TRUE(a.runUntil([&] { return a.panelShown() && a.ready(); }));
    EXPECT_TRUE(a.require(inCard("SoundMenu")).activeSelf());

    // Background: the selector's right arrow steps to the next colour, shown on the next frame.
    a.tap(inCard("BGTab"));
    EXPECT_TRUE(a.require(inCard("BGMenu")).activeSelf());
    EXPECT_FALSE(a.require(inCard("SoundMenu")).activeSelf());
    int before = a.engine().settings().getInt(app::names::kBackgroundKey, 0);
    rt::GameObject& selector = a.require(inCard("BGMenu/Selector"));
    rt::ScreenRect sr = selector.requireComponent<rt::UIRect>().screenRect();
    a.tapAt(sr.x + sr.width - 20, sr.y + sr.height / 2, &selector);
    int index = a.engine().settings().getInt(app::names::kBackgroundKey, 0);
    EXPECT_EQ(index, before + 1);
    a.engine().step();
    const auto& rgb = app::kBackgroundTable[static_cast<size_t>(index)];
    EXPECT_EQ(a.camera().backgroundColor(), rt::Color::from8(rgb[0], rgb[1], rgb[2], 255));
    a.tap(inCard("BGTab"));
    EXPECT_TRUE(a.require(inCard("SoundMenu")).activeSelf());

    // Skin: a new friend, marked in the menu and shown at once.
    a.tap(inCard("SkinTab"));
    EXPECT_TRUE(a.require(inCard("SkinMenu")).activeSelf());
    chosenSkin = (effect + 1) % 3;
    a.tap(inCard("SkinMenu/Skin" + std::to_string(chosenSkin)));
    EXPECT_EQ(a.engine().settings().getInt(app::names::kSkinKey, 0), chosenSkin);
    a.engine().step();
    for (int s = 0; s < 3; ++s)
      EXPECT_EQ(a.require(inCard("SkinMenu/Skin" + std::to_string(s) + "/Mark")).activeSelf(), s == chosenSkin);
    EXPECT_NE(a.characterSprite().find(kSkinNames[chosenSkin]), std::string::npos) << a.characterSprite();
    a.tap(inCard("SkinTab"));
    EXPECT_TRUE(a.require(inCard("SoundMenu")).activeSelf());

    if (effect + 1 < kEffects) {
      // The next voice effect's button loads its scene; the manager uncovers it.
      a.tap(inCard("SoundMenu/Effect" + std::to_string(effect + 1)));
      ASSERT_TRUE(a.runUntil([&] { return a.sceneName() == kSceneNames[effect + 1]; }, 5));
      closeAdIfShown();
      ASSERT_TRUE(a.runUntil([&] { return a.ready(); }));
    } else {
      // The back button closes the panel behind a transition.
      a.tap(inCard("BackButton"));
      ASSERT_TRUE(a.runUntil([&] { return !a.panelShown() && a.ready(); }));
      EXPECT_TRUE(a.require("System/Board/SettingsButton").requireComponent<rt::Button>().enabled());
    }
  }
  EXPECT_EQ(log.count(rt::LogLevel::Warning), 0) << (log.at(rt::LogLevel::Warning).empty() ? "" : log.at(rt::LogLevel::Warning)[0]);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0) << (log.at(rt::LogLevel::Error).empty() ? "" : log.at(rt::LogLevel::Error)[0]);
}

// The T key changes to the next voice effect behind a transition, round to
// the first scene again, whose second manager gives way to the shared one.
TEST(ShippedScenes, TheTransitionKeyCyclesThroughEveryVoiceAndBack) {
  SettingsFolder settings;
  rt::LogCapture log;
  App a(settings.file());
  ASSERT_TRUE(a.runUntil([&] { return a.ready(); }));
  transitions::Transitioner* shared = a.manager();
  std::vector<std::string> visited{a.sceneName()};
  for (int i = 0; i < kEffects; ++i) {
    a.engine().input().pressKey(rt::KeyCode{'t'});
    a.engine().step();
    a.engine().input().releaseKey(rt::KeyCode{'t'});
    ASSERT_TRUE(a.runUntil([&] { return a.sceneName() != visited.back(); }));
    visited.push_back(a.sceneName());
    ASSERT_TRUE(a.runUntil([&] { return a.ready(); }));
    EXPECT_EQ(a.manager(), shared);
    EXPECT_EQ(a.game().Sound_Code_True, (i + 1) % kEffects);
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"Normal", "Chipmunk", "Helium", "Deep", "Giant", "Normal"}));
  int managers = 0;
  a.engine().forEachObject([&](rt::GameObject& g) { managers += g.getComponent<transitions::Transitioner>() != nullptr; });
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(log.count(rt::LogLevel::Warning) + log.count(rt::LogLevel::Error), 0)
      << (log.lines().empty() ? "" : log.lines().back().text);
}

// Back tapped while the panel's opening cover still clears: the closing cover
// stays up until its own in-transition ends, and the panel closes.
TEST(ShippedScenes, BackTappedWhileThePanelOpensClosesItBehindAWholeCover) {
  SettingsFolder settings;
  rt::LogCapture log;
  App a(settings.file());
  ASSERT_TRUE(a.runUntil([&] { return a.ready(); }));
  int completions = 0;
  transitions::TransitionComplete counter([&] { ++completions; });
  a.manager()->SubscribeOnTransitionComplete(counter);
  a.tap("System/Board/SettingsButton");
  ASSERT_TRUE(a.runUntil([&] { return a.panelShown(); }));
  a.runSeconds(0.2);
  ASSERT_FALSE(a.ready()) << "the opening in-transition still runs";
  a.tap(inCard("BackButton"));
  ASSERT_TRUE(a.runUntil([&] { return !a.panelShown(); }, 60)) << "the close step runs after 0.5 s";
  rt::Handle<rt::GameObject> closing = a.manager()->CurrentTransition();
  ASSERT_TRUE(closing);
  a.runSeconds(0.5);
  EXPECT_TRUE(closing) << "the closing cover must not vanish when the opening one ends";
  EXPECT_EQ(completions, 0);
  ASSERT_TRUE(a.runUntil([&] { return a.ready(); }));
  a.runSeconds(1.5);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(a.require("System/Board/SettingsButton").requireComponent<rt::Button>().enabled());
  EXPECT_EQ(log.count(rt::LogLevel::Warning) + log.count(rt::LogLevel::Error), 0);
}

// ---------------------------------------------------------------- the tour

// The demo tour's script, played as the program's --script runner does (each
// command at the first frame at or after its time): every tap reaches the
// control it names, and the tour runs without a warning.
TEST(ShippedScenes, TheTourScriptTapsReachTheirControls) {
  std::ifstream in(fs::path(SOUNDBOARD_ASSETS_DIR) / "tour.script");
  ASSERT_TRUE(in) << "assets/tour.script";
  struct Command {
    double time;
    std::string name;
    std::vector<std::string> args;
    int line;
  };
  std::vector<Command> commands;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    Command c{0, "", {}, line};
    if (!(words >> c.time)) continue;
    ASSERT_TRUE(words >> c.name) << "line " << line;
    for (std::string w; words >> w;) c.args.push_back(w);
    commands.push_back(c);
  }
  ASSERT_GT(commands.size(), 20u);
  EXPECT_EQ(commands.back().name, "quit");

  SettingsFolder settings;
  rt::LogCapture log;
  App a(settings.file());
  std::vector<std::string> scenes{a.sceneName()};
  int screenshots = 0;
  size_t next = 0;
  for (int frame = 0; next < commands.size() && frame < 60 * 60; ++frame) {
    double now = frame / 60.0;
    for (; next < commands.size() && commands[next].time <= now + 1e-9; ++next) {
      const Command& c = commands[next];
      SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.name);
      if (c.name == "tap") {
        ASSERT_EQ(c.args.size(), 1u);
        rt::GameObject* target = c.args[0].find('/') == std::string::npos ? a.engine().find(c.args[0]) : a.at(c.args[0]);
        ASSERT_NE(target, nullptr) << c.args[0];
        rt::ScreenRect r = target->requireComponent<rt::UIRect>().screenRect();
        float x = r.x + r.width / 2, y = r.y + r.height / 2;
        ASSERT_EQ(rt::UI::hitTest(a.engine(), x, y), target) << "the tap on " << c.args[0] << " is missed";
        a.engine().input().tap(x, y);
      } else if (c.name == "tap-at") {
        ASSERT_EQ(c.args.size(), 2u);
        float x = std::stof(c.args[0]), y = std::stof(c.args[1]);
        ASSERT_NE(rt::UI::hitTest(a.engine(), x, y), nullptr) << "the tap at " << x << ", " << y << " is missed";
        a.engine().input().tap(x, y);
      } else if (c.name == "screenshot") {
        ASSERT_EQ(c.args.size(), 1u);
        EXPECT_EQ(fs::path(c.args[0]).extension(), ".png");
        ++screenshots;
      } else if (c.name == "gif") {
        ASSERT_EQ(c.args.size(), 2u);
        EXPECT_EQ(fs::path(c.args[0]).extension(), ".gif");
      } else {
        ASSERT_EQ(c.name, "quit") << "a command this tour does not expect";
      }
    }
    a.engine().step();
    if (a.sceneName() != scenes.back()) scenes.push_back(a.sceneName());
  }
  EXPECT_EQ(next, commands.size()) << "the tour ran to its end";
  EXPECT_GE(screenshots, 10);
  EXPECT_EQ(scenes, (std::vector<std::string>{"Normal", "Chipmunk"})) << "the tour changes the voice effect once";
  EXPECT_EQ(a.engine().settings().getInt(app::names::kBackgroundKey, 0), 2) << "the tour leaves a red background";
  EXPECT_EQ(a.engine().settings().getInt(app::names::kSkinKey, 0), 1);
  EXPECT_FALSE(a.panelShown()) << "the tour ends with the panel closed";
  EXPECT_EQ(log.count(rt::LogLevel::Warning) + log.count(rt::LogLevel::Error), 0)
      << (log.lines().empty() ? "" : log.lines().back().text);
}

// ---------------------------------------------------------------- ads

// From a fresh settings file: the 30th sound tap takes the first step of the
// interstitial pacing (nothing shows), the 60th the second, which shows the
// house interstitial; a tap on its close control dismisses it.
TEST(ShippedScenes, SixtiethSoundTapShowsTheHouseInterstitial) {
  SettingsFolder settings;
  App a(settings.file());
  ASSERT_TRUE(a.runUntil([&] { return a.ready() && a.ads().isReady(ads::AdManager::kInterstitialPlacement); }));
  rt::SettingsStore& store = a.engine().settings();
  for (int tap = 1; tap <= 60; ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap));
    a.tap(soundButton(tap % 5));
    EXPECT_EQ(store.getInt(app::names::kAdCounterKey, 0), tap % 30);
    int pacing = store.getInt(ads::AdManager::kPacingKey, 0);
    EXPECT_EQ(pacing, tap >= 30 && tap < 60 ? 1 : 0);
    EXPECT_EQ(a.ads().interstitialShowing(), tap == 60);
    if (tap < 60) a.runSeconds(0.1);
  }
  rt::GameObject* overlay = a.ads().overlayObject().get();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->activeInHierarchy());
  // The house creatives: the interstitial's picture, and the banner at the bottom centre.
  rt::GameObject* picture = overlay->findChild("Picture");
  ASSERT_NE(picture, nullptr);
  const rt::SpriteRef& shown = picture->requireComponent<rt::Image>().sprite();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->path, "sprites/ads/interstitial.png");
  EXPECT_TRUE(a.ads().bannerVisible());
  rt::GameObject* strip = a.ads().bannerAdObject().get();
  ASSERT_NE(strip, nullptr);
  const rt::SpriteRef& banner = strip->requireComponent<rt::Panel>().sprite();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->path, "sprites/ads/banner.png");
  rt::ScreenRect br = strip->requireComponent<rt::UIRect>().screenRect();
  EXPECT_FLOAT_EQ(br.y + br.height, static_cast<float>(a.engine().screenHeight()));
  // The overlay stops taps on the board beneath it.
  size_t plays = a.engine().audio().plays().size();
  rt::ScreenRect button = a.require(soundButton(2)).requireComponent<rt::UIRect>().screenRect();
  float bx = button.x + button.width / 2, by = button.y + button.height / 2;
  EXPECT_NE(rt::UI::hitTest(a.engine(), bx, by), &a.require(soundButton(2)));
  a.tapAt(bx, by);
  EXPECT_EQ(a.engine().audio().plays().size(), plays);
  rt::GameObject* close = a.ads().closeObject().get();
  ASSERT_NE(close, nullptr);
  rt::ScreenRect r = close->requireComponent<rt::UIRect>().screenRect();
  a.tapAt(r.x + r.width / 2, r.y + r.height / 2, close);
  EXPECT_FALSE(a.ads().interstitialShowing());
  a.engine().step();
  EXPECT_FALSE(overlay->activeInHierarchy());
  a.tap(soundButton(2));
  EXPECT_EQ(a.engine().audio().plays().size(), plays + 1) << "the board takes taps again";
}

// ---------------------------------------------------------------- settings across runs

TEST(ShippedScenes, ASecondRunWithTheSameSettingsOpensWithTheSameBackgroundAndSkin) {
  SettingsFolder settings;
  {
    App a(settings.file());
    ASSERT_TRUE(a.runUntil([&] { return a.ready(); }));
    a.tap("System/Board/SettingsButton");
    ASSERT_TRUE(a.runUntil([&] { return a.panelShown() && a.ready(); }));
    a.tap(inCard("BGTab"));
    rt::GameObject& selector = a.require(inCard("BGMenu/Selector"));
    rt::ScreenRect sr = selector.requireComponent<rt::UIRect>().screenRect();
    for (int i = 0; i < 2; ++i) a.tapAt(sr.x + 20, sr.y + sr.height / 2, &selector);  // back from White: wraps
    EXPECT_EQ(a.engine().settings().getInt(app::names::kBackgroundKey, -1), 11);
    a.tap(inCard("SkinTab"));
    a.tap(inCard("SkinMenu/Skin2"));
    a.runSeconds(0.2);
  }
  // Index 11 is a grey drawn anew every frame, so the second run shows equal components.
  App b(settings.file(), 3);
  b.runSeconds(0.1);
  EXPECT_EQ(b.require("Main Camera").requireComponent<app::camColor>().BGChoose_Code, 11);
  rt::Color c = b.camera().backgroundColor();
  EXPECT_EQ(c.r, c.g);
  EXPECT_EQ(c.g, c.b);
  EXPECT_EQ(b.skin().Skin_Code, 2);
  EXPECT_NE(b.characterSprite().find("cat"), std::string::npos) << b.characterSprite();
}

// ---------------------------------------------------------------- accessible names

std::vector<std::string> focusableNames(App& a) {
  std::vector<std::string> out;
  for (const auto& n : rt::Accessibility::nodes(a.engine()))
    if (n.focusable()) out.push_back(n.spokenName);
  return out;
}

// Presses a control as the keyboard does: a tap at the centre of its rectangle through the hit test.
void press(App& a, const std::string& path) {
  rt::AccessibleNode n;
  ASSERT_TRUE(rt::Accessibility::nodeOf(a.engine(), a.require(path), n)) << path;
  ASSERT_TRUE(n.focusable()) << path;
  a.tapAt(n.pressX(), n.pressY(), n.control);
}

TEST(ShippedScenes, EveryControlATapActsOnIsNamedInEveryScene) {
  SettingsFolder settings;
  for (int index = 0; index < kEffects; ++index) {
    SCOPED_TRACE(kSceneNames[index]);
    App a(settings.file(), index);
    a.runSeconds(1.5);  // the opening transition (only the first scene carries the manager)
    int controls = 0;
    a.engine().forEachObject([&](rt::GameObject& g) {
      bool button = g.getComponent<rt::Button>() != nullptr, selector = g.getComponent<rt::Selector>() != nullptr;
      if (!button && !selector) return;
      ++controls;
      const auto* name = g.getComponent<rt::Accessible>();
      ASSERT_NE(name, nullptr) << g.path() << " has no accessible name";
      EXPECT_FALSE(name->label().empty()) << g.path();
      if (!selector) return;
      // The selector's arrow zones are controls of their own to a screen reader and to the keys.
      int arrows = 0;
      for (const rt::Transform* child : g.transform().children())
        if (const auto* arrow = child->gameObject().getComponent<rt::Accessible>(); arrow && rt::isPressable(arrow->role()))
          ++arrows;
      EXPECT_EQ(arrows, 2) << g.path();
    });
    // Sound buttons, chime, settings, microphone, my voice, share, stop, back, the motion toggle, two tabs, five
    // voices, the play mode and background selectors, three skins and the ad's close.
    EXPECT_EQ(controls, 5 + 1 + 1 + 4 + 1 + 1 + 2 + 5 + 2 + 3 + 1);
    EXPECT_EQ(focusableNames(a),
              (std::vector<std::string>{"Chime sound", "Settings", "Record my voice, off", "My voice",
                                        "Share my voice", "Stop all sounds",
                                        "Hello! sound", "Boing! sound", "Wheee! sound", "Squish! sound", "Brrrr! sound"}))
        << "the closed panel's controls are hidden";
  }
}

TEST(ShippedScenes, NamesFollowTheSelectedVoiceTabBackgroundAndSkinAndChangesAreAnnounced) {
  SettingsFolder settings;
  App a(settings.file());
  rt::Announcer announcer;
  auto announced = [&] { return announcer.update(rt::Accessibility::nodes(a.engine())); };
  ASSERT_TRUE(a.runUntil([&] { return a.ready(); }));
  EXPECT_TRUE(announced().empty()) << "nothing is said at the start";
  press(a, "System/Board/SettingsButton");
  ASSERT_TRUE(a.runUntil([&] { return a.panelShown() && a.ready(); }));
  EXPECT_EQ(focusableNames(a),
            (std::vector<std::string>{"Back, close settings", "Still, reduce motion, off", "Colours", "Skins",
                                      "Normal voice, x1, selected", "Chipmunk voice, x1.5", "Helium voice, x2.5", "Deep voice, x0.5",
                                      "Giant voice, x0.25", "Previous play mode", "Next play mode"}))
      << "the board beneath the open panel is covered";

  press(a, inCard("BGTab"));
  EXPECT_EQ(focusableNames(a), (std::vector<std::string>{"Back, close settings", "Still, reduce motion, off", "Colours, selected", "Skins",
                                                         "Previous colour", "Next colour"}));
  rt::AccessibleNode group;
  ASSERT_TRUE(rt::Accessibility::nodeOf(a.engine(), a.require(inCard("BGMenu/Selector")), group));
  EXPECT_EQ(group.spokenName, "Background: White, 1 of 13");
  EXPECT_TRUE(announced().empty());
  press(a, inCard("BGMenu/Selector/Next"));
  press(a, inCard("BGMenu/Selector/Next"));
  EXPECT_EQ(a.engine().settings().getInt(app::names::kBackgroundKey, -1), 2);
  ASSERT_TRUE(rt::Accessibility::nodeOf(a.engine(), a.require(inCard("BGMenu/Selector")), group));
  EXPECT_EQ(group.spokenName, "Background: Red, 3 of 13");
  EXPECT_EQ(announced(), (std::vector<std::string>{"Background: Red, 3 of 13"}));
  press(a, inCard("BGMenu/Selector/Previous"));
  EXPECT_EQ(announced(), (std::vector<std::string>{"Background: Black, 2 of 13"}));

  press(a, inCard("SkinTab"));
  EXPECT_EQ(focusableNames(a), (std::vector<std::string>{"Back, close settings", "Still, reduce motion, off", "Colours", "Skins, selected",
                                                         "Bunny skin, selected", "Robot skin", "Cat skin"}));
  announced();
  press(a, inCard("SkinMenu/Skin1"));
  a.engine().step();  // the mark follows the saved skin on the next frame
  EXPECT_EQ(focusableNames(a), (std::vector<std::string>{"Back, close settings", "Still, reduce motion, off", "Colours", "Skins, selected",
                                                         "Bunny skin", "Robot skin, selected", "Cat skin"}));
  EXPECT_EQ(announced(), (std::vector<std::string>{"Robot skin, selected"}));

  // A voice is a scene: its status line says the new one when it arrives.
  press(a, inCard("SkinTab"));
  press(a, inCard("SoundMenu/Effect2"));
  ASSERT_TRUE(a.runUntil([&] { return a.sceneName() == "Helium" && a.ready(); }));
  std::vector<std::string> said = announced();
  EXPECT_NE(std::find(said.begin(), said.end(), "Helium voice"), said.end()) << ::testing::PrintToString(said);

  // An interstitial covers everything but its close control.
  ASSERT_TRUE(a.runUntil([&] { return a.ads().isReady(ads::AdManager::kInterstitialPlacement); }));
  press(a, "System/Board/SettingsButton");
  ASSERT_TRUE(a.runUntil([&] { return a.panelShown() && a.ready(); }));
  press(a, inCard("SoundMenu/Effect3"));  // the second voice tap of the run takes the interstitial turn
  ASSERT_TRUE(a.ads().interstitialShowing());
  EXPECT_EQ(focusableNames(a), (std::vector<std::string>{"Close ad"}));
}

}  // namespace
