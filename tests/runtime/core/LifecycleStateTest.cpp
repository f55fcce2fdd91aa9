// A component's lifecycle state: every transition from every phase, and what
// each phase answers.
#include "runtime/core/LifecycleState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Phase = rt::LifecycleState::Phase;

// Drives a fresh state into a phase through the transitions the engine uses.
rt::LifecycleState in(Phase p) {
  // Each case replays the calls from New, so a phase is reached only the way a caller would reach
  // it. Stopped, for instance, takes create, enable, start, disable.
  rt::LifecycleState s;
  // Needed only as enable's out argument. What it receives here is dropped, so queueing done
  // during setup cannot reach a test's own flag.
  bool queue = false;
  switch (p) {
    case Phase::New: break;
    case Phase::Created: s.create(); break;
    case Phase::AwaitingStart: s.create(), s.enable(queue); break;
    // The same disable call ends in QueuedDisabled here and in Stopped two cases below. Whether
    // start came in between decides which.
    case Phase::QueuedDisabled: s.create(), s.enable(queue), s.disable(); break;
    case Phase::Running: s.create(), s.enable(queue), s.start(); break;
    case Phase::Stopped: s.create(), s.enable(queue), s.start(), s.disable(); break;
    case Phase::Destroyed: s.finish(); break;
  }
  // An EXPECT rather than an ASSERT, since ASSERT macros return without a value and cannot be used
  // in a function that returns one. A failed setup is reported and the caller's checks still run.
  EXPECT_EQ(s.phase(), p);
  return s;
}

enum class Op { Create, Enable, Disable, Start, Finish };

const char* opName(Op op) {
  switch (op) {
    case Op::Create: return "create";
    case Op::Enable: return "enable";
    case Op::Disable: return "disable";
    case Op::Start: return "start";
    case Op::Finish: return "finish";
  }
  // Reached only by a value outside the enumerators. With no default label, compilers can warn
  // when a new operation lacks a case.
  return "?";
}

}  // namespace

TEST(LifecycleStateTest, EachTransitionMovesOnlyFromItsPhasesAndSaysWhichHookRuns) {
  struct Case {
    Phase from;
    Op op;
    // Equal to the starting phase when the operation is refused, as for enable on Running.
    Phase to;
    // Compared with the transition's return value, whereas queuesStart is compared with the flag
    // enable writes. The two can differ: enabling from QueuedDisabled runs the hook but queues
    // nothing.
    bool hookRuns;
    bool queuesStart;
  };
  const Case cases[] = {
      {Phase::New, Op::Create, Phase::Created, true, false},
      {Phase::Created, Op::Create, Phase::Created, false, false},
      {Phase::Destroyed, Op::Create, Phase::Destroyed, false, false},
      {Phase::New, Op::Enable, Phase::New, false, false},  // created first
      {Phase::Created, Op::Enable, Phase::AwaitingStart, true, true},
      {Phase::AwaitingStart, Op::Enable, Phase::AwaitingStart, false, false},
      {Phase::QueuedDisabled, Op::Enable, Phase::AwaitingStart, true, false},  // its queue entry is still there
      {Phase::Running, Op::Enable, Phase::Running, false, false},
      {Phase::Stopped, Op::Enable, Phase::Running, true, false},
      {Phase::Destroyed, Op::Enable, Phase::Destroyed, false, false},
      {Phase::Created, Op::Disable, Phase::Created, false, false},
      {Phase::AwaitingStart, Op::Disable, Phase::QueuedDisabled, true, false},
      {Phase::Running, Op::Disable, Phase::Stopped, true, false},
      {Phase::Stopped, Op::Disable, Phase::Stopped, false, false},
      {Phase::AwaitingStart, Op::Start, Phase::Running, true, false},
      {Phase::QueuedDisabled, Op::Start, Phase::Created, false, false},  // entry dropped; the next enable queues again
      {Phase::Running, Op::Start, Phase::Running, false, false},
      {Phase::Created, Op::Start, Phase::Created, false, false},
      {Phase::New, Op::Finish, Phase::Destroyed, false, false},  // never created: no destroy hook
      {Phase::Created, Op::Finish, Phase::Destroyed, true, false},
      {Phase::Stopped, Op::Finish, Phase::Destroyed, true, false},
      {Phase::QueuedDisabled, Op::Finish, Phase::Destroyed, true, false},
      {Phase::Destroyed, Op::Finish, Phase::Destroyed, false, false},  // once only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(opName(c.op)) + " from phase " + std::to_string(static_cast<int>(c.from)));
    // A fresh state for each row, so rows neither depend on their order nor pass a failure on.
    rt::LifecycleState s = in(c.from);
    // Both start false. Only enable is handed the queue flag, so a row for another operation has
    // to expect false there.
    bool queue = false, hook = false;
    switch (c.op) {
      case Op::Create: hook = s.create(); break;
      case Op::Enable: hook = s.enable(queue); break;
      case Op::Disable: hook = s.disable(); break;
      case Op::Start: hook = s.start(); break;
      case Op::Finish: hook = s.finish(); break;
    }
    EXPECT_EQ(s.phase(), c.to);
    EXPECT_EQ(hook, c.hookRuns);
    EXPECT_EQ(queue, c.queuesStart);
  }
}

TEST(LifecycleStateTest, EachPhaseAnswersCreatedEnabledAndRunning) {
  struct Case {
    Phase phase;
    // The answers nest: running implies enabled, and enabled implies created. AwaitingStart is
    // enabled but not running, and Destroyed answers like New.
    bool created, enabled, running;
  };
  const Case cases[] = {
      {Phase::New, false, false, false},           {Phase::Created, true, false, false},
      {Phase::AwaitingStart, true, true, false},   {Phase::QueuedDisabled, true, false, false},
      {Phase::Running, true, true, true},          {Phase::Stopped, true, false, false},
      {Phase::Destroyed, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    rt::LifecycleState s = in(c.phase);
    EXPECT_EQ(s.created(), c.created);
    EXPECT_EQ(s.enabled(), c.enabled);
    EXPECT_EQ(s.running(), c.running);
  }
}
