/*
 * Runs headless worlds with a transition manager and checks when grids are built, when their
 * groups start, when they are removed and who is notified. The timing tests attach a Tracer, which
 * after each frame compares the current order object and its queued group count with its last
 * records and notes changes as fixed step numbers. Expected values are step offsets added to the
 * step of the build, followed by a final wait in game time. Requests made between frames build
 * their grid inside the call, so tests call observe() before the next frame to record the right
 * step. Other tests drive the world directly and count completions, log entries or objects.
 */
#include "transitions/Transitioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/core/FieldTraits.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "ManagerScenes.h"
#include "transitions/TransitionOrder.h"
#include "transitions/TransitionSetup.h"

namespace transitions {
namespace {

using testing::HalvesOrder;
using testing::liveOrder;
using testing::liveType;
using testing::ManagerWorld;
using testing::SceneDef;
using testing::threeScenes;

// Fixed steps from a build to its paced events, with 1 s of pacing and the
// engine's 0.02 s fixed step: Advance(0) comes one step after the build, then
// progress k x 0.02 at the k-th paced step. The lower half of HalvesOrder
// starts at 0.25 (k = 13: 0.26), the upper half at 0.75 (k = 38: 0.76).
// 0.02f summed 50 times is 0.99999958 in single precision, so the loop runs
// a 51st step before Advance(1).
constexpr uint64_t kLowerHalf = 1 + 13;
constexpr uint64_t kUpperHalf = 1 + 38;
// The block animation is waited for after this step. For a build at step 0 and 1 s of animation,
// 52 x 0.02 s = 1.04 s, so the completion is due at 2.04 s of game time.
constexpr uint64_t kAdvanceOne = 1 + 51;

/// One order object the manager built, as seen from outside frame by frame.
struct Build {
  // Reads as null once the object is gone, which is how the tests tell that a grid was removed.
  // The record itself stays in the list.
  rt::Handle<rt::GameObject> object;
  rt::Handle<rt::GameObject> parent;  // the camera's object it hangs under
  TransitionType type;
  uint64_t builtAt;                   // fixed steps run when it appeared
  // The queue length at the last look, not a live value. It stops changing when the object is
  // removed, so a grid cut short keeps the number of groups it had not started.
  size_t groupsLeft;
  std::vector<uint64_t> groupStarts;  // the fixed step of each group start
};

/// Steps frames and traces the manager's order objects, group starts and completions.
class Tracer {
 public:
  explicit Tracer(ManagerWorld& world) : w_(world) {
    // The first scene has already been entered when the world is handed over, so its grid exists
    // before any frame is traced. The immediate observe() records it at the current step; without
    // that call it would be noted one frame late.
    manager().SubscribeOnTransitionComplete(onComplete_);
    observe();
  }

  Transitioner& manager() const { return w_.sharedManager(); }

  /// Runs frames until pred holds (checked after each frame); false when maxFrames ran out.
  bool runUntil(const std::function<bool()>& pred, int maxFrames = 1200) {
    // The order inside the loop matters. The time is saved before the step so that a completion
    // during the step can report the frame before it, and observe() runs before pred so that
    // conditions on builds and group starts see the frame just run.
    for (int i = 0; i < maxFrames; ++i) {
      prevTime_ = w_.engine.time();
      w_.engine.step();
      observe();
      if (pred()) return true;
    }
    return false;
  }
  /// Runs frames until the next completion.
  bool runUntilComplete(int maxFrames = 1200) {
    // Counting first means that completions already recorded do not satisfy the wait; one more has
    // to arrive during these frames.
    size_t before = completions.size();
    return runUntil([&] { return completions.size() > before; }, maxFrames);
  }

  /// The latest build; throws when none has been traced.
  const Build& last() const {
    if (builds.empty()) throw std::runtime_error("no order object has been built");
    return builds.back();
  }

  /// Picks up a build made outside a frame (a request between frames).
  void observe() {
    Transitioner* m = w_.manager();
    if (!m) return;
    rt::Handle<rt::GameObject> current = m->CurrentTransition();
    // A build is recognised by a handle that differs from the latest record, so repeated calls add
    // nothing while the same grid is current. A grid that is built and replaced between two calls
    // leaves no record, which is why tests observe after each request they want to see.
    if (current && (builds.empty() || !(builds.back().object == current))) {
      TransitionOrder* order = liveOrder(*m);
      builds.push_back({current, rt::Handle<rt::GameObject>(&current->transform().parent()->gameObject()),
                        liveType(*m), w_.engine.fixedStepCount(), order->queuedGroups().size(), {}});
    }
    for (Build& b : builds) {
      rt::GameObject* o = b.object.get();
      if (!o) continue;
      // Reading the count through the object rather than through the manager keeps older grids
      // traced as long as they live.
      size_t left = o->getComponent<TransitionOrder>()->queuedGroups().size();
      // One entry is added for each group that left the queue since the last look, all with the
      // present step. Going from 2 to 0 at step 1 gives {1, 1}, as in the cases without paced
      // steps. The numbers are exact as long as a frame runs at most one fixed step.
      for (; b.groupsLeft > left; --b.groupsLeft) b.groupStarts.push_back(w_.engine.fixedStepCount());
    }
  }

  /// A completion: the game time of its frame and of the frame before, and the ready flag it saw.
  struct Completion {
    double time, prevTime;
    uint64_t fixedStep;
    bool readyInCallback;
  };
  std::vector<Build> builds;
  std::vector<Completion> completions;

 private:
  // Held by reference, so the world has to be declared before the tracer and outlive it.
  ManagerWorld& w_;
  double prevTime_ = 0;
  // The callback holds the tracer's address, so no frame may be run for this manager after the
  // tracer has gone. While a frame steps, prevTime_ still holds the time before that step. The
  // ready flag is read here because a later read could not show whether it was set before the
  // subscribers were called.
  TransitionComplete onComplete_{
      [this] { completions.push_back({w_.engine.time(), prevTime_, w_.engine.fixedStepCount(), manager().CanTransition()}); }};
};

/// Game time of the end of fixed step n.
double fixedTimeOf(const rt::Engine& e, uint64_t n) { return static_cast<double>(n) * e.fixedDeltaTime(); }

/// A timed wait that ends at `wake` resumes in the first frame whose game time reaches it.
void expectFirstFrameAtOrAfter(double wake, double frameTime, double prevFrameTime) {
  // Both bounds are needed: the first shows that the wait did not end a frame late, the second
  // that it did not end early. The small tolerance covers times that are equal on paper but
  // reached by different floating-point sums. With a wake at 2.04 s, a frame at 2.05 s passes only
  // if the frame before it was under 2.04 s.
  EXPECT_LT(prevFrameTime, wake);
  EXPECT_GE(frameTime + 1e-9, wake);
}

class TransitionerTest : public ::testing::Test {
 protected:
  rt::LogCapture log;  // outlives every engine of a test
};

// ---------------------------------------------------------------- configuration

TEST_F(TransitionerTest, ReflectionOffersTheSettingsWithTheirHeadingsRangesAndOps) {
  const rt::TypeInfo& type = rt::typeOf<Transitioner>();
  struct Row {
    const char* name;
    const char* header;
    // Left empty where a field has no range, so an unexpected limit on such a field fails the
    // comparison too.
    std::optional<double> min, max;
    const char* description;
  };
  // Rows are matched by position, so a field that is added, removed or moved needs the same change
  // here. The time limits are given as the class constants because a float 0.1 widened to double
  // is not equal to the double literal 0.1.
  const std::vector<Row> rows = {
      {"_widthOfTransitionInBlocks", "", 1, 60,
         "The number of transition blocks that will appear horizontally on the screen. The number that "
         "appear vertically will automatically be calculated from your screen resolution"},
      {"_automaticallyTransitionIn", "", {}, {},
         "If true this transitioner will automatically transition into the scene when the scene is loaded."
         " If it's false the transition will stay in front of the screen until you call "
         "Transitioner.Instance.FinishTransition(); and then the transition will finish. This will let you"
         " load assets in the background and transition in when you're ready."},
      {"surviveSceneLoads", "", {}, {},
         "If true this transitioner will be a singleton that follows you into every scene. You will only "
         "need to place one down in your first scene if this is true. Otherwise, you'll need a "
         "transitioner in each scene you make. Either way you will call it the same way using "
         "Transitioner.Instance.TransitionToScene(LevelName); or "
         "Transitioner.Instance.TransitionToScene(levelNumber);."},
      {"_transitionCamera", "", {}, {},
         "The camera that will display the transition. If one is not specified this will default to the "
         "main camera."},
      {"_transitionBlockTemplate", "Transition Block Settings", {}, {},
         "The transition block that will be used in this transition"},
      {"_reducedMotionBlockTemplate", "", {}, {},
         "The transition block used while motion is reduced: its curves only fade it, keeping its size, place and "
         "angle. Without one the block above serves"},
      {"_transitionBlockSprite", "", {}, {},
         "The sprite to be used for each of the transition blocks"},
      {"_transitionBlockColor", "", {}, {},
         "The color to be used for each of the transition blocks"},
      {"_transitionBlockAnimationTime", "", Transitioner::MinTime, Transitioner::MaxTime,
         "The time it takes for a transition block to complete its animation"},
      {"_transitionOrderTemplate", "Transition Order Settings", {}, {},
         "The transition order to be used when transitioning"},
      {"_transitionTime", "", Transitioner::MinTime, Transitioner::MaxTime,
         "The time it takes to place all of the transition blocks down in this transition."},
      {"_skipEveryXBlockUpdates", "Performance", 1, 15,
         "Only change this if you're having performance issues. This will skip every X transition block "
         "updates. (If this is at 2 every other update will be skipped, at 3 every third update is "
         "skipped, etc...) Leave this at one to do nothing"},
  };
  // This stops the test on a mismatch, since the loop below uses the row index on the field list.
  ASSERT_EQ(type.fields.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const rt::FieldInfo& f = *type.fields[i];
    EXPECT_EQ(f.name, rows[i].name);
    EXPECT_EQ(f.header, rows[i].header);
    EXPECT_EQ(f.min, rows[i].min);
    EXPECT_EQ(f.max, rows[i].max);
    EXPECT_EQ(f.description, rows[i].description);
    EXPECT_FALSE(f.hidden);
  }
  for (const char* op : {"TransitionOutNoSceneSwitch", "TransitionInNoSceneSwitch", "FinishTransition"})
    EXPECT_NE(type.op(op), nullptr) << op;
  EXPECT_FLOAT_EQ(Transitioner::MinTime, 0.1f);
  EXPECT_FLOAT_EQ(Transitioner::MaxTime, 5.0f);
  EXPECT_EQ(Transitioner::MinWidth, 1);
  EXPECT_EQ(Transitioner::MaxWidth, 60);
}

TEST_F(TransitionerTest, DefaultsAndSceneDataOutsideTheRangesAreRefused) {
  rt::Engine engine;
  rt::GameObject& go = engine.createObject("Manager");
  auto& m = go.addComponent<Transitioner>();
  EXPECT_EQ(m._widthOfTransitionInBlocks, 9);
  EXPECT_TRUE(m._automaticallyTransitionIn);
  EXPECT_TRUE(m.surviveSceneLoads);
  EXPECT_EQ(m._transitionCamera, nullptr);
  EXPECT_FALSE(m._transitionBlockTemplate);
  EXPECT_EQ(m._transitionBlockSprite, nullptr);
  EXPECT_EQ(m._transitionBlockColor, (rt::Color{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(m._transitionBlockAnimationTime, 1.0f);
  EXPECT_FALSE(m._transitionOrderTemplate);
  EXPECT_FLOAT_EQ(m._transitionTime, 1.0f);
  EXPECT_EQ(m._skipEveryXBlockUpdates, 1);
  // A manager on its own, with no scene arrival behind it, starts out ready.
  EXPECT_TRUE(m.CanTransition());

  struct Case {
    const char* field;
    nlohmann::json value;
    bool accepted;
  };
  // Each limit is tried from both sides where it matters: 1 and 60 are inside the width range, 0
  // and 61 outside. The time of 0.1 is an edge of its own, because the double 0.1 lies slightly
  // below the float limit widened to double, about 0.1000000015, and still has to be accepted.
  const std::vector<Case> cases = {
      {"_widthOfTransitionInBlocks", 0, false},      {"_widthOfTransitionInBlocks", 1, true},
      {"_widthOfTransitionInBlocks", 60, true},      {"_widthOfTransitionInBlocks", 61, false},
      {"_transitionTime", 0.05, false},              {"_transitionTime", 0.1, true},
      {"_transitionTime", 5.0, true},                {"_transitionTime", 5.5, false},
      {"_transitionBlockAnimationTime", 0.0, false}, {"_transitionBlockAnimationTime", 6.0, false},
      {"_skipEveryXBlockUpdates", 0, false},         {"_skipEveryXBlockUpdates", 15, true},
      {"_skipEveryXBlockUpdates", 16, false},
  };
  rt::FieldContext ctx;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    const rt::FieldInfo* f = rt::typeOf<Transitioner>().field(c.field);
    ASSERT_NE(f, nullptr);
    if (c.accepted) {
      EXPECT_NO_THROW(f->read(m, c.value, ctx));
    } else {
      // The values go through the same field reader as scene data. Assigning the member directly
      // skips this check, which the pacing test uses to set times of 0 and -1.
      EXPECT_THROW(f->read(m, c.value, ctx), rt::FieldError);
    }
  }
}

// ---------------------------------------------------------------- the timeline

TEST_F(TransitionerTest, AppOpensCoveredAndASceneChangeFollowsTheTimeline) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  rt::Camera* mainCamera = rt::Camera::main(w.engine);

  // The first scene's arrival has built a covering in-transition already.
  ASSERT_EQ(t.builds.size(), 1u);
  EXPECT_EQ(t.builds[0].type, TransitionType::In);
  EXPECT_EQ(t.builds[0].builtAt, 0u);
  EXPECT_EQ(t.builds[0].groupsLeft, 2u);
  EXPECT_TRUE(t.builds[0].parent == rt::Handle<rt::GameObject>(&mainCamera->gameObject()));
  EXPECT_FALSE(m.CanTransition());

  ASSERT_TRUE(t.runUntilComplete());
  // The build was at step 0, so the offsets are the absolute steps 14 and 39. The completion
  // checked next is due at 52 x 0.02 + 1.0 = 2.04 s.
  EXPECT_EQ(t.builds[0].groupStarts, (std::vector<uint64_t>{kLowerHalf, kUpperHalf}));
  expectFirstFrameAtOrAfter(fixedTimeOf(w.engine, kAdvanceOne) + 1.0, t.completions[0].time,
                            t.completions[0].prevTime);
  EXPECT_TRUE(t.completions[0].readyInCallback);
  EXPECT_EQ(t.builds[0].object, nullptr);  // removed at the end of the in-transition

  // The scene change.
  const uint64_t out = w.engine.fixedStepCount();
  m.TransitionToScene("Second");
  // The request has built its grid already, but the tracer learns of it only by looking. Calling
  // observe() before another frame makes builtAt equal to the step of the request.
  ASSERT_EQ(t.builds.size(), 1u);
  t.observe();
  ASSERT_EQ(t.builds.size(), 2u);
  EXPECT_EQ(t.builds[1].type, TransitionType::Out);
  EXPECT_EQ(t.builds[1].builtAt, out);
  EXPECT_FALSE(m.CanTransition());

  ASSERT_TRUE(t.runUntil([&] { return w.arrivals.size() == 2; }));
  ASSERT_EQ(w.manager(), &m);  // the manager survived the load
  EXPECT_EQ(w.arrivals[1].scene, "Second");
  EXPECT_EQ(t.builds[1].groupStarts, (std::vector<uint64_t>{out + kLowerHalf, out + kUpperHalf}));
  // The load happens in the frame that ends the wait, 2.04 s after the request. The frame before
  // it is worked out from the frame's delta because no completion was recorded to carry that time.
  expectFirstFrameAtOrAfter(fixedTimeOf(w.engine, out + kAdvanceOne) + 1.0, w.engine.time(),
                            w.engine.time() - w.engine.deltaTime());
  EXPECT_EQ(t.builds[1].object, nullptr);  // left with the old scene's camera
  // Covering the old scene notifies nobody: the count is still the one from the opening, and the
  // second entry comes when the new scene has been uncovered.
  EXPECT_EQ(t.completions.size(), 1u);

  // The arrival built the in-transition in front of the new scene's camera and stored it.
  const uint64_t in = w.arrivals[1].fixedStep;
  ASSERT_EQ(t.builds.size(), 3u);
  EXPECT_EQ(t.builds[2].type, TransitionType::In);
  EXPECT_EQ(t.builds[2].builtAt, in);
  // The camera is looked up again because the first scene's camera went with its scene; mainCamera
  // must not be used after the load.
  rt::Camera* secondCamera = rt::Camera::main(w.engine);
  ASSERT_NE(secondCamera, nullptr);
  EXPECT_TRUE(m._transitionCamera == rt::Handle<rt::Camera>(secondCamera));
  EXPECT_TRUE(t.builds[2].parent == rt::Handle<rt::GameObject>(&secondCamera->gameObject()));
  EXPECT_FALSE(m.CanTransition());

  ASSERT_TRUE(t.runUntilComplete());
  EXPECT_EQ(t.builds[2].groupStarts, (std::vector<uint64_t>{in + kLowerHalf, in + kUpperHalf}));
  expectFirstFrameAtOrAfter(fixedTimeOf(w.engine, in + kAdvanceOne) + 1.0, t.completions[1].time,
                            t.completions[1].prevTime);
  EXPECT_TRUE(m.CanTransition());
  EXPECT_EQ(m.CurrentTransition(), nullptr);
  EXPECT_EQ(w.arrivedScenes(), (std::vector<std::string>{"Main", "Second"}));
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
  EXPECT_EQ(log.count(rt::LogLevel::Warning), 0);
}

TEST_F(TransitionerTest, PacingRoundsTheTransitionTimeUpToWholeFixedSteps) {
  struct Case {
    float transitionTime;
    float fixedStep;
    uint64_t lower, upper, advanceOne;  // fixed steps after the build
    float animationTime = 1.0f;         // the final wait after Advance(1)
    bool finishAtOnce = false;          // FinishTransition while in-transitions are automatic: no effect
  };
  // Expected steps follow from progress = k x step / time. For 0.5 s at 1/32 s, progress is k/16,
  // so 0.25 falls on k = 4, 0.75 on k = 12 and the end on k = 16. These fractions are exact in
  // binary, so no extra step is added as it is for 0.02f. The animation time moves the completion
  // but none of the steps: with 2.5 s it is due at 1.04 + 2.5 = 3.54 s.
  const std::vector<Case> cases = {
      {1.0f, 0.02f, kLowerHalf, kUpperHalf, kAdvanceOne},
      {0.5f, 1.0f / 32, 1 + 4, 1 + 12, 1 + 16},  // exact: 16 paced steps
      {0.0f, 0.02f, 1, 1, 1},                    // no paced step: Advance(1) right after Advance(0)
      {-1.0f, 0.02f, 1, 1, 1},
      {1.0f, 0.02f, kLowerHalf, kUpperHalf, kAdvanceOne, 0.5f},
      {1.0f, 0.02f, kLowerHalf, kUpperHalf, kAdvanceOne, 2.5f},
      {1.0f, 0.02f, kLowerHalf, kUpperHalf, kAdvanceOne, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("transition time " + std::to_string(c.transitionTime) + ", animation time " +
                 std::to_string(c.animationTime) + (c.finishAtOnce ? ", finished at once" : ""));
    ManagerWorld w(threeScenes([&](Transitioner& m) {
      m._transitionTime = c.transitionTime;
      m._transitionBlockAnimationTime = c.animationTime;
    }));
    // The opening grid is already built at this point, but no fixed step has run, so its whole
    // pacing uses the new step length.
    w.engine.setFixedDeltaTime(c.fixedStep);
    Tracer t(w);
    if (c.finishAtOnce) t.manager().FinishTransition();
    ASSERT_TRUE(t.runUntilComplete());
    ASSERT_EQ(t.builds.size(), 1u);
    // The opening is built at step 0, so the offsets are compared without adding a start step. A
    // second build would have failed the check above.
    EXPECT_EQ(t.builds[0].groupStarts, (std::vector<uint64_t>{c.lower, c.upper}));
    expectFirstFrameAtOrAfter(fixedTimeOf(w.engine, c.advanceOne) + c.animationTime, t.completions[0].time,
                              t.completions[0].prevTime);
    EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
  }
}

// ---------------------------------------------------------------- busy requests

TEST_F(TransitionerTest, RequestsWhileBusyAreDroppedUnlessTheyWait) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  ASSERT_FALSE(m.CanTransition());  // the opening in-transition runs

  m.TransitionToScene("Second");
  m.TransitionOutNoSceneSwitch();
  t.observe();
  EXPECT_EQ(t.builds.size(), 1u);  // nothing built
  ASSERT_TRUE(t.runUntilComplete());
  // Running on after the opening shows that the dropped scene change was not kept for later; a
  // stored request would produce an arrival once the manager became ready.
  ASSERT_FALSE(t.runUntil([&] { return w.arrivals.size() > 1; }, 300));

  // Covered after an out-transition without a scene change: busy until uncovered.
  m.TransitionOutNoSceneSwitch();
  t.observe();
  ASSERT_EQ(t.builds.size(), 2u);
  // Wait until both groups have left the queue, so that the busy check below concerns a cover that
  // has been placed and not one still being paced.
  ASSERT_TRUE(t.runUntil([&] { return t.last().groupsLeft == 0; }));
  ASSERT_FALSE(t.runUntil([&] { return m.CanTransition(); }, 300));
  ASSERT_EQ(t.builds.size(), 2u);
  EXPECT_TRUE(t.builds[1].object);  // the covering grid stays
  m.TransitionOutNoSceneSwitch();
  m.TransitionToScene("Third");
  t.observe();
  EXPECT_EQ(t.builds.size(), 2u);

  // Uncovering is the one request that takes effect while the cover stands. It does not test the
  // ready flag first, and it replaces the covering grid with a new one inside the call.
  m.TransitionInNoSceneSwitch();
  EXPECT_EQ(t.builds[1].object, nullptr);  // removed at once
  t.observe();
  ASSERT_EQ(t.builds.size(), 3u);
  EXPECT_EQ(t.builds[2].type, TransitionType::In);
  // Still busy while it uncovers: requests are dropped until it has completed.
  ASSERT_TRUE(t.runUntil([&] { return !t.last().groupStarts.empty(); }));
  m.TransitionOutNoSceneSwitch();
  m.TransitionToScene("Third");
  t.observe();
  EXPECT_EQ(t.builds.size(), 3u);
  ASSERT_TRUE(t.runUntilComplete());
  EXPECT_TRUE(m.CanTransition());
  // The two requests for the third scene were made in different busy phases; neither may show up
  // after the completion.
  EXPECT_EQ(w.arrivedScenes(), (std::vector<std::string>{"Main"}));
}

TEST_F(TransitionerTest, WaitingSceneChangesRunOneAfterTheOther) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  // Both requests are made during the opening in-transition, so the second has to wait through the
  // entire first scene change as well, not just for the opening to end.
  m.TransitionToScene("Second", /*waitIfBusy=*/true);
  m.TransitionToScene(2, /*waitIfBusy=*/true);
  // Three arrivals alone are not enough, because the third arrival starts another in-transition.
  // Waiting for the ready flag as well lets that one finish before the counts are compared.
  ASSERT_TRUE(t.runUntil([&] { return w.arrivals.size() == 3 && m.CanTransition(); }, 2000));

  EXPECT_EQ(w.arrivedScenes(), (std::vector<std::string>{"Main", "Second", "Third"}));
  ASSERT_EQ(t.builds.size(), 5u);
  std::vector<TransitionType> types;
  for (const Build& b : t.builds) types.push_back(b.type);
  using enum TransitionType;
  EXPECT_EQ(types, (std::vector<TransitionType>{In, Out, In, Out, In}));
  // Each waiting request takes the ready flag in the frame the previous in-transition completes.
  ASSERT_EQ(t.completions.size(), 3u);
  EXPECT_EQ(t.builds[1].builtAt, t.completions[0].fixedStep);
  EXPECT_EQ(t.builds[3].builtAt, t.completions[1].fixedStep);
  for (const Build& b : t.builds) EXPECT_EQ(b.groupStarts.size(), 2u);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

TEST_F(TransitionerTest, ACallbackTakesTheReadyFlagBeforeAWaitingRequest) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  m.TransitionToScene("Second", /*waitIfBusy=*/true);
  bool started = false;
  // The subscriber is called with the flag set but before the waiting request resumes, so its own
  // request goes first. The waiting change to the second scene then has to sit out the whole
  // change to the third, which gives the order Main, Third, Second. The started guard keeps later
  // completions from asking for the third scene again.
  m.SubscribeOnTransitionComplete([&] {
    if (started) return;
    started = true;
    ASSERT_TRUE(m.CanTransition());
    m.TransitionToScene("Third");  // not waiting: dropped unless the flag is already set
    EXPECT_FALSE(m.CanTransition());
  });
  ASSERT_TRUE(t.runUntil([&] { return w.arrivals.size() == 3 && m.CanTransition(); }, 2000));
  EXPECT_TRUE(started);
  EXPECT_EQ(w.arrivedScenes(), (std::vector<std::string>{"Main", "Third", "Second"}));
}

TEST_F(TransitionerTest, UnknownSceneIsRefusedBeforeAnythingIsCovered) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  ASSERT_TRUE(t.runUntilComplete());
  log.clear();
  m.TransitionToScene("Nowhere");
  // Three scenes have the indices 0 to 2, so 3 is the first one past the end. The request for -1
  // shows that asking to wait does not postpone the check: the error is logged within the call.
  m.TransitionToScene(3);
  m.TransitionToScene(-1, /*waitIfBusy=*/true);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "Nowhere"), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "scene 3"), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "scene -1"), 1);
  EXPECT_TRUE(m.CanTransition());
  t.observe();
  EXPECT_EQ(t.builds.size(), 1u);
  m.TransitionToScene(1);  // the manager is still usable
  EXPECT_FALSE(m.CanTransition());
}

// ---------------------------------------------------------------- holding and finishing

TEST_F(TransitionerTest, WithoutAutomaticInTheFirstSceneStaysCoveredUntilFinishTransition) {
  ManagerWorld w(threeScenes([](Transitioner& m) { m._automaticallyTransitionIn = false; }));
  Tracer t(w);
  Transitioner& m = t.manager();
  ASSERT_FALSE(t.runUntilComplete(600));  // ten seconds: still held
  ASSERT_EQ(t.builds.size(), 1u);
  // Holding comes before the first group, so the queue is still full and the screen entirely
  // covered.
  EXPECT_EQ(t.builds[0].groupsLeft, 2u);
  EXPECT_TRUE(t.builds[0].object);
  EXPECT_FALSE(m.CanTransition());

  const uint64_t released = w.engine.fixedStepCount();
  m.FinishTransition();
  ASSERT_TRUE(t.runUntilComplete());
  ASSERT_EQ(t.builds[0].groupStarts.size(), 2u);
  // The comparison is strict because the call itself starts no group; the first one leaves the
  // queue in a later fixed step.
  EXPECT_GT(t.builds[0].groupStarts[0], released);

  // Later in-transitions in the same scene no longer hold.
  m.TransitionInNoSceneSwitch();
  ASSERT_TRUE(t.runUntilComplete());
  EXPECT_TRUE(m.CanTransition());
}

TEST_F(TransitionerTest, FinishTransitionBeforeAnArrivalDoesNotReleaseIt) {
  ManagerWorld w(threeScenes([](Transitioner& m) { m._automaticallyTransitionIn = false; }));
  Tracer t(w);
  Transitioner& m = t.manager();
  // This call comes after the first arrival and before any frame, so it does release the opening.
  // The case of interest is the second call below, made before the next arrival.
  m.FinishTransition();
  ASSERT_TRUE(t.runUntilComplete());

  m.TransitionToScene("Second");
  ASSERT_TRUE(t.runUntil([&] { return !t.last().groupStarts.empty(); }));
  m.FinishTransition();  // during the out-transition, before the arrival
  ASSERT_TRUE(t.runUntil([&] { return w.arrivals.size() == 2; }));
  // The arrival has cleared the request made during the out-transition, so the new scene stays
  // covered until it is asked for again.
  EXPECT_FALSE(m.FinishTransitionRequested());
  ASSERT_FALSE(t.runUntilComplete(600));
  EXPECT_EQ(t.last().type, TransitionType::In);
  EXPECT_EQ(t.last().groupsLeft, 2u);

  m.FinishTransition();
  ASSERT_TRUE(t.runUntilComplete());
  EXPECT_TRUE(m.CanTransition());
}

TEST_F(TransitionerTest, AnUncoverWithoutACoverPlaysAFullInTransition) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  ASSERT_TRUE(t.runUntilComplete());
  ASSERT_EQ(m.CurrentTransition(), nullptr);

  const uint64_t at = w.engine.fixedStepCount();
  m.TransitionInNoSceneSwitch();
  EXPECT_FALSE(m.CanTransition());
  t.observe();
  ASSERT_EQ(t.builds.size(), 2u);
  EXPECT_EQ(t.builds[1].type, TransitionType::In);  // its blocks start covering and play backward
  EXPECT_EQ(t.builds[1].builtAt, at);
  EXPECT_EQ(t.builds[1].groupsLeft, 2u);
  ASSERT_TRUE(t.runUntilComplete());
  EXPECT_EQ(t.builds[1].groupStarts, (std::vector<uint64_t>{at + kLowerHalf, at + kUpperHalf}));
  expectFirstFrameAtOrAfter(fixedTimeOf(w.engine, at + kAdvanceOne) + 1.0, t.completions[1].time,
                            t.completions[1].prevTime);
  EXPECT_EQ(t.builds[1].object, nullptr);
  EXPECT_TRUE(m.CanTransition());
}

TEST_F(TransitionerTest, OnlyInTransitionsHoldForFinishTransition) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  ASSERT_TRUE(t.runUntilComplete());
  // Changed after the opening is over, so the setting acts on the transitions below and not on the
  // one just completed. The check that follows makes sure no earlier request would release them.
  m._automaticallyTransitionIn = false;  // no FinishTransition since the arrival
  ASSERT_FALSE(m.FinishTransitionRequested());

  const uint64_t at = w.engine.fixedStepCount();
  m.TransitionOutNoSceneSwitch();
  t.observe();
  ASSERT_EQ(t.builds.size(), 2u);
  ASSERT_TRUE(t.runUntil([&] { return t.last().groupsLeft == 0; }));
  // The groups start at the usual offsets although nothing has called FinishTransition: covering
  // ignores the hold, while the uncover after it keeps both groups queued.
  EXPECT_EQ(t.builds[1].groupStarts, (std::vector<uint64_t>{at + kLowerHalf, at + kUpperHalf}));

  m.TransitionInNoSceneSwitch();
  ASSERT_FALSE(t.runUntilComplete(300));
  ASSERT_EQ(t.builds.size(), 3u);
  EXPECT_EQ(t.builds[2].groupsLeft, 2u);
  m.FinishTransition();
  ASSERT_TRUE(t.runUntilComplete());
}

// ---------------------------------------------------------------- managers across scenes

TEST_F(TransitionerTest, ASecondManagerInALaterSceneDestroysItsOwnObject) {
  std::vector<SceneDef> scenes = threeScenes();
  scenes[1].contents = [](rt::Engine& e, rt::Scene& s) {
    // A width other than the shared manager's 9 makes it visible which manager built the grid: 3
    // columns would mean that the newcomer had played it.
    testing::addManager(e, s, [](Transitioner& m) { m._widthOfTransitionInBlocks = 3; });
  };
  ManagerWorld w(std::move(scenes));
  Tracer t(w);
  Transitioner* shared = &t.manager();
  ASSERT_TRUE(t.runUntilComplete());
  shared->TransitionToScene("Second");
  ASSERT_TRUE(t.runUntil([&] { return w.arrivals.size() == 2; }));

  ASSERT_EQ(Transitioner::Instance(), shared);
  int managers = 0;
  // The comparison is evaluated before the addition, so each object with a manager adds 1 and each
  // other object adds 0.
  w.engine.forEachObject([&](rt::GameObject& g) { managers += g.getComponent<Transitioner>() != nullptr; });
  EXPECT_EQ(managers, 1);
  // Only the shared manager plays the in-transition, at its own width.
  ASSERT_EQ(t.builds.size(), 3u);
  EXPECT_EQ(liveOrder(*shared)->columns(), 9);
  int orders = 0;
  w.engine.forEachObject([&](rt::GameObject& g) { orders += g.getComponent<TransitionOrder>() != nullptr; });
  EXPECT_EQ(orders, 1);
  ASSERT_TRUE(t.runUntilComplete());
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

TEST_F(TransitionerTest, WithoutSurvivingEachSceneUsesItsOwnManager) {
  auto own = [](Transitioner& m) { m.surviveSceneLoads = false; };
  ManagerWorld w({{"Main", [own](rt::Engine& e, rt::Scene& s) { testing::addManager(e, s, own); }},
                  {"Second", [own](rt::Engine& e, rt::Scene& s) { testing::addManager(e, s, own); }}});
  // A handle and not a pointer, because the manager is expected to disappear with its scene and
  // the test still has to ask about it afterwards.
  rt::Handle<Transitioner> first = w.manager();
  ASSERT_TRUE(first);
  EXPECT_EQ(Transitioner::Instance(), first.get());
  ASSERT_TRUE(w.runUntilReady());
  first->TransitionToScene(1);
  ASSERT_TRUE(w.runUntil([&] { return w.arrivals.size() == 2; }));
  EXPECT_EQ(first, nullptr);  // went with its scene
  Transitioner* second = Transitioner::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(liveOrder(*second), nullptr);  // the new scene's manager uncovers it
  ASSERT_TRUE(w.runUntilReady());
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

/// Asks for the shared manager from its creation hook, which runs before the manager's own.
class EarlyInstanceCaller : public rt::Component {
 public:
  /// Registers the test component.
  static void Reflect(rt::TypeBuilder<EarlyInstanceCaller>& t) { t.name("TestEarlyInstanceCaller"); }
  Transitioner* found = nullptr;

 protected:
  // Keeps what the search returned at that early moment, so the test can show that the manager was
  // found although its own hook had not run yet.
  void onCreate() override { found = Transitioner::Instance(); }
};

TEST_F(TransitionerTest, AManagerFoundBeforeItsInitialisationIsNotMarkedToSurvive) {
  std::vector<SceneDef> scenes = threeScenes();
  scenes[0].contents = [](rt::Engine& e, rt::Scene& s) {
    // Created before the manager on purpose: the order of the two objects is what makes the early
    // search come first. Swapping them would test the ordinary case, in which the manager survives
    // loads.
    e.createDormant("Early", nullptr, &s).addComponent<EarlyInstanceCaller>();
    testing::addManager(e, s);
  };
  ManagerWorld w(std::move(scenes));
  rt::Handle<Transitioner> manager = w.manager();
  ASSERT_TRUE(manager);
  auto* early = w.engine.findObjectOfType<EarlyInstanceCaller>();
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->found, manager.get());
  ASSERT_TRUE(w.runUntilReady());

  manager->TransitionToScene("Second");
  ASSERT_TRUE(w.runUntil([&] { return w.arrivals.size() == 2; }));
  EXPECT_EQ(manager, nullptr);  // went with the first scene
  // Asked through the world and not through Instance(), which logs an error when it finds no
  // manager and would break the error count below.
  EXPECT_EQ(w.manager(), nullptr);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

/// A manager that counts the scene arrivals it is told about.
class CountingTransitioner : public Transitioner {
 public:
  /// Registers the test component.
  static void Reflect(rt::TypeBuilder<CountingTransitioner>& t) { t.name("TestCountingTransitioner"); }
  int arrivals = 0;

 protected:
  // Counts and then hands on to the base handler, which does the actual uncovering. An override
  // that left out that call would count arrivals but build no grid.
  void HandleSceneArrival(const rt::Scene& scene, rt::LoadMode mode) override {
    ++arrivals;
    Transitioner::HandleSceneArrival(scene, mode);
  }
};

TEST_F(TransitionerTest, TheSceneLoadedNotificationReachesAnOverridingArrivalHandler) {
  std::vector<SceneDef> scenes = threeScenes();
  scenes[0].contents = [](rt::Engine& e, rt::Scene& s) {
    auto& m = e.createDormant("Transitioner", nullptr, &s).addComponent<CountingTransitioner>();
    m._transitionBlockTemplate = testing::blockTemplate(e);
    m._transitionOrderTemplate = testing::orderTemplate<HalvesOrder>(e);
  };
  ManagerWorld w(std::move(scenes));
  auto* m = w.engine.findObjectOfType<CountingTransitioner>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Transitioner::Instance(), m);
  EXPECT_EQ(m->arrivals, 1);
  EXPECT_NE(liveOrder(*m), nullptr);  // the base handler still transitions in
  ASSERT_TRUE(w.runUntilReady());
  m->TransitionToScene(1);
  ASSERT_TRUE(w.runUntil([&] { return w.arrivals.size() == 2; }));
  EXPECT_EQ(m->arrivals, 2);
}

TEST_F(TransitionerTest, ADisabledManagerGivesNoInTransition) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  ASSERT_TRUE(t.runUntilComplete());

  m.setEnabled(false);
  ASSERT_TRUE(w.engine.scenes().loadScene("Second"));  // a load started by another component
  // The load request only takes effect when the engine steps, so the arrival is checked after this
  // frame.
  w.engine.step();
  ASSERT_EQ(w.arrivals.size(), 2u);
  t.observe();
  EXPECT_EQ(t.builds.size(), 1u);
  EXPECT_TRUE(m.CanTransition());

  // Enabling it again is enough for the next arrival to be handled. The manager has lived through
  // a load while disabled, and the arrival it missed is not made up for.
  m.setEnabled(true);
  ASSERT_TRUE(w.engine.scenes().loadScene("Third"));
  w.engine.step();
  ASSERT_EQ(w.arrivals.size(), 3u);
  t.observe();
  ASSERT_EQ(t.builds.size(), 2u);
  EXPECT_EQ(t.builds[1].type, TransitionType::In);
  EXPECT_FALSE(m.CanTransition());
}

// ---------------------------------------------------------------- failures

TEST_F(TransitionerTest, MissingTemplatesWarnThenTheTransitionIsNotCreated) {
  struct Case {
    const char* what;
    std::function<void(Transitioner&, rt::Engine&)> breakIt;
    const char* warning;
  };
  const std::vector<Case> cases = {
      {"no block template", [](Transitioner& m, rt::Engine&) { m._transitionBlockTemplate = {}; },
       Transitioner::kMissingBlockTemplateMessage},
      {"no order template", [](Transitioner& m, rt::Engine&) { m._transitionOrderTemplate = {}; },
       Transitioner::kMissingOrderTemplateMessage},
      {"order template without an order",
       [](Transitioner& m, rt::Engine& e) {
         rt::GameObject& bare = e.createDormant("Bare", nullptr, nullptr, /*asTemplate=*/true);
         m._transitionOrderTemplate = {rt::Handle<rt::GameObject>(&bare), "Bare"};
       },
       Transitioner::kNoOrderObjectMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log belongs to the fixture and is shared by the cases, so it is emptied before each
    // world is created; the exact counts below include messages from the world's construction.
    log.clear();
    std::vector<SceneDef> scenes = threeScenes();
    scenes[0].contents = [&c](rt::Engine& e, rt::Scene& s) {
      testing::addManager(e, s, [&](Transitioner& m) { c.breakIt(m, e); });
    };
    ManagerWorld w(std::move(scenes));
    Transitioner& m = w.sharedManager();
    int completions = 0;
    // Subscribed after the opening has already failed and finished, so that completion is not
    // counted. The scene change brings the count to 1 and the final uncover to 2.
    m.SubscribeOnTransitionComplete([&] { ++completions; });

    // The opening failed at once: warning, error, and the in-path still finished.
    EXPECT_EQ(log.count(rt::LogLevel::Warning, c.warning), 1);
    EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kNotCreatedMessage), 1);
    EXPECT_TRUE(m.CanTransition());
    EXPECT_EQ(m.CurrentTransition(), nullptr);

    // A scene change still loads its scene, without a visible transition.
    m.TransitionToScene("Second");
    EXPECT_FALSE(m.CanTransition());
    // Five frames suffice because a grid that was not created has no pacing or animation to wait
    // for.
    ASSERT_TRUE(w.runUntil([&] { return w.arrivals.size() == 2; }, 5));
    // One error from the opening, one from covering the old scene and one from uncovering the new
    // one. The cover and uncover below add one each, making 5.
    EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kNotCreatedMessage), 3);
    EXPECT_TRUE(m.CanTransition());
    EXPECT_EQ(completions, 1);

    // A failed cover leaves the manager busy until it is uncovered.
    m.TransitionOutNoSceneSwitch();
    EXPECT_FALSE(m.CanTransition());
    EXPECT_FALSE(w.runUntil([&] { return m.CanTransition(); }, 120));
    m.TransitionInNoSceneSwitch();
    // No frame is run here: with no grid to play, the uncover sets the flag and calls the
    // subscriber within the request.
    EXPECT_TRUE(m.CanTransition());
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kNotCreatedMessage), 5);
  }
}

TEST_F(TransitionerTest, EachEnginesPhasesReachOnlyThatEnginesObservers) {
  ManagerWorld a(threeScenes()), b(threeScenes());
  std::vector<TransitionPhase> inA, inB;
  auto follow = [](ManagerWorld& w, std::vector<TransitionPhase>& seen) {
    Transitioner::PhaseChanged(w.engine).subscribe(
        [&seen](TransitionPhase phase, TransitionType, const TransitionOrder&) { seen.push_back(phase); });
  };
  follow(a, inA);
  follow(b, inB);
  // The observers were added after the openings had started, so each list holds only the end of
  // its own opening.
  ASSERT_TRUE(a.runUntilReady());
  ASSERT_TRUE(b.runUntilReady());
  EXPECT_EQ(inA, std::vector<TransitionPhase>{TransitionPhase::End}) << "the opening transition's end";
  EXPECT_EQ(inB, inA);
  a.sharedManager().TransitionToScene("Second");
  // The opening's End is already the last entry, so that test alone would hold before the scene
  // change has done anything. The size condition skips it; at four entries the last one is Start,
  // and the wait ends with the fifth.
  ASSERT_TRUE(a.runUntil([&] { return inA.size() >= 4 && inA.back() == TransitionPhase::End; }));
  EXPECT_EQ(inA, (std::vector<TransitionPhase>{TransitionPhase::End, TransitionPhase::Start, TransitionPhase::Covered,
                                               TransitionPhase::Start, TransitionPhase::End}));
  EXPECT_EQ(inB, std::vector<TransitionPhase>{TransitionPhase::End}) << "none of the first engine's scene change";
}

TEST_F(TransitionerTest, WithoutAnyCameraTheTransitionIsNotCreatedAndNothingIsThrown) {
  ManagerWorld w(threeScenes());
  Transitioner& m = w.sharedManager();
  ASSERT_TRUE(w.runUntilReady());
  rt::Camera* camera = rt::Camera::main(w.engine);
  ASSERT_NE(camera, nullptr);
  w.engine.destroy(camera->gameObject());
  log.clear();

  EXPECT_NO_THROW(m.TransitionOutNoSceneSwitch());
  EXPECT_EQ(log.count(rt::LogLevel::Warning, Transitioner::kNoOrderObjectMessage), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kNotCreatedMessage), 1);
  // The total is checked next to the message count so that any further error would show up. The
  // manager then stays busy without a grid, as after other failed covers.
  EXPECT_EQ(log.count(rt::LogLevel::Error), 1);
  EXPECT_FALSE(m.CanTransition());
  EXPECT_EQ(m.CurrentTransition(), nullptr);
}

TEST_F(TransitionerTest, InstanceLogsEverySearchThatFindsNoManager) {
  {
    ManagerWorld w(threeScenes());
    ASSERT_NE(Transitioner::Instance(), nullptr);
  }
  // A manager of an earlier engine is never returned.
  rt::Engine engine;
  // The counts from here on are running totals. Each failed search adds one error, so they go 2,
  // 3, 4 and 5, and a successful search leaves the total alone.
  log.clear();
  EXPECT_EQ(Transitioner::Instance(), nullptr);
  EXPECT_EQ(Transitioner::Instance(), nullptr);
  EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kMissingManagerMessage), 2);

  rt::GameObject& go = engine.createObject("Late");
  auto& m = go.addComponent<Transitioner>();
  EXPECT_EQ(Transitioner::Instance(), &m);
  EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kMissingManagerMessage), 2);

  // A known manager is returned while it lives, enabled or not; quitting forgets it.
  m.setEnabled(false);
  EXPECT_EQ(Transitioner::Instance(), &m);
  engine.quit();
  EXPECT_EQ(Transitioner::Instance(), nullptr);  // the search skips a disabled manager
  EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kMissingManagerMessage), 3);
  m.setEnabled(true);
  EXPECT_EQ(Transitioner::Instance(), &m);
  engine.destroy(go);  // counts as none at once
  EXPECT_EQ(Transitioner::Instance(), nullptr);
  EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kMissingManagerMessage), 4);

  // A manager that starts disabled finds no active manager at its initialisation, itself included.
  rt::GameObject& off = engine.createDormant("Off", nullptr, nullptr);
  off.addComponent<Transitioner>().setEnabled(false);
  engine.activate(off);
  EXPECT_EQ(log.count(rt::LogLevel::Error, Transitioner::kMissingManagerMessage), 5);
}

TEST_F(TransitionerTest, ACutShortSceneChangeStillLoadsItsScene) {
  ManagerWorld w(threeScenes());
  Tracer t(w);
  Transitioner& m = t.manager();
  ASSERT_TRUE(t.runUntilComplete());
  m.TransitionToScene("Second");
  ASSERT_TRUE(t.runUntil([&] { return !t.last().groupStarts.empty(); }));
  m.TransitionInNoSceneSwitch();  // removes the out-transition's grid mid-way
  // The out-transition is cut at its first group, 14 x 0.02 = 0.28 s into 2.04 s. The low frame
  // limit expects the load soon after the cut and not at the planned end, about 1.76 s later.
  ASSERT_TRUE(t.runUntil([&] { return w.arrivals.size() == 2; }, 30));
  // Both conditions are needed, since the arrival starts another in-transition. The search for
  // order objects that follows catches grids the manager no longer refers to.
  ASSERT_TRUE(t.runUntil([&] { return m.CanTransition() && m.CurrentTransition() == nullptr; }));
  int orders = 0;
  w.engine.forEachObject([&](rt::GameObject& g) { orders += g.getComponent<TransitionOrder>() != nullptr; });
  EXPECT_EQ(orders, 0);
  EXPECT_EQ(w.arrivedScenes(), (std::vector<std::string>{"Main", "Second"}));
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

// The settings panel's sequence when the back button is tapped while the panel's
// opening in-transition still runs: the second in-transition keeps its own grid
// to its end, and only it sets the flag and calls the subscribers, once.
TEST_F(TransitionerTest, AnInTransitionCutShortByAnotherLeavesTheNewOneToFinish) {
  ManagerWorld w(threeScenes());
  Transitioner& m = w.sharedManager();
  ASSERT_TRUE(w.runUntilReady());
  int completions = 0;
  TransitionComplete counter([&] { ++completions; });
  m.SubscribeOnTransitionComplete(counter);
  auto runSeconds = [&](double seconds) {
    // Sums the configured frame length, so it runs the given time to within about one frame. The
    // margins in this test are wider than that.
    for (double t = 0; t < seconds; t += w.engine.config().frameDelta) w.engine.step();
  };

  m.TransitionOutNoSceneSwitch();  // the settings tap
  runSeconds(1.0);
  m.TransitionInNoSceneSwitch();  // the open step: the panel shows, its cover clears
  rt::Handle<rt::GameObject> opening = m.CurrentTransition();
  ASSERT_TRUE(opening);
  runSeconds(0.3);
  ASSERT_TRUE(opening) << "the opening in-transition still runs";
  m.TransitionOutNoSceneSwitch();  // the back tap: dropped, the manager is busy
  EXPECT_EQ(m.CurrentTransition(), opening);
  runSeconds(0.5);
  m.TransitionInNoSceneSwitch();  // the close step
  rt::Handle<rt::GameObject> closing = m.CurrentTransition();
  ASSERT_TRUE(closing);
  ASSERT_NE(closing, opening);
  w.engine.step();
  EXPECT_FALSE(opening) << "the cut-short grid is removed";

  // The closing cover lives through its whole in-transition: one fixed step, 1 s of pacing, 1 s of animation.
  runSeconds(1.9);
  EXPECT_TRUE(closing) << "the first in-transition's end must not remove the second one's grid";
  EXPECT_EQ(liveType(m), TransitionType::In);
  EXPECT_FALSE(m.CanTransition());
  EXPECT_EQ(completions, 0);
  ASSERT_TRUE(w.runUntilReady(60));
  w.engine.step();
  EXPECT_FALSE(closing);
  EXPECT_EQ(completions, 1);
  // Long enough for any second completion still pending from either in-transition to arrive.
  runSeconds(3);
  EXPECT_EQ(completions, 1) << "the cut-short in-transition finishes nothing";
  int orders = 0;
  w.engine.forEachObject([&](rt::GameObject& g) { orders += g.getComponent<TransitionOrder>() != nullptr; });
  EXPECT_EQ(orders, 0);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

// ---------------------------------------------------------------- subscribers

TEST_F(TransitionerTest, SubscribersChangeOnlyLaterNotificationsAndUnsubscribeTheLastEqualEntry) {
  ManagerWorld w(threeScenes());
  Transitioner& m = w.sharedManager();
  ASSERT_EQ(m.OnTransitionCompleteCount(), 0u);
  ASSERT_TRUE(w.runUntilReady());
  EXPECT_EQ(m.CurrentTransition(), nullptr);  // without subscribers: removed and ready, nothing else
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
  // Needs no cover first: an uncover on its own plays fully and notifies once. The ASSERT inside
  // leaves only this lambda, so the test goes on after a failure here.
  auto uncover = [&] {
    m.TransitionInNoSceneSwitch();
    ASSERT_TRUE(w.runUntilReady());
  };

  std::vector<std::string> calls;
  TransitionComplete x([&] { calls.push_back("x"); });
  TransitionComplete y([&] { calls.push_back("y"); });
  TransitionComplete z([&] { calls.push_back("z"); });
  m.SubscribeOnTransitionComplete(x);
  m.SubscribeOnTransitionComplete(y);
  m.SubscribeOnTransitionComplete(x);
  m.UnsubscribeOnTransitionComplete(x);  // the last one: x, y stay in that order
  m.UnsubscribeOnTransitionComplete(z);  // absent: no effect
  EXPECT_EQ(m.OnTransitionCompleteCount(), 2u);
  uncover();
  EXPECT_EQ(calls, (std::vector<std::string>{"x", "y"}));

  // A subscriber that changes the list during a notification.
  calls.clear();
  // The list starts as y, editor, y. The notification under way still calls the second y and not
  // the new z, because the changes apply from the next one. Afterwards the list is y, editor, z,
  // and removing the editor leaves y, z.
  TransitionComplete editor([&] {
    calls.push_back("editor");
    m.UnsubscribeOnTransitionComplete(y);
    m.SubscribeOnTransitionComplete(z);
  });
  m.UnsubscribeOnTransitionComplete(x);
  m.SubscribeOnTransitionComplete(editor);
  m.SubscribeOnTransitionComplete(y);
  uncover();
  EXPECT_EQ(calls, (std::vector<std::string>{"y", "editor", "y"}));
  calls.clear();
  m.UnsubscribeOnTransitionComplete(editor);
  uncover();
  EXPECT_EQ(calls, (std::vector<std::string>{"y", "z"}));  // the editor removed the last y only
}

// A global because a plain function cannot capture a counter. The test resets it before counting,
// so repeated runs in one process start from zero.
int g_calls = 0;
void countCall() { ++g_calls; }

TEST_F(TransitionerTest, CallbacksCompareEqualByFunctionOrByCopy) {
  // A function name and its address give the same pointer, so both wrappings compare equal
  // although they were made separately.
  TransitionComplete a(countCall), b(&countCall);
  EXPECT_TRUE(a == b);
  auto fn = [] {};
  // To unsubscribe a lambda, a caller therefore has to keep the wrapped object or a copy of it;
  // wrapping the same lambda again gives an entry that matches nothing in the list.
  TransitionComplete c(fn), d(fn);
  TransitionComplete copy = c;
  EXPECT_FALSE(c == d);  // two wrappings of a callable are two subscriptions
  EXPECT_TRUE(c == copy);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(TransitionComplete());
  g_calls = 0;
  a();
  b();
  EXPECT_EQ(g_calls, 2);
}

}  // namespace
}  // namespace transitions
