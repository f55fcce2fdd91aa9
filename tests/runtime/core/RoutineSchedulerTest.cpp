// The routine table on its own terms: when a wait made at each point of a frame
// resumes, the order in which the waiters of ended routines resume, and that a
// long chain of such ends does not deepen the stack.
#include "runtime/core/RoutineScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"

namespace {

struct Owner : rt::Component {
  static void Reflect(rt::TypeBuilder<Owner>& t) {
    t.name("SchedulerTestOwner");
    t.op("Start", &Owner::Start);
  }
  std::function<void(Owner&)> atStart, atFixed, atFrame, atOp;
  void Start() {
    if (atOp) atOp(*this);
  }

 protected:
  void onStart() override {
    if (atStart) atStart(*this);
  }
  void onFixedUpdate() override {
    if (atFixed) std::exchange(atFixed, nullptr)(*this);
  }
  void onUpdate() override {
    if (atFrame) std::exchange(atFrame, nullptr)(*this);
  }
};

// Notes the frame a zero-second wait was made in and the frame it resumed in.
rt::Routine waitZero(uint64_t* madeIn, uint64_t* resumedIn) {
  *madeIn = rt::Engine::current().frameCount();
  co_await rt::WaitSeconds{0};
  *resumedIn = rt::Engine::current().frameCount();
}

// Waits zero seconds twice: the second wait is made inside the frame's timed-work pass.
rt::Routine waitZeroTwice(uint64_t* madeIn, uint64_t* resumedIn) {
  co_await rt::WaitSeconds{0};
  *madeIn = rt::Engine::current().frameCount();
  co_await rt::WaitSeconds{0};
  *resumedIn = rt::Engine::current().frameCount();
}

rt::Routine noteWhenEnded(rt::RoutineRef target, std::vector<std::string>* trace, std::string name) {
  co_await target;
  trace->push_back(name);
}

rt::Routine endAfterAFixedStep(std::vector<std::string>* trace, std::string name) {
  co_await rt::NextFixedStep{};
  trace->push_back(name);
}

rt::Routine raiseAfterAFixedStep() {
  co_await rt::NextFixedStep{};
  throw rt::RuntimeError("raised on purpose");
}

rt::Routine awaitThen(rt::RoutineRef target, int* ends) {
  co_await target;
  ++*ends;
}

}  // namespace

TEST(RoutineSchedulerTest, AZeroSecondWaitMadeDuringAFrameResumesInALaterFrame) {
  struct Case {
    const char* where;
    std::function<void(rt::Engine&, Owner&, uint64_t*, uint64_t*)> begin;
  };
  const Case cases[] = {
      {"outside a frame", [](rt::Engine&, Owner& o, uint64_t* m, uint64_t* r) { o.startRoutine(waitZero(m, r)); }},
      {"in a start-up", [](rt::Engine&, Owner& o, uint64_t* m, uint64_t* r) {
         o.atStart = [m, r](Owner& self) { self.startRoutine(waitZero(m, r)); };
       }},
      {"in a fixed step", [](rt::Engine&, Owner& o, uint64_t* m, uint64_t* r) {
         o.atFixed = [m, r](Owner& self) { self.startRoutine(waitZero(m, r)); };
       }},
      {"in a frame hook", [](rt::Engine&, Owner& o, uint64_t* m, uint64_t* r) {
         o.atFrame = [m, r](Owner& self) { self.startRoutine(waitZero(m, r)); };
       }},
      {"in a delayed call", [](rt::Engine&, Owner& o, uint64_t* m, uint64_t* r) {
         o.atOp = [m, r](Owner& self) { self.startRoutine(waitZero(m, r)); };
         o.invoke("Start", 0);
       }},
      {"in the timed-work pass", [](rt::Engine&, Owner& o, uint64_t* m, uint64_t* r) {
         o.startRoutine(waitZeroTwice(m, r));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    rt::Engine engine;
    Owner& owner = engine.createObject("Owner").addComponent<Owner>();
    uint64_t madeIn = 0, resumedIn = 0;
    c.begin(engine, owner, &madeIn, &resumedIn);
    for (int i = 0; i < 4 && resumedIn == 0; ++i) engine.step(engine.fixedDeltaTime());
    ASSERT_NE(resumedIn, 0u) << "it resumed";
    EXPECT_EQ(resumedIn, madeIn + 1) << "in the next frame, never in the one that made it";
  }
}

TEST(RoutineSchedulerTest, WaitersOfAnEndedRoutineResumeInOrderEachWithItsOwnWaitersFirst) {
  rt::Engine engine;
  Owner& o = engine.createObject("Owner").addComponent<Owner>();
  std::vector<std::string> trace;
  rt::RoutineRef target = o.startRoutine(endAfterAFixedStep(&trace, "target"));
  rt::RoutineRef first = o.startRoutine(noteWhenEnded(target, &trace, "first"));
  o.startRoutine(noteWhenEnded(first, &trace, "waiter of first"));
  o.startRoutine(noteWhenEnded(target, &trace, "second"));
  engine.step(engine.fixedDeltaTime());
  EXPECT_EQ(trace, (std::vector<std::string>{"target", "first", "waiter of first", "second"}));
}

TEST(RoutineSchedulerTest, ALongChainOfEndingRoutinesResumesWithoutDeepeningTheStack) {
  // Each routine waits on the one before it; the first ends, and the others follow within the same step. Resumed
  // nested, 100,000 of them would need more stack than a thread has.
  constexpr int kChain = 100000, kPerOwner = 100;
  rt::Engine engine;
  std::vector<Owner*> owners;
  for (int i = 0; i < kChain / kPerOwner; ++i) owners.push_back(&engine.createObject("Owner").addComponent<Owner>());
  std::vector<std::string> trace;
  int ends = 0;
  rt::RoutineRef link = owners[0]->startRoutine(endAfterAFixedStep(&trace, "first"));
  for (int i = 0; i < kChain; ++i) link = owners[i / kPerOwner]->startRoutine(awaitThen(link, &ends));
  engine.step(engine.fixedDeltaTime());
  EXPECT_EQ(ends, kChain);
  EXPECT_FALSE(link.running());
  EXPECT_EQ(engine.routines().liveCount(), 0u);
}

TEST(RoutineSchedulerTest, TheEndCountGrowsWithEveryWayARoutineEndsAndOnlyThen) {
  // A walk that sees the count unchanged skips looking at each routine again; a missed end would leave it driving
  // a routine that is gone.
  using Step = std::function<void(rt::Engine&, Owner&, rt::RoutineRef)>;
  const Step aFrame = [](rt::Engine& e, Owner&, rt::RoutineRef) { e.step(e.fixedDeltaTime()); };
  struct Case {
    const char* how;
    bool raises;
    Step end;
  };
  const Case cases[] = {
      {"its body returns", false, aFrame},
      {"an error escapes it", true, aFrame},
      {"it is stopped", false, [](rt::Engine&, Owner&, rt::RoutineRef r) { r.stop(); }},
      {"its owner stops its routines", false, [](rt::Engine&, Owner& o, rt::RoutineRef) { o.stopAllRoutines(); }},
      {"its owner is destroyed", false, [](rt::Engine& e, Owner& o, rt::RoutineRef) { e.destroy(o.gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    rt::LogCapture log;
    rt::Engine engine;
    Owner& owner = engine.createObject("Owner").addComponent<Owner>();
    std::vector<std::string> trace;
    rt::RoutineRef r = owner.startRoutine(c.raises ? raiseAfterAFixedStep() : endAfterAFixedStep(&trace, "r"));
    const uint64_t before = engine.routines().endCount();
    ASSERT_TRUE(r.running());
    c.end(engine, owner, r);
    EXPECT_FALSE(r.running());
    EXPECT_EQ(engine.routines().endCount(), before + 1);
    EXPECT_EQ(log.count(rt::LogLevel::Error), c.raises ? 1 : 0);
    r.stop();  // stopping an ended routine ends nothing
    engine.step(engine.fixedDeltaTime());
    EXPECT_EQ(engine.routines().endCount(), before + 1);
  }
  // A routine that waits again does not end, so the count stays.
  rt::Engine engine;
  Owner& owner = engine.createObject("Owner").addComponent<Owner>();
  uint64_t madeIn = 0, resumedIn = 0;
  owner.startRoutine(waitZeroTwice(&madeIn, &resumedIn));
  const uint64_t before = engine.routines().endCount();
  engine.step(engine.fixedDeltaTime());
  EXPECT_EQ(engine.routines().endCount(), before);
}
