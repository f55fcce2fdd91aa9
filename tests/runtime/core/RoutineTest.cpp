// Routines and delayed calls: where each of the four waits resumes, how a
// routine ends, and how a delayed call by operation name is run or dropped.
#include "runtime/core/Routine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "tests/support/EngineTrace.h"

using rt::LogCapture;
using rt::LogLevel;
using testsupport::note;

namespace {

// Test component whose one operation is registered by name, so invoke and callOperation can reach
// it. Its fixed hook can mark where it falls in the trace relative to the routines.
struct Host : rt::Component {
  static void Reflect(rt::TypeBuilder<Host>& t) {
    t.name("RoutineTestHost");
    t.op("Fire", &Host::Fire);
  }
  // Off by default because most tests compare the whole trace exactly, and hook lines would break
  // them.
  bool noteFixed = false;
  int fired = 0;
  void Fire() {
    ++fired;
    note("fired");
  }

 protected:
  void onFixedUpdate() override {
    if (noteFixed) note("fixed hook");
  }
};

// Counts live routine frames: a routine ends with its frame freed.
struct FrameGuard {
  static inline int live = 0;
  FrameGuard() { ++live; }
  ~FrameGuard() { --live; }
  // An implicit copy would skip the increment but still run the decrement, leaving the count too
  // low.
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
};

// The pointers are to locals of the test, so those must outlive the routine's last resume.
rt::Routine setFlagThenWait(bool* flag, bool* finished) {
  *flag = true;
  co_await rt::NextFixedStep{};
  *finished = true;
}

// The name is taken by value so that it lives in the coroutine frame. A reference to the caller's
// temporary would dangle after the first wait.
rt::Routine noteEachFixedStep(std::string name, int steps) {
  for (int i = 0; i < steps; ++i) {
    co_await rt::NextFixedStep{};
    note(name + " dt=" + std::to_string(rt::Time::deltaTime()) + (rt::Engine::current().inFixedStep() ? " fixed" : ""));
  }
}

// The loop never returns, so the guard's destructor runs only when the suspended frame is
// destroyed from outside or the loop is left by an error. That makes the live count show whether
// stopping really frees frames.
rt::Routine countForever(int* count) {
  FrameGuard g;
  for (;;) {
    co_await rt::NextFixedStep{};
    ++*count;
  }
}

// The suffix records whether the waiter was resumed from inside a fixed step or from elsewhere, so
// one trace line checks both order and place.
rt::Routine awaitThenNote(rt::RoutineRef target, std::string line) {
  co_await target;
  note(line + (rt::Engine::current().inFixedStep() ? " in fixed step" : ""));
}

rt::Routine waitUntilFlag(const bool* flag, int* tests, uint64_t* resumedFrame) {
  // Each call of the condition adds one to the tally, so the tests can count evaluations
  // separately from resumes.
  co_await rt::WaitUntil{[flag, tests] {
    ++*tests;
    return *flag;
  }};
  *resumedFrame = rt::Engine::current().frameCount();
}

struct RoutineTest : testsupport::TraceTest {
  void SetUp() override {
    TraceTest::SetUp();
    // The count is static and outlasts a test, so it is zeroed to keep one test's leftovers out of
    // the next.
    FrameGuard::live = 0;
  }
  rt::Engine engine;
  Host& host(const std::string& name = "H", rt::GameObject* parent = nullptr) {
    return engine.createObject(name, parent).addComponent<Host>();
  }
};

}  // namespace

TEST_F(RoutineTest, StartingRunsTheFirstPartInsideTheCall) {
  bool flag = false, finished = false;
  Host& h = host();
  rt::RoutineRef ref = h.startRoutine(setFlagThenWait(&flag, &finished));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(ref.running());
  engine.step(0.02);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(ref.running());
  EXPECT_EQ(engine.routines().liveCount(), 0u);
}

TEST_F(RoutineTest, ARoutineThatNeverWaitsHasEndedWhenTheStartReturns) {
  int ran = 0;
  Host& h = host();
  rt::RoutineRef ref = h.startRoutine([](int* n) -> rt::Routine {
    ++*n;
    co_return;
  }(&ran));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(ref.running());
}

TEST_F(RoutineTest, NextFixedStepResumesAfterThatStepsFixedHooksOncePerStep) {
  Host& h = host();
  h.noteFixed = true;
  h.startRoutine(noteEachFixedStep("r", 3));
  // A frame of 1/60 s is about 0.0167 s, short of the 0.02 s step. Neither the hook nor the
  // routine may run.
  engine.step(1.0 / 60);  // no fixed step is due yet
  EXPECT_TRUE(trace.empty());
  engine.step(0.04);  // two fixed steps: the routine resumes once in each
  const std::string inStep = "r dt=" + std::to_string(0.02f) + " fixed";
  // The routine asks for three steps but only two have passed, so it is still waiting when the
  // test ends.
  EXPECT_EQ(trace, (std::vector<std::string>{"fixed hook", inStep, "fixed hook", inStep}));
}

TEST_F(RoutineTest, WaitUntilIsTestedOncePerFrameFromTheNextFrameOn) {
  bool flag = false;
  int tests = 0;
  uint64_t resumedFrame = 0;
  Host& h = host();
  h.startRoutine(waitUntilFlag(&flag, &tests, &resumedFrame));
  EXPECT_EQ(tests, 0);  // not tested inside the start
  engine.step(0.1);     // five fixed steps, one frame: one test
  EXPECT_EQ(tests, 1);
  engine.step();
  EXPECT_EQ(tests, 2);
  flag = true;
  engine.step();
  EXPECT_EQ(tests, 3);
  // The three frames so far are the long one and two default ones. The flag was set before the
  // third, so the test that finds it true and the resume share that frame.
  EXPECT_EQ(resumedFrame, 3u);
  engine.step();
  EXPECT_EQ(tests, 3);  // a resumed routine's condition is not tested again
}

TEST_F(RoutineTest, AConditionWaitStartedInAFrameIsFirstTestedInTheNextFrame) {
  struct Starter : rt::Component {
    static void Reflect(rt::TypeBuilder<Starter>& t) { t.name("RoutineTestStarter"); }
    int tests = 0;
    uint64_t startedIn = 0, resumedIn = 0;
    bool started = false;
   protected:
    void onUpdate() override {
      // The hook runs every frame. Without this check a second routine would start and overwrite
      // the recorded frames.
      if (started) return;
      started = true;
      startedIn = rt::Engine::current().frameCount();
      // The pointer goes in as a parameter, not a capture. Captures live in the closure, a
      // temporary gone after this statement, while parameters are copied into the coroutine frame.
      startRoutine([](Starter* s) -> rt::Routine {
        // True on its first test, so the frame of the resume is also the frame of the first test.
        co_await rt::WaitUntil{[s] { return ++s->tests > 0; }};
        s->resumedIn = rt::Engine::current().frameCount();
      }(this));
    }
  };
  Starter& s = engine.createObject("S").addComponent<Starter>();
  engine.step();
  EXPECT_EQ(s.tests, 0);
  engine.step();
  EXPECT_EQ(s.tests, 1);
  EXPECT_EQ(s.resumedIn, s.startedIn + 1);
}

TEST_F(RoutineTest, AwaitingARoutineResumesTheWaiterAsSoonAsTheOtherEnds) {
  Host& h = host();
  rt::Routine inner = [](int steps) -> rt::Routine {
    for (int i = 0; i < steps; ++i) co_await rt::NextFixedStep{};
    note("inner end");
  }(2);
  rt::RoutineRef ref = h.startRoutine(std::move(inner));
  h.startRoutine(awaitThenNote(ref, "outer resumed"));
  h.startRoutine(noteEachFixedStep("later", 2));  // waits on the same steps, listed after the inner one
  engine.step(0.04);
  const std::string later = "later dt=" + std::to_string(0.02f) + " fixed";
  // In the first step the inner routine only moves on to its second wait, so just "later" writes.
  // In the second it ends, and its waiter runs before "later" gets its turn, although "later" was
  // already waiting on that step.
  EXPECT_EQ(trace, (std::vector<std::string>{later, "inner end", "outer resumed in fixed step", later}));
}

TEST_F(RoutineTest, AwaitingAnEndedStoppedOrOrphanedRoutineGoesOn) {
  Host& waiter = host("Waiter");
  int count = 0;

  // Already ended: the await does not suspend at all.
  rt::RoutineRef ended = waiter.startRoutine([]() -> rt::Routine { co_return; }());
  waiter.startRoutine(awaitThenNote(ended, "after ended"));
  // No frame has been stepped yet, so the line can only have been written inside startRoutine.
  EXPECT_EQ(trace, std::vector<std::string>{"after ended"});

  // Stopped by hand, and ended with its component's object: the waiter resumes within the frame.
  rt::RoutineRef stopped = waiter.startRoutine(countForever(&count));
  waiter.startRoutine(awaitThenNote(stopped, "after stopped"));
  Host& doomed = host("Doomed");
  rt::RoutineRef orphaned = doomed.startRoutine(countForever(&count));
  waiter.startRoutine(awaitThenNote(orphaned, "after orphaned"));
  stopped.stop();
  engine.destroy(doomed.gameObject());
  EXPECT_FALSE(stopped.running());
  EXPECT_FALSE(orphaned.running());
  engine.step(0.02);  // a fixed step is due, yet neither counting routine is resumed
  // The last two lines lack the "in fixed step" suffix, so the waiters were not resumed from the
  // fixed step that this frame ran. They come in the order their targets were ended.
  EXPECT_EQ(trace, (std::vector<std::string>{"after ended", "after stopped", "after orphaned"}));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(FrameGuard::live, 0);
  EXPECT_EQ(engine.routines().liveCount(), 0u);
}

TEST_F(RoutineTest, ARoutineEndsWithItsComponentOrItsObjectOrAnAncestor) {
  for (const char* what : {"object", "component", "parent"}) {
    SCOPED_TRACE(what);
    rt::GameObject& parent = engine.createObject("Parent");
    // In the "parent" case the plain reference dangles after the destroy. The handle tells the
    // clean-up below whether there is still an object to remove.
    rt::Handle<rt::GameObject> parentHandle(&parent);
    Host& h = host("H", &parent);
    int count = 0;
    rt::RoutineRef ref = h.startRoutine(countForever(&count));
    engine.step(0.02);
    // Proves the routine was really being resumed. Otherwise the unchanged count below would also
    // hold for one that never ran.
    ASSERT_EQ(count, 1);
    if (std::string(what) == "object") engine.destroy(h.gameObject());
    if (std::string(what) == "component") engine.destroy(h);
    if (std::string(what) == "parent") engine.destroy(parent);
    EXPECT_FALSE(ref.running());  // at once
    // Five fixed steps are due here, so a surviving routine would bring the count to 6.
    engine.step(0.1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(FrameGuard::live, 0);
    EXPECT_EQ(engine.routines().liveCount(), 0u);
    if (rt::GameObject* left = parentHandle.get()) engine.destroy(*left);
    engine.step();
  }
}

TEST_F(RoutineTest, ARoutineThatDestroysItsOwnObjectStopsAtItsNextWait) {
  Host& h = host();
  int afterWait = 0;
  h.startRoutine([](Host* self, int* after) -> rt::Routine {
    FrameGuard g;
    co_await rt::NextFixedStep{};
    rt::Engine::current().destroy(self->gameObject());
    note("went on after destroy");  // the step itself runs to its end
    co_await rt::NextFixedStep{};
    ++*after;
  }(&h, &afterWait));
  // Five fixed steps in one frame: the first resumes the routine, which destroys its object and
  // waits again. The four left would each have a chance to resume it wrongly.
  engine.step(0.1);
  EXPECT_EQ(trace, std::vector<std::string>{"went on after destroy"});
  EXPECT_EQ(afterWait, 0);
  EXPECT_EQ(FrameGuard::live, 0);
}

TEST_F(RoutineTest, AnErrorEndsOnlyTheRoutineItEscapes) {
  LogCapture log;
  Host& h = host("Owner");
  int count = 0;
  rt::RoutineRef bad = h.startRoutine([]() -> rt::Routine {
    FrameGuard g;
    co_await rt::NextFixedStep{};
    std::vector<int> empty;
    // Indexing an empty vector raises, and the error leaves the coroutine body. Unwinding destroys
    // the guard, which is why the final live count covers only the counting routine.
    rt::at(empty, 3) = 1;
    note("unreachable");
  }());
  h.startRoutine(countForever(&count));
  h.startRoutine(awaitThenNote(bad, "joined the failed one"));
  engine.step(0.04);
  EXPECT_FALSE(bad.running());
  EXPECT_EQ(count, 2);
  // The waiter resumes normally, in the same step: the error is logged against the owner and is
  // not passed on to whoever awaits.
  EXPECT_EQ(trace, std::vector<std::string>{"joined the failed one in fixed step"});
  ASSERT_EQ(log.count(LogLevel::Error), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "RoutineTestHost on 'Owner' in routine: index out of range"), 1);
  EXPECT_EQ(FrameGuard::live, 1);  // only the counting routine is left
}

TEST_F(RoutineTest, AConditionThatRaisesEndsItsRoutine) {
  LogCapture log;
  Host& h = host("Cond");
  rt::RoutineRef ref = h.startRoutine([]() -> rt::Routine {
    FrameGuard g;
    // Dereferencing an empty handle raises while the condition is being tested, not in the
    // routine's own statements. The routine must end all the same.
    co_await rt::WaitUntil{[] { return rt::Handle<rt::GameObject>()->activeSelf(); }};
    note("unreachable");
  }());
  engine.run(5);
  EXPECT_FALSE(ref.running());
  EXPECT_TRUE(trace.empty());
  // Five frames ran but only one error was logged, so the condition is not tested again after it
  // raises.
  EXPECT_EQ(log.count(LogLevel::Error), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "RoutineTestHost on 'Cond'"), 1);
  EXPECT_EQ(FrameGuard::live, 0);
}

TEST_F(RoutineTest, StopAllRoutinesEndsEveryRoutineOfTheComponentOnly) {
  Host& a = host("A");
  Host& b = host("B");
  int countA = 0, countB = 0;
  a.startRoutine(countForever(&countA));
  a.startRoutine(countForever(&countA));
  b.startRoutine(countForever(&countB));
  a.stopAllRoutines();
  engine.step(0.02);
  EXPECT_EQ(countA, 0);
  EXPECT_EQ(countB, 1);
  EXPECT_EQ(FrameGuard::live, 1);
}

TEST_F(RoutineTest, StoppingAllEndsTheLiveOnesInStartOrderWhateverEndedOrWasStoppedBefore) {
  Host& h = host("H");
  // The waiters belong to a second component because stopAllRoutines on the first would end them
  // too, leaving nothing to write the trace.
  Host& watcher = host("W");
  int count = 0;
  std::vector<rt::RoutineRef> refs;
  for (int i = 0; i < 6; ++i) refs.push_back(h.startRoutine(countForever(&count)));
  h.startRoutine([]() -> rt::Routine { co_return; }());  // ended inside its start
  refs[1].stop();  // its frame goes at the end of the frame
  engine.step(0.02);
  // Six were started and one stopped before the step, so five resume once each.
  EXPECT_EQ(count, 5);
  refs[4].stop();  // stopped, its frame not freed yet
  // With 1 and 4 stopped, these are the ones still live. Each gets its own waiter, so the trace
  // shows the order in which they end.
  for (int i : {0, 2, 3, 5}) watcher.startRoutine(awaitThenNote(refs[i], "after " + std::to_string(i)));
  h.stopAllRoutines();
  engine.step(0.02);
  EXPECT_EQ(trace, (std::vector<std::string>{"after 0", "after 2", "after 3", "after 5"}))
      << "their waiters resume in the order the routines were started";
  EXPECT_EQ(count, 5);
  EXPECT_EQ(FrameGuard::live, 0);
  // The component starts afresh: a new routine runs, and ends with its object.
  h.startRoutine(countForever(&count));
  refs.push_back(h.startRoutine(countForever(&count)));
  refs.back().stop();
  engine.step(0.02);
  // Of the two new routines one was stopped before the step, so the count rises by one, from 5 to
  // 6.
  EXPECT_EQ(count, 6);
  engine.destroy(h.gameObject());
  engine.step(0.02);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(FrameGuard::live, 0);
}

TEST_F(RoutineTest, ManyRoutinesOnOneComponentAllKeepRunning) {
  // Enough that the component's own list of routines is pruned while they run.
  Host& h = host();
  int count = 0;
  // Each pass adds one routine that has already ended and one that goes on, so the two kinds
  // alternate. Exactly 40 after a step means no live one was lost or resumed twice.
  for (int i = 0; i < 40; ++i) {
    h.startRoutine([]() -> rt::Routine { co_return; }());
    h.startRoutine(countForever(&count));
  }
  engine.step(0.02);
  EXPECT_EQ(count, 40);
  h.stopAllRoutines();
  engine.step(0.02);
  EXPECT_EQ(count, 40);
  EXPECT_EQ(FrameGuard::live, 0);
}

TEST_F(RoutineTest, ADelayedCallRunsTheNamedOperationAfterScaledSeconds) {
  Host& h = host();
  h.invoke("Fire", 0.09f);  // 5.4 frames at full speed
  for (int i = 0; i < 5; ++i) engine.step();
  EXPECT_EQ(h.fired, 0);
  engine.step();
  EXPECT_EQ(h.fired, 1);
  engine.run(10);
  EXPECT_EQ(h.fired, 1);  // once

  engine.setTimeScale(0.5f);
  h.invoke("Fire", 0.09f);  // 10.8 frames at half speed
  // At half speed a frame adds 1/120 s: ten give about 0.083 s, short of 0.09, and the eleventh
  // gives about 0.092.
  engine.run(10);
  EXPECT_EQ(h.fired, 1);
  engine.step();
  EXPECT_EQ(h.fired, 2);
}

TEST_F(RoutineTest, ADelayedCallIsDroppedWhenItsComponentIsGone) {
  Host& gone = host("Gone");
  Host& alsoGone = host("AlsoGone");
  Host& kept = host("Kept");
  gone.invoke("Fire", 0.05f);
  alsoGone.invoke("Fire", 0.05f);
  kept.invoke("Fire", 0.05f);
  engine.destroy(gone.gameObject());
  engine.destroy(alsoGone);
  engine.run(10);
  // All three hosts would write the same word, so the single line shows that one call ran and the
  // counter below shows whose. The destroyed components are not read.
  EXPECT_EQ(trace, std::vector<std::string>{"fired"});
  EXPECT_EQ(kept.fired, 1);
}

TEST_F(RoutineTest, AnUnknownOperationNameIsReportedAndNothingIsScheduled) {
  LogCapture log;
  Host& h = host("Named");
  h.invoke("Nope", 0);
  // Checked before any frame runs: the bad name is reported by invoke itself, not when the delay
  // is over.
  EXPECT_EQ(log.count(LogLevel::Error, "RoutineTestHost on 'Named'"), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "'Nope'"), 1);
  EXPECT_FALSE(engine.callOperation(h, "Nope"));
  EXPECT_TRUE(engine.callOperation(h, "Fire"));
  engine.run(3);
  // The one firing is the direct call above. The three frames would have exposed anything left
  // scheduled.
  EXPECT_EQ(h.fired, 1);
}
