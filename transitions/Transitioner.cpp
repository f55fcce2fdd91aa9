/*
 * Runs screen transitions for one engine through a single shared manager found by handle. A
 * request starts a routine that builds an order object, steps its progress from 0 to 1 on fixed
 * steps and waits for the last blocks to play; a scene change then loads the scene, whose arrival
 * starts the matching in-transition. The ready flag drops when a transition begins and comes back
 * only in TransitionInAndFinish, so an out-transition leaves the manager busy until some
 * in-transition ends. Routines hold handles and test them after each wait, because the order
 * object can be destroyed meanwhile.
 */
#include "transitions/Transitioner.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/sprite/SpriteField.h"
#include "transitions/TransitionOrder.h"
#include "transitions/TransitionSetup.h"

namespace transitions {

namespace {
// The shared manager of one engine.
struct Shared {
  rt::Handle<Transitioner> manager;
};
}  // namespace

// The handle lives in engine-local storage rather than in a global, so two engines in one process
// never share a manager.
rt::Handle<Transitioner>& Transitioner::SharedOf(rt::Engine& engine) { return engine.local<Shared>().manager; }

// The registered names are strings separate from the members, so renaming a member leaves its
// registered name as it was. The ranges belong to the registration only; code can still assign
// other values to these public fields.
void Transitioner::Reflect(rt::TypeBuilder<Transitioner>& t) {
  t.name("Transitioner")
      .describe("The shared manager of screen transitions: covers the screen, changes scene, uncovers it.");
  t.field("_widthOfTransitionInBlocks", &Transitioner::_widthOfTransitionInBlocks)
      .range(MinWidth, MaxWidth)
      .describe(
          "The number of transition blocks that will appear horizontally on the screen. The number that appear "
          "vertically will automatically be calculated from your screen resolution");
  t.field("_automaticallyTransitionIn", &Transitioner::_automaticallyTransitionIn)
      .describe(
          "If true this transitioner will automatically transition into the scene when the scene is loaded. If it's "
          "false the transition will stay in front of the screen until you call "
          "Transitioner.Instance.FinishTransition(); and then the transition will finish. This will let you load "
          "assets in the background and transition in when you're ready.");
  t.field("surviveSceneLoads", &Transitioner::surviveSceneLoads)
      .describe(
          "If true this transitioner will be a singleton that follows you into every scene. You will only need to "
          "place one down in your first scene if this is true. Otherwise, you'll need a transitioner in each scene "
          "you make. Either way you will call it the same way using "
          "Transitioner.Instance.TransitionToScene(LevelName); or "
          "Transitioner.Instance.TransitionToScene(levelNumber);.");
  t.field("_transitionCamera", &Transitioner::_transitionCamera)
      .describe(
          "The camera that will display the transition. If one is not specified this will default to the main "
          "camera.");
  t.field("_transitionBlockTemplate", &Transitioner::_transitionBlockTemplate)
      .header("Transition Block Settings")
      .describe("The transition block that will be used in this transition");
  t.field("_reducedMotionBlockTemplate", &Transitioner::_reducedMotionBlockTemplate)
      .describe("The transition block used while motion is reduced: its curves only fade it, keeping its size, place "
                "and angle. Without one the block above serves");
  t.field("_transitionBlockSprite", &Transitioner::_transitionBlockSprite)
      .describe("The sprite to be used for each of the transition blocks");
  t.field("_transitionBlockColor", &Transitioner::_transitionBlockColor)
      .describe("The color to be used for each of the transition blocks");
  t.field("_transitionBlockAnimationTime", &Transitioner::_transitionBlockAnimationTime)
      .range(MinTime, MaxTime)
      .describe("The time it takes for a transition block to complete its animation");
  t.field("_transitionOrderTemplate", &Transitioner::_transitionOrderTemplate)
      .header("Transition Order Settings")
      .describe("The transition order to be used when transitioning");
  t.field("_transitionTime", &Transitioner::_transitionTime)
      .range(MinTime, MaxTime)
      .describe("The time it takes to place all of the transition blocks down in this transition.");
  t.field("_skipEveryXBlockUpdates", &Transitioner::_skipEveryXBlockUpdates)
      .header("Performance")
      .range(1, 15)
      .describe(
          "Only change this if you're having performance issues. This will skip every X transition block updates. "
          "(If this is at 2 every other update will be skipped, at 3 every third update is skipped, etc...) Leave "
          "this at one to do nothing");
  // Only requests without arguments are registered as operations; TransitionToScene, which needs a
  // target, is not among them.
  t.op("TransitionOutNoSceneSwitch", &Transitioner::TransitionOutNoSceneSwitch);
  t.op("TransitionInNoSceneSwitch", &Transitioner::TransitionInNoSceneSwitch);
  t.op("FinishTransition", &Transitioner::FinishTransition);
}

// ---------------------------------------------------------------- the shared manager

Transitioner* Transitioner::Instance() {
  rt::Engine& engine = rt::Engine::current();
  rt::Handle<Transitioner>& shared = SharedOf(engine);
  if (Transitioner* live = shared.get()) return live;
  shared = engine.findObjectOfType<Transitioner>();
  if (!shared) {
    rt::Log::error(kMissingManagerMessage);
    return nullptr;
  }
  return shared.get();
}

// The first manager created fills the shared handle, and one created while that manager lives
// destroys its own object instead. The handle must be tested before the search, or a second
// manager could replace the first.
void Transitioner::onCreate() {
  rt::Handle<Transitioner>& shared = SharedOf(engine());
  if (shared) {
    DestroyIfDuplicate();
    return;
  }
  shared = engine().findObjectOfType<Transitioner>();
  if (!shared) {
    rt::Log::error(kMissingManagerMessage);
    return;
  }
  if (surviveSceneLoads) engine().dontDestroyOnLoad(shared->gameObject());
}

bool Transitioner::DestroyIfDuplicate() {
  if (SharedOf(engine()).get() == this) return false;
  engine().destroy(gameObject());
  return true;
}

// The callback captures a handle instead of this, so an event that arrives after the component is
// gone finds null and does nothing.
void Transitioner::onEnable() {
  rt::Handle<Transitioner> self(this);
  _sceneLoadedSubscription = engine().scenes().sceneLoaded().subscribe(
      [self](const rt::Scene& scene, rt::LoadMode mode) {
        if (Transitioner* t = self.get()) t->HandleSceneArrival(scene, mode);
      });
}

void Transitioner::onDisable() {
  if (_sceneLoadedSubscription == 0) return;
  engine().scenes().sceneLoaded().unsubscribe(_sceneLoadedSubscription);
  // Back to 0, the mark for not subscribed, so a second disable does not unsubscribe the same
  // number again.
  _sceneLoadedSubscription = 0;
}

void Transitioner::onApplicationQuit() { SharedOf(engine()).reset(); }

void Transitioner::HandleSceneArrival(const rt::Scene&, rt::LoadMode) {
  // A duplicate stops here, since its object has just been destroyed and must not start a routine.
  if (DestroyIfDuplicate()) return;
  // Cleared before the routine starts, so a FinishTransition call made in the previous scene
  // cannot release the in-transition of this one.
  _finishTransitionRequested = false;
  startRoutine(TransitionInAndFinish());
}

// ---------------------------------------------------------------- requests

void Transitioner::TransitionToScene(const std::string& sceneName, bool waitIfBusy) {
  if (!engine().scenes().hasScene(sceneName)) {
    // Refused before anything is covered: the load would fail, no scene would
    // arrive, and the screen would stay covered with the manager busy for good.
    rt::Log::error(describe() + ": cannot change to scene '" + sceneName +
                   "': the scene list has no scene of that name; the request is dropped");
    return;
  }
  requestSceneChange(sceneName, waitIfBusy);
}

void Transitioner::TransitionToScene(int sceneIndex, bool waitIfBusy) {
  rt::SceneManager& scenes = engine().scenes();
  // Checked before anything is covered, for the same reason as in the overload that takes a name.
  if (!scenes.hasScene(sceneIndex)) {
    rt::Log::error(describe() + ": cannot change to scene " + std::to_string(sceneIndex) + ": the scene list has " +
                   std::to_string(scenes.sceneCount()) + " scenes; the request is dropped");
    return;
  }
  requestSceneChange(sceneIndex, waitIfBusy);
}

// A busy request without waitIfBusy falls through both branches and is dropped silently. With it,
// the out-transition routine is handed over unstarted, so nothing is built until the manager is
// ready.
void Transitioner::requestSceneChange(SceneTarget target, bool waitIfBusy) {
  if (_canTransition) startRoutine(TransitionOutAndLoad(std::move(target)));
  else if (waitIfBusy) startRoutine(RunWhenReady(TransitionOutAndLoad(std::move(target))));
}

void Transitioner::TransitionOutNoSceneSwitch() {
  if (_canTransition) startRoutine(RunTransition(TransitionType::Out));
}

// Readiness is not checked because after an out-transition the flag is still false, and this call
// is what ends that state. Destroying the order object also empties the handle in a RunTransition
// still under way, which then stops after its current wait. The finish request is not cleared
// here, so an earlier one still releases a held in-transition.
void Transitioner::TransitionInNoSceneSwitch() {
  if (rt::GameObject* current = _currentTransition.get()) engine().destroy(*current);
  startRoutine(TransitionInAndFinish());
}

void Transitioner::SubscribeOnTransitionComplete(const TransitionComplete& callback) {
  auto next = std::make_shared<std::vector<TransitionComplete>>(*_onTransitionComplete);
  next->push_back(callback);
  _onTransitionComplete = std::move(next);
}

// Works on a copy and swaps it in, as subscribing does. A callback added twice needs two calls to
// go away completely.
void Transitioner::UnsubscribeOnTransitionComplete(const TransitionComplete& callback) {
  const auto& list = *_onTransitionComplete;
  auto last = std::find(list.rbegin(), list.rend(), callback);
  if (last == list.rend()) return;
  auto next = std::make_shared<std::vector<TransitionComplete>>(list);
  // Turns the reverse position into a forward index. In a list A, B, A the search for A stops at
  // the last element, the distance to rend is 3, and 3 - 1 = 2 is erased.
  next->erase(next->begin() + (std::distance(last, list.rend()) - 1));
  _onTransitionComplete = std::move(next);
}

// ---------------------------------------------------------------- building

TransitionOrder* Transitioner::CreateTransition(TransitionType type) {
  if (!_transitionBlockTemplate) {
    rt::Log::warning(describe() + ": " + kMissingBlockTemplateMessage);
    return nullptr;
  }
  if (!_transitionOrderTemplate) {
    rt::Log::warning(describe() + ": " + kMissingOrderTemplateMessage);
    return nullptr;
  }
  // The setup component is added on first need and found again by later builds.
  TransitionSetup* setup = getComponent<TransitionSetup>();
  if (!setup) setup = &gameObject().addComponent<TransitionSetup>();
  // Without any camera the setup refuses the build with a warning; the
  // manager then reports it like any other failed build and throws nothing.
  if (!_transitionCamera) _transitionCamera = rt::Camera::main(stage());
  // Reduced motion is another block, not another way of playing one: timing, groups and events stay the same.
  const rt::TemplateRef& block = _reducedMotionBlockTemplate && engine().reducedMotion()
                                     ? _reducedMotionBlockTemplate
                                     : _transitionBlockTemplate;
  _currentTransition = setup->BuildTransition(type, _widthOfTransitionInBlocks, _transitionBlockAnimationTime,
                                              _transitionBlockSprite, _transitionBlockColor, block,
                                              _transitionOrderTemplate, _skipEveryXBlockUpdates,
                                              _transitionCamera.get());
  if (!_currentTransition) {
    rt::Log::warning(describe() + ": " + kNoOrderObjectMessage);
    return nullptr;
  }
  // This can be null although an object was built, if it carries no TransitionOrder; RunTransition
  // reports that case.
  return _currentTransition->getComponent<TransitionOrder>();
}

// ---------------------------------------------------------------- routines

rt::Routine Transitioner::TransitionOutAndLoad(SceneTarget target) {
  // The load follows however the out-transition ends. If the build fails or the order object is
  // removed midway, RunTransition returns early and the scene still changes, without full cover.
  co_await startRoutine(RunTransition(TransitionType::Out));
  rt::SceneManager& scenes = engine().scenes();
  if (const auto* name = std::get_if<std::string>(&target)) scenes.loadScene(std::string_view(*name));
  else scenes.loadScene(std::get<int>(target));
}

rt::Routine Transitioner::RunWhenReady(rt::Routine routine) {
  co_await rt::WaitUntil{[this] { return _canTransition; }};
  co_await startRoutine(std::move(routine));
}

// The ready flag is restored even when the build failed, so a failed in-transition does not leave
// the manager busy.
rt::Routine Transitioner::TransitionInAndFinish() {
  // With two overlapping runs the first holds 1 and the second raises the counter to 2; when the
  // first resumes, 1 differs from 2 and it leaves the flag and the subscribers to the second.
  const uint64_t serial = ++_inTransitionSerial;
  rt::RoutineRef run = startRoutine(RunTransition(TransitionType::In));
  // The object this in-transition created (the build's first part has run by now); a later
  // in-transition replaces _currentTransition, and this one must leave that one alone.
  rt::Handle<rt::GameObject> own = _currentTransition;
  co_await run;
  rt::Engine& engine = this->engine();
  if (rt::GameObject* current = own.get()) engine.destroy(*current);
  // Cut short by a later in-transition: that one is current, and it sets the flag and calls the subscribers.
  if (serial != _inTransitionSerial) co_return;
  _canTransition = true;
  // The ready flag is set first, so a subscriber may start the next transition at once.
  auto subscribers = _onTransitionComplete;
  // The local pointer keeps this list alive while a callback subscribes or unsubscribes; such a
  // change counts from the next completion.
  for (const TransitionComplete& callback : *subscribers)
    engine.guard(this, "transition-complete callback", [&callback] { callback(); });
}

// Stored with the engine and not in the manager, so subscriptions outlast any one manager.
rt::Event<TransitionPhase, TransitionType, const TransitionOrder&>& Transitioner::PhaseChanged(rt::Engine& engine) {
  return engine.local<rt::Event<TransitionPhase, TransitionType, const TransitionOrder&>>();
}

rt::Routine Transitioner::RunTransition(TransitionType type) {
  // Cleared before the build, so the manager already counts as busy while the order object is
  // being made. Nothing in this routine sets it again.
  _canTransition = false;
  // A handle, not a pointer: the order object may be removed while this routine
  // waits (TransitionInNoSceneSwitch), and then its blocks are never touched again.
  rt::Handle<TransitionOrder> order = CreateTransition(type);
  if (!order) {
    rt::Log::error(describe() + ": " + kNotCreatedMessage);
    co_return;
  }
  // Dereferences the order, so it may only be called while the handle is known to be filled.
  auto tell = [this, type, &order](TransitionPhase phase) {
    PhaseChanged(engine()).emit([this](const auto& call) { engine().guard(this, "transition observer", call); },
                        phase, type, *order);
  };
  tell(TransitionPhase::Start);
  co_await rt::NextFixedStep{};
  if (!order) co_return;
  order->Advance(0);
  // Progress 0 has been applied before this hold, which concerns in-transitions only. A
  // FinishTransition call made since the last scene arrival counts here too.
  if (type == TransitionType::In && !_automaticallyTransitionIn) {
    co_await rt::WaitUntil{[this] { return _finishTransitionRequested; }};
    if (!order) co_return;
  }
  float elapsed = 0;
  // A time of 0 or less fails the first check, so no division by it happens.
  while (elapsed < _transitionTime) {
    // With a time of 1 and steps of 0.25 this passes 0, 0.25, 0.5 and 0.75; then elapsed reaches 1
    // and the loop ends.
    order->Advance(elapsed / _transitionTime);
    elapsed += rt::Time::deltaTime();
    co_await rt::NextFixedStep{};
    if (!order) co_return;
  }
  // The loop only passes values below 1, so the end of the progress has to be given separately.
  order->Advance(1);
  // Blocks started by the last step still need their own animation time before the screen counts
  // as covered or clear.
  co_await rt::WaitSeconds{_transitionBlockAnimationTime};
  if (order) tell(type == TransitionType::Out ? TransitionPhase::Covered : TransitionPhase::End);
}

}  // namespace transitions
