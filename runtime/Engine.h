#pragma once
// The engine: owns every scene object, component and routine, the game clock,
// input, the settings store, the screen and the loaded scenes, and runs the
// frames. It is the sum of its parts, each a unit of its own: the world
// (World.h), the objects and their hooks (ComponentLifecycle.h), the routine
// table (RoutineScheduler.h), the scenes (Scene.h), the screen (Screen.h), the
// frame (FrameLoop.h) and what the layers above keep per engine (EngineLocals.h).
// Several engines may live side by side; none sees the others' objects, handles,
// routines or arenas.
//
// Engine::current() is the engine whose frame runs, else the newest one alive: a
// convenience for the components of the app's layers (and Time, Keyboard, Audio).
// The runtime's own layers never use it, and code that may run beside another
// engine reaches its own through its objects (Component::engine()).
//
// Lifecycle of a component:
//   creation hook  once, when its object is first active (inside addComponent,
//                  instantiate, or the activation of a loaded scene)
//   enable hook    each time it becomes active and enabled; queues its start-up
//   start-up       once, at the next start-up pass, before it first takes part
//                  in a fixed step, a frame or a drawing
//   fixed/frame    every fixed step / frame while active, enabled and started
//   disable hook   each time it stops being active and enabled, and before destruction
//   destroy hook   at the end-of-frame destruction of the component or its object
//
// One frame (step), in this order:
//   1. input state; taps, presses and releases reach the controls, in queue order
//   2. pending start-ups
//   3. each due fixed step: pending start-ups, fixed-step hooks, then the
//      routines waiting for that step
//   4. per-frame hooks
//   5. routines waiting on time or a condition, then due delayed calls
//   6. end-of-frame destruction
//   7. a requested scene load
//   8. settings flush
//   9. pending start-ups, then drawing
//  10. audio: the frame's unscaled seconds of sound are mixed (AudioSystem.h)
// Every hook, tap, routine step and delayed call is a boundary: a runtime error
// raised inside it is logged with the object, component and hook, and ends only
// that call.
//
// Calls from inside a hook. Any hook, tap, routine step, routine condition,
// delayed call, scene-loaded notification, drawing or forEachObject callback
// may call any public function. Nothing is freed, and no list the engine walks
// is compacted or reordered, while one of them runs: lists only grow, and each
// walk covers the length its list had when the walk began (components added
// meanwhile join the next walk). Per entry point, from inside a hook:
//   destroy (object, component)      deferred: hooks and freeing at step 6;
//                                    handles are none at once (as outside hooks)
//   discardDormant                   deferred: freed at step 6, no hook runs
//   scenes().loadScene               deferred: the load runs at step 7 (as outside hooks)
//   scenes().loadSceneNow,
//   scenes().performRequestedLoad    refused (assert): "now" would free the
//                                    objects being walked; use loadScene
//   step, run                        refused (assert): frames do not nest
//   createObject, createDormant,
//   instantiate, addComponent        at once; an object or component made under
//                                    one being destroyed is destroyed with it
//   setActive, setEnabled, activate  at once; their hooks run nested
//   Transform::setParent             at once; refused (assert) for an object
//                                    being destroyed or a parent being destroyed
//   startRoutine                     at once: its first part runs nested
//   stopRoutine(s), invoke,
//   dontDestroyOnLoad, quit, find,
//   forEachObject, settings, input,
//   taps, presses, audio, ...        at once
//   the engine's destructor          refused (assert)
// Refusals are programmer errors (an assert with its message), in every build.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/EngineLocals.h"
#include "runtime/FrameLoop.h"
#include "runtime/Screen.h"
#include "runtime/base/Event.h"
#include "runtime/base/Log.h"
#include "runtime/base/Math.h"
#include "runtime/core/Component.h"
#include "runtime/core/ComponentLifecycle.h"
#include "runtime/core/GameClock.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Input.h"
#include "runtime/core/Routine.h"
#include "runtime/core/RoutineScheduler.h"
#include "runtime/core/Scene.h"
#include "runtime/core/Stage.h"
#include "runtime/core/World.h"
#include "runtime/settings/SettingsStore.h"

namespace rt {

class Assets;
class AudioDevice;
class AudioSystem;
struct PlayedVoice;
class Renderer;

/// Settings key of the choice to reduce motion: 1 reduces it, 0 keeps it; while unset, the system's wish holds.
inline constexpr const char* kReducedMotionKey = "reduced_motion";

/// How an engine is set up.
struct EngineConfig {
  std::filesystem::path assetsDir;      // where asset paths resolve; empty: none
  std::filesystem::path settingsFile;   // empty: a memory-only settings store
  std::optional<uint64_t> seed;         // seeds the shared generator; none: entropy
  double frameDelta = 1.0 / 60.0;       // unscaled seconds per headless frame
  float fixedDelta = 0.02f;             // game seconds per fixed step
  float maxDelta = 1.0f / 3.0f;         // cap on one frame's game-time delta
  int screenWidth = 540;                // the screen's reference size (Screen.h)
  int screenHeight = 960;
  bool prefersReducedMotion = false;    // the system's wish for less motion, used while no choice is saved
};

/// The runtime.
class Engine final : public Stage {
 public:
  /// Creates the engine, with a world of its own (World.h).
  explicit Engine(EngineConfig config = {});
  /// Quits (application-quit hooks), then destroys every object; refused inside a frame or a hook.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  /// The current engine (above); asserts that one exists.
  static Engine& current();

  // --- frames, each in the order written above ---
  /// Runs one frame of the given unscaled seconds (by default the configured); refused inside a frame or a hook.
  void step(double unscaledDelta);
  void step() { step(config_.frameDelta); }
  /// Runs n frames of the configured length.
  void run(int frames);
  /// The configuration (its fixed step follows setFixedDeltaTime).
  const EngineConfig& config() const { return config_; }
  /// Runs the application-quit hooks (once).
  void quit();

  // --- game clock (GameClock.h) ---
  /// The fixed step in game seconds; a new one must be positive.
  float fixedDeltaTime() const { return clock_.fixedDelta; }
  void setFixedDeltaTime(float seconds);
  /// The global time scale, game seconds per unscaled second; 0 stops game time, and a negative scale counts as 0.
  float timeScale() const { return clock_.timeScale; }
  void setTimeScale(float scale) { clock_.timeScale = scale > 0 ? scale : 0; }
  /// Game time in seconds: the fixed step's time inside fixed-step work, the frame's elsewhere.
  double time() const { return clock_.time(); }
  /// True inside fixed-step work.
  bool inFixedStep() const { return clock_.inFixedStep; }
  /// Number of fixed steps run so far.
  uint64_t fixedStepCount() const { return clock_.fixedSteps; }

  // --- objects (ComponentLifecycle.h) ---
  /// Clones an object with its children and all registered component settings at a world position and rotation.
  GameObject& instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
  /// Marks a root object (or the root of the object's tree) to survive scene loads.
  void dontDestroyOnLoad(GameObject& object) { lifecycle_.dontDestroyOnLoad(object); }
  /// The first object of that name in the loaded scenes (active or not), or null.
  GameObject* find(std::string_view name) const { return lifecycle_.find(name); }
  /// The first enabled, undestroyed component of type T on an active object of the loaded scenes, or null; it
  /// counts as soon as its scene is activated, before its own creation hook has run.
  template <class T>
  T* findObjectOfType() const;
  /// Every component, templates' included, in creation order (destroyed ones stay until the end of the frame).
  const std::vector<Component*>& allComponents() const { return lifecycle_.components(); }
  /// Number of objects the engine owns: templates and those awaiting the end-of-frame destruction included.
  size_t objectCount() const { return lifecycle_.objectCount(); }
  /// Creates an object that runs no hooks until activate() (a template when asTemplate is set): scene loading.
  GameObject& createDormant(std::string name, Transform* parent, Scene* scene, bool asTemplate = false);
  /// Runs the hooks dormant trees held back: all wake, then run their hooks tree by tree, so that every hook
  /// already sees all of them (a loaded scene's roots).
  void activate(const std::vector<GameObject*>& roots) { lifecycle_.activate(roots); }
  void activate(GameObject& root) { activate(std::vector<GameObject*>{&root}); }
  /// Destroys dormant trees, whose hooks never ran: at once, or at the end of the frame inside a hook.
  void discardDormant(const std::vector<GameObject*>& roots) { lifecycle_.discardDormant(roots); }
  void discardDormant(GameObject& root) { discardDormant(std::vector<GameObject*>{&root}); }
  /// True while a hook or other engine callback runs (the calls above are then deferred or refused).
  bool inHook() const { return lifecycle_.inHook(); }

  // --- parts ---
  /// The engine's world: the table behind its handles and the arenas of its objects.
  World& world() { return world_; }
  /// The routine table, to read: the routines running, and the count of their ends.
  const RoutineScheduler& routines() const { return scheduler_; }
  /// The screen's sizes, covered edges and forced orientation.
  Screen& screen() { return screen_; }
  /// Sets the sorting layers (at least one); the last is drawn above all others.
  void setSortingLayers(std::vector<std::string> layers);
  /// Sets the drawing backend (none: nothing is drawn).
  void setRenderer(Renderer* renderer) { frame_.setRenderer(renderer); }
  /// Where the lines of this engine's frames also go, and those written inside a LogSink::Scope of it (Log.h).
  LogSink& log() { return log_; }
  /// What a layer above keeps for this engine alone: one T, made on first use, gone after every object.
  template <class T>
  T& local() { return locals_.get<T>(); }

  // --- the engine as its lower layers see it (Stage.h documents each) ---
  int screenWidth() const override { return screen_.width(); }
  int screenHeight() const override { return screen_.height(); }
  float screenGrowth() const override { return screen_.growth(); }
  Insets safeInsets() const override { return screen_.safeInsets(); }
  const std::vector<std::string>& sortingLayers() const override { return sortingLayers_; }
  bool reducedMotion() const override;
  float deltaTime() const override { return clock_.deltaTime(); }
  uint64_t frameCount() const override { return clock_.frame; }
  GameObject& createObject(std::string name, GameObject* parent = nullptr) override;
  void destroy(GameObject& object) override { lifecycle_.destroy(object); }
  void destroy(Component& component) override { lifecycle_.destroy(component); }
  void forEachObject(const std::function<void(GameObject&)>& fn) const override { lifecycle_.forEachObject(fn); }
  SceneManager& scenes() override { return scenes_; }
  void guard(Component* component, const char* hook, const std::function<void()>& fn) override;
  bool callOperation(Component& component, std::string_view operation, const char* boundary = "operation") override;
  Input& input() override { return input_; }
  SettingsStore& settings() override { return *settings_; }
  Assets& assets() override { return *assets_; }
  AudioSystem& audio() override { return *audio_; }
  Event<float, float>& taps() override { return taps_; }
  Event<const PointerEvent&>& presses() override { return presses_; }
  Event<GameObject&, std::string_view>& animationTriggers() override { return animationTriggers_; }

 private:
  EngineConfig config_;
  GameClock clock_;
  Screen screen_;
  std::vector<std::string> sortingLayers_{"Default"};
  bool quitDone_ = false;
  World world_;  // before the parts that hold objects, so that it ends after every object has left it
  // The three refer to each other; none uses another before the engine's constructor body runs.
  ComponentLifecycle lifecycle_{*this, *this, world_, clock_, scenes_, scheduler_};
  RoutineScheduler scheduler_{world_, lifecycle_, clock_};
  SceneManager scenes_{*this, lifecycle_, scheduler_};
  Input input_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<Assets> assets_;
  Event<float, float> taps_;
  Event<const PointerEvent&> presses_;
  Event<GameObject&, std::string_view> animationTriggers_;
  std::unique_ptr<AudioSystem> audio_;
  LogSink log_;
  FrameLoop frame_;
  EngineLocals locals_;  // the first part to go, while every other part stands
};

template <class T>
T* Engine::findObjectOfType() const {
  for (Component* c : lifecycle_.components())
    if (ComponentLifecycle::findable(*c))
      if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

/// The keyboard of the current engine.
struct Keyboard {
  /// True while the key is held.
  static bool held(KeyCode k) { return Engine::current().input().key(k); }
  /// True during the frame in which the key went down.
  static bool wentDown(KeyCode k) { return Engine::current().input().keyDown(k); }
  /// True during the frame in which the key went up.
  static bool wentUp(KeyCode k) { return Engine::current().input().keyUp(k); }
};

/// The sound of the current engine.
struct Audio {
  /// The current engine's audio system.
  static AudioSystem& system();
  /// The current engine's device (a silent one, made on first use, unless set).
  static AudioDevice& device();
  /// Replaces the current engine's device.
  static void setDevice(std::unique_ptr<AudioDevice> device);
  /// The voices the current engine has started, in order.
  static const std::vector<PlayedVoice>& plays();
};

/// The game clock of the current engine.
struct Time {
  /// Seconds of the current step (the fixed step inside fixed-step work).
  static float deltaTime() { return Engine::current().deltaTime(); }
  /// The fixed step.
  static float fixedDeltaTime() { return Engine::current().fixedDeltaTime(); }
  /// The global time scale.
  static float timeScale() { return Engine::current().timeScale(); }
  /// Sets the global time scale.
  static void setTimeScale(float s) { Engine::current().setTimeScale(s); }
  /// Game time in seconds.
  static double time() { return Engine::current().time(); }
};

}  // namespace rt
