#pragma once
// The shared manager of screen transitions. One is placed in the first scene;
// it survives scene loads by default, so the app has one manager per engine,
// reached through Transitioner::Instance(). Every transition is a fresh order object
// built by the TransitionSetup on the manager's own object and paced here from
// progress 0 to 1. Two flags serialise the transitions: _canTransition is
// cleared by the first step of every transition and set again only when an
// in-transition has finished; _finishTransitionRequested releases held
// in-transitions and is cleared at every scene arrival.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "runtime/draw/Camera.h"
#include "runtime/core/Component.h"
#include "runtime/base/Event.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/core/Routine.h"
#include "runtime/core/Scene.h"
#include "transitions/TransitionTypes.h"

namespace transitions {

class TransitionOrder;

/// A callback with no arguments and no result, called after a completed in-transition.
/// Copies of one callback compare equal, and so do two callbacks made from the same function pointer.
class TransitionComplete {
 public:
  /// The empty callback; calling it does nothing.
  TransitionComplete() = default;
  /// A callback from a plain function; equal to every other callback made from that function.
  TransitionComplete(void (*fn)()) : fn_(fn) {}
  /// A callback from any callable; equal only to its own copies.
  template <class F>
    requires(std::is_invocable_r_v<void, F&> && !std::is_same_v<std::decay_t<F>, void (*)()> &&
             !std::is_same_v<std::remove_cvref_t<F>, TransitionComplete>)
  TransitionComplete(F f) : call_(std::make_shared<std::function<void()>>(std::move(f))) {}

  /// Runs the callback.
  void operator()() const {
    if (fn_) fn_();
    else if (call_) (*call_)();
  }
  /// True unless the callback is empty.
  explicit operator bool() const { return fn_ || call_; }
  /// Same function pointer, or copies of the same callable.
  friend bool operator==(const TransitionComplete& a, const TransitionComplete& b) {
    return a.fn_ == b.fn_ && a.call_ == b.call_;
  }

 private:
  void (*fn_)() = nullptr;
  std::shared_ptr<std::function<void()>> call_;
};

class TransitionOrder;

/// How far a transition has got, for observers of the manager.
enum class TransitionPhase { Start, Covered, End };

/// The shared transition manager.
class Transitioner : public rt::Component {
 public:
  /// Told when a transition of the engine's is built (Start), when an Out transition's last block has played
  /// (Covered) and when an In transition's has (End). One per engine; observers (the automation trace) subscribe
  /// once, before or after the manager exists.
  static rt::Event<TransitionPhase, TransitionType, const TransitionOrder&>& PhaseChanged(rt::Engine& engine);

  /// Registers the component with its settings for the scene data.
  static void Reflect(rt::TypeBuilder<Transitioner>& t);

  /// Lower bound of both transition times, in seconds.
  static constexpr float MinTime = 0.1f;
  /// Upper bound of both transition times, in seconds.
  static constexpr float MaxTime = 5.0f;
  /// Lower bound of the width in blocks.
  static constexpr int MinWidth = 1;
  /// Upper bound of the width in blocks.
  static constexpr int MaxWidth = 60;

  /// Error when no manager can be found (logged by Instance and by initialisation).
  static constexpr const char* kMissingManagerMessage =
      "no active Transitioner in the loaded scenes: place one in the first scene";
  /// Warning when the block template is not set.
  static constexpr const char* kMissingBlockTemplateMessage = "the transition block template is not set";
  /// Warning when the order template is not set.
  static constexpr const char* kMissingOrderTemplateMessage = "the transition order template is not set";
  /// Warning when the setup built no order object.
  static constexpr const char* kNoOrderObjectMessage = "the transition setup returned no order object";
  /// Error when a transition could not be created.
  static constexpr const char* kNotCreatedMessage = "the transition could not be created and does not run";

  // --- configuration (scene data) ---
  int _widthOfTransitionInBlocks = 9;
  bool _automaticallyTransitionIn = true;
  bool surviveSceneLoads = true;
  rt::Handle<rt::Camera> _transitionCamera;
  rt::TemplateRef _transitionBlockTemplate;
  /// The block used while motion is reduced (none: the usual one): its curves fade it in place.
  rt::TemplateRef _reducedMotionBlockTemplate;
  rt::SpriteRef _transitionBlockSprite;
  rt::Color _transitionBlockColor{1, 1, 1, 1};
  float _transitionBlockAnimationTime = 1.0f;
  rt::TemplateRef _transitionOrderTemplate;
  float _transitionTime = 1.0f;
  int _skipEveryXBlockUpdates = 1;

  /// The shared manager, searching the loaded scenes when none is known; null (with an error logged) when there is none.
  static Transitioner* Instance();

  /// Covers the screen, then loads the named scene; a busy request is dropped, or queued when waitIfBusy.
  void TransitionToScene(const std::string& sceneName, bool waitIfBusy = false);
  /// Covers the screen, then loads the scene at that index of the scene list; busy requests as above.
  void TransitionToScene(int sceneIndex, bool waitIfBusy = false);
  /// Starts an out-transition without a scene change when ready; otherwise does nothing.
  void TransitionOutNoSceneSwitch();
  /// Removes the current order object at once, then transitions in and finishes; no readiness check.
  void TransitionInNoSceneSwitch();
  /// Lets in-transitions held since the last scene arrival go on.
  void FinishTransition() { _finishTransitionRequested = true; }
  /// True while the manager is ready for a new transition.
  bool CanTransition() const { return _canTransition; }

  /// Appends a callback to the subscribers called after every completed in-transition.
  void SubscribeOnTransitionComplete(const TransitionComplete& callback);
  /// Removes the last-added subscriber equal to the callback; no effect when absent.
  void UnsubscribeOnTransitionComplete(const TransitionComplete& callback);
  /// Number of subscribers.
  std::size_t OnTransitionCompleteCount() const { return _onTransitionComplete->size(); }

  /// The order object of the latest build (none once it has been removed).
  rt::Handle<rt::GameObject> CurrentTransition() const { return _currentTransition; }
  /// True when FinishTransition has been called since the last scene arrival.
  bool FinishTransitionRequested() const { return _finishTransitionRequested; }

 protected:
  /// Scene-loaded handler: unless this manager is a duplicate, clears the finish request and transitions in.
  virtual void HandleSceneArrival(const rt::Scene& scene, rt::LoadMode mode);

  /// Destroys this manager's object when it is not the shared manager; true when it did.
  bool DestroyIfDuplicate();
  /// Builds one transition; the order of the new order object, or null (with a warning) on failure.
  TransitionOrder* CreateTransition(TransitionType type);

  /// Where a scene change goes: a scene name or a scene-list index.
  using SceneTarget = std::variant<std::string, int>;
  /// Routine: runs an out-transition to its end, then requests the scene load.
  rt::Routine TransitionOutAndLoad(SceneTarget target);
  /// Routine: waits (from the next frame on) until the manager is ready, then runs the given routine to its end.
  rt::Routine RunWhenReady(rt::Routine routine);
  /// Routine: runs an in-transition, removes its object, sets the ready flag and calls the subscribers.
  rt::Routine TransitionInAndFinish();
  /// Routine: builds one transition and paces its order from progress 0 to 1, then waits out the block animation.
  rt::Routine RunTransition(TransitionType type);

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onApplicationQuit() override;

 private:
  void requestSceneChange(SceneTarget target, bool waitIfBusy);

  bool _canTransition = true;
  bool _finishTransitionRequested = false;
  rt::Handle<rt::GameObject> _currentTransition;
  uint64_t _inTransitionSerial = 0;  // counts the in-transitions started; the last one is current
  // Replaced as a whole on every change, so a notification walks the list as it stood when it began.
  std::shared_ptr<const std::vector<TransitionComplete>> _onTransitionComplete =
      std::make_shared<const std::vector<TransitionComplete>>();
  uint64_t _sceneLoadedSubscription = 0;  // 0: not subscribed

  static rt::Handle<Transitioner>& SharedOf(rt::Engine& engine);  // the engine's shared manager, or none
};

}  // namespace transitions
