#pragma once
// The engine: owns every scene object, component and routine, the game clock,
// input, the settings store and the loaded scenes, and runs the frame loop.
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

#include "runtime/core/Component.h"
#include "runtime/core/GameClock.h"
#include "runtime/core/ComponentLifecycle.h"
#include "runtime/base/Event.h"
#include "runtime/base/Log.h"
#include "runtime/base/Math.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Input.h"
#include "runtime/core/Routine.h"
#include "runtime/core/RoutineScheduler.h"
#include "runtime/core/Scene.h"
#include "runtime/core/Stage.h"
#include "runtime/core/World.h"
#include "runtime/settings/SettingsStore.h"

namespace rt {

struct TypeInfo;
struct OpInfo;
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
  int screenWidth = 540;
  int screenHeight = 960;
  bool prefersReducedMotion = false;    // the system's wish for less motion, used while no choice is saved
};

/// Screen orientation a component can force.
enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

/// The runtime.
class Engine final : public Stage {
 public:
  /// Creates the engine, with a world of its own (World.h): several may live side by side, none sees the others'
  /// objects, handles, routines or arenas.
  explicit Engine(EngineConfig config = {});
  /// Quits (application-quit hooks), then destroys every object.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The current engine: the one whose frame runs, else the newest one alive; asserts that one exists. A convenience
  /// for the components of the app's layers (and Time, Keyboard); the runtime's own layers never use it, and code
  /// that may run beside another engine reaches its own through its objects (Component::engine()).
  static Engine& current();
  /// The current engine, or null.
  static Engine* currentOrNull();

  // --- frames ---
  /// Runs one frame with the configured frame delta.
  void step() { step(config_.frameDelta); }
  /// Runs one frame of the given unscaled length in seconds; refused inside a frame or a hook.
  void step(double unscaledDelta);
  /// Runs n frames.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) step();
  }
  /// Frames completed so far.
  uint64_t frameCount() const override { return clock_.frame; }
  /// The configuration.
  const EngineConfig& config() const { return config_; }

  // --- game clock ---
  /// Seconds of the current step: the fixed step inside fixed-step work, the frame's delta elsewhere.
  float deltaTime() const override { return clock_.deltaTime(); }
  /// The fixed step in game seconds.
  float fixedDeltaTime() const { return clock_.fixedDelta; }
  /// Sets the fixed step in game seconds (must be positive).
  void setFixedDeltaTime(float seconds);
  /// The global time scale.
  float timeScale() const { return clock_.timeScale; }
  /// Sets the global time scale (0 stops game time; negative values count as 0).
  void setTimeScale(float scale) { clock_.timeScale = scale > 0 ? scale : 0; }
  /// Game time in seconds: the fixed step's time inside fixed-step work, the frame's elsewhere.
  double time() const { return clock_.time(); }
  /// True inside fixed-step work.
  bool inFixedStep() const { return clock_.inFixedStep; }
  /// Number of fixed steps run so far.
  uint64_t fixedStepCount() const { return clock_.fixedSteps; }

  // --- objects ---
  /// Creates an active object in the active scene, optionally under a parent.
  GameObject& createObject(std::string name, GameObject* parent = nullptr) override {
    return lifecycle_.createObject(std::move(name), parent);
  }
  /// Clones an object with its children and all registered component settings at a world position and rotation.
  GameObject& instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr) {
    return lifecycle_.instantiate(original, position, rotation, parent);
  }
  /// Destroys an object and its children at the end of the frame; handles to them are none at once.
  void destroy(GameObject& object) override { lifecycle_.destroy(object); }
  /// Destroys one component at the end of the frame.
  void destroy(Component& component) override { lifecycle_.destroy(component); }
  /// Marks a root object (or the root of the object's tree) to survive scene loads.
  void dontDestroyOnLoad(GameObject& object) { lifecycle_.dontDestroyOnLoad(object); }
  /// The first object of that name in the loaded scenes (active or not), or null.
  GameObject* find(std::string_view name) const { return lifecycle_.find(name); }
  /// The first enabled component of type T on an active object of the loaded scenes, or null; a component
  /// counts as soon as its scene is activated, before its own creation hook has run (destroyed ones excluded).
  template <class T>
  T* findObjectOfType() const {
    for (Component* c : lifecycle_.components())
      if (ComponentLifecycle::findable(*c))
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  /// Every component, templates' included, in creation order (destroyed ones stay until the end-of-frame
  /// destruction).
  const std::vector<Component*>& allComponents() const { return lifecycle_.components(); }
  /// Number of objects the engine owns: templates and those awaiting the end-of-frame destruction included.
  size_t objectCount() const { return lifecycle_.objectCount(); }
  /// Every live object, in creation order of the scene roots (for drawing and tools); fn counts as a hook.
  void forEachObject(const std::function<void(GameObject&)>& fn) const override { lifecycle_.forEachObject(fn); }

  // --- building objects without hooks (scene loading, templates) ---
  /// Creates an object that runs no hooks until activate() (a template when asTemplate is set).
  GameObject& createDormant(std::string name, Transform* parent, Scene* scene, bool asTemplate = false) {
    return lifecycle_.createDormant(std::move(name), parent, scene, asTemplate);
  }
  /// Runs the creation and enable hooks a dormant tree has been holding back.
  void activate(GameObject& root) { activate(std::vector<GameObject*>{&root}); }
  /// Wakes several dormant trees together, then runs their hooks tree by tree, so that every
  /// hook already sees all of them (a loaded scene's roots).
  void activate(const std::vector<GameObject*>& roots) { lifecycle_.activate(roots); }
  /// Destroys a dormant tree (no hooks ever ran on it): at once, or at the end of the frame inside a hook.
  void discardDormant(GameObject& root) { discardDormant(std::vector<GameObject*>{&root}); }
  /// Destroys several dormant trees, compacting the component lists only once.
  void discardDormant(const std::vector<GameObject*>& roots) { lifecycle_.discardDormant(roots); }
  /// True while a hook or other engine callback runs (the calls above are then deferred or refused).
  bool inHook() const { return lifecycle_.inHook(); }

  // --- scenes ---
  /// The scene manager: scene list, loading and the scene-loaded notification.
  SceneManager& scenes() override { return scenes_; }
  /// The scene new objects go to.
  Scene& activeScene();

  // --- routines and calls ---
  /// Calls a registered operation of a component by name inside an error boundary; false when the name is unknown.
  bool callOperation(Component& component, std::string_view operation, const char* boundary = "operation") override;
  /// Runs fn as one boundary: a runtime error it raises is logged with the component and hook and ends only fn.
  void guard(Component* component, const char* hook, const std::function<void()>& fn) override {
    lifecycle_.guard(component, hook, fn);
  }

  // --- facilities ---
  /// The engine's world: the table behind its handles and the arenas of its objects.
  World& world() { return world_; }
  /// The keyboard and tap state.
  Input& input() override { return input_; }
  /// The persistent settings store.
  SettingsStore& settings() override { return *settings_; }
  /// True when motion is to be reduced: the choice saved under kReducedMotionKey, else config().prefersReducedMotion.
  bool reducedMotion() const override {
    return settings_->hasKey(kReducedMotionKey) ? settings_->getInt(kReducedMotionKey) != 0 : config_.prefersReducedMotion;
  }
  /// The asset cache.
  Assets& assets() override { return *assets_; }
  /// The voices, the output device and the capture (AudioSystem.h).
  AudioSystem& audio() override { return *audio_; }
  /// The screen's width in view pixels: the reference width, or more on an output wider than it (setScreen).
  int screenWidth() const override { return screenWidth_; }
  /// The screen's height in view pixels: the reference height, or more on an output taller than it.
  int screenHeight() const override { return screenHeight_; }
  /// The size the scenes are laid out for (the configured screen size); one view pixel is the same world size at
  /// any screen size.
  int referenceWidth() const { return config_.screenWidth; }
  /// The reference height.
  int referenceHeight() const { return config_.screenHeight; }
  float screenGrowth() const override {
    return config_.screenHeight > 0 ? static_cast<float>(screenHeight_) / static_cast<float>(config_.screenHeight) : 1;
  }
  Insets safeInsets() const override { return safeInsets_; }
  /// Sets the screen's size in view pixels (each side at least 1) and its covered edges; the host calls it between
  /// frames as its output changes shape. Takes effect at once: layout, hit tests and cameras read it.
  void setScreen(int width, int height, Insets safe = {});
  /// Forces a screen orientation (the window backend honours it).
  void setOrientation(Orientation o) { orientation_ = o; }
  /// The forced orientation.
  Orientation orientation() const { return orientation_; }
  /// The app's sorting layers; the last is drawn above all others.
  const std::vector<std::string>& sortingLayers() const override { return sortingLayers_; }
  /// Sets the sorting layers (at least one).
  void setSortingLayers(std::vector<std::string> layers);
  /// Called for each tap after the input step; the UI kit subscribes to hit-test its controls.
  Event<float, float>& taps() override { return taps_; }
  /// Called for each press, release and cancel after the input step, in queue order with the taps (Input.h).
  Event<const PointerEvent&>& presses() override { return presses_; }
  /// Fires as an animation trigger is set on an object, whether its controller knows the trigger or not.
  Event<GameObject&, std::string_view>& animationTriggers() override { return animationTriggers_; }
  /// Sets the drawing backend (none: nothing is drawn).
  void setRenderer(Renderer* renderer) { renderer_ = renderer; }
  /// Runs the application-quit hooks (once).
  void quit();
  /// Where the lines logged for this engine also go: those of its frames, and those a host writes inside a
  /// LogSink::Scope of it (Log.h).
  LogSink& log() { return log_; }
  /// What a layer above the engine keeps for this engine alone (its installed ad service, its observers): one T,
  /// made on first use, destroyed with the engine after every object has gone.
  template <class T>
  T& local() {
    static constexpr char key = 0;  // one address per T: the entry's name
    for (const Local& l : locals_)
      if (l.key == &key) return *static_cast<T*>(l.value.get());
    locals_.push_back({&key, {new T(), [](void* p) { delete static_cast<T*>(p); }}});
    return *static_cast<T*>(locals_.back().value.get());
  }

  // --- routine table (used by Routine.h's awaiters and Component) ---
  /// Adopts and starts a routine owned by a component.
  RoutineRef startRoutine(Component& owner, Routine routine) { return scheduler_.start(owner, std::move(routine)); }
  /// Stops every routine of a component.
  void stopRoutines(Component& owner) { scheduler_.stopAll(owner); }
  /// True while the routine has not ended.
  bool routineRunning(RoutineRef ref) const { return scheduler_.running(ref); }
  /// Ends a routine; it is not resumed again.
  void stopRoutine(RoutineRef ref) { scheduler_.stop(ref); }
  /// Registers a wait for the next fixed step.
  void waitFixed(uint32_t slot) { scheduler_.waitFixed(slot); }
  /// Registers a timed wait.
  void waitSeconds(uint32_t slot, float seconds) { scheduler_.waitSeconds(slot, seconds); }
  /// Registers a condition wait.
  void waitUntil(uint32_t slot, std::function<bool()> condition) { scheduler_.waitUntil(slot, std::move(condition)); }
  /// Registers a wait for another routine's end.
  void waitRoutine(uint32_t slot, RoutineRef target) { scheduler_.waitRoutine(slot, target); }
  /// Schedules a delayed call of a registered operation.
  void scheduleCall(Component& component, const OpInfo& op, float seconds) {
    scheduler_.scheduleCall(component, op, seconds);
  }
  /// Number of routines not yet ended.
  size_t liveRoutineCount() const { return scheduler_.liveCount(); }
  /// Counts every routine end so far; while it stays the same, every routine seen running still runs.
  uint64_t routineEndCount() const { return scheduler_.endCount(); }

 private:
  void runDestruction();  // the end-of-frame destruction, then the frames of stopped routines
  void runFixedStep();

  EngineConfig config_;
  GameClock clock_;
  Engine* outerStep_ = nullptr;  // the engine whose frame ran when this one's began
  bool inStep_ = false;
  bool quitDone_ = false;
  Orientation orientation_ = Orientation::Portrait;
  int screenWidth_ = 0, screenHeight_ = 0;
  Insets safeInsets_;
  std::vector<std::string> sortingLayers_{"Default"};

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
  Renderer* renderer_ = nullptr;
  std::unique_ptr<AudioSystem> audio_;
  LogSink log_;
  struct Local {
    const void* key;
    std::unique_ptr<void, void (*)(void*)> value;
  };
  std::vector<Local> locals_;
};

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
