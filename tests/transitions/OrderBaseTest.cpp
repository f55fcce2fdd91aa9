/*
 * Checks how an order queues its block groups, releases them as progress rises, lays out its grid
 * and scales with its camera. The set-up fills the queue and fixes one start point per group, and
 * each Advance call then removes the groups whose point has been reached and starts their blocks.
 * Tests see this from outside, through the length of the remaining queue and the engine's count of
 * live routines. The small order defined here makes both easy to predict, since each of its groups
 * holds one block and so adds one routine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/draw/Camera.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "tests/transitions/TransitionTestSupport.h"
#include "transitions/orders/TransitionOrderLines.h"

namespace transitions {
namespace {

// Enqueues `groups` single-block groups from a 1-row grid, with an empty list in between.
class CountedOrder : public TransitionOrder {
 public:
  static void Reflect(rt::TypeBuilder<CountedOrder>& t) { t.name("TestCountedOrder"); }
  using TransitionOrder::IsInGrid;
  // Must be set before Setup, which builds the groups from it; a later change has no effect on the
  // queue.
  int groups = 0;
  int centerColumn() const { return _centerColumn; }
  int centerRow() const { return _centerRow; }

 protected:
  void BuildGroups() override {
    for (int i = 0; i < groups; ++i) {
      EnqueueGroup({});  // dropped: counts for nothing
      // Wraps round the columns, so asking for more groups than columns reuses blocks instead of
      // indexing past the row.
      EnqueueBlock(_blocks[0][i % _columns]);
    }
  }
};

CountedOrder& counted(rt::Engine& e, int groups, rt::Camera* camera = nullptr) {
  // The grid keeps at least one column, so zero groups still gives a valid grid whose queue is
  // empty.
  return testing::buildOrder<CountedOrder>(e, std::max(groups, 1), 1, [groups](auto& o) { o.groups = groups; },
                                           TransitionType::Out, camera);
}

// Started groups leave the queue, so the difference counts them. The total must be the number
// enqueued, or the unsigned subtraction wraps.
size_t startedOf(const TransitionOrder& o, size_t total) { return total - o.queuedGroups().size(); }

TEST(OrderBase, GroupKStartsAtTheFirstProgressAtLeastKPlusHalfOverN) {
  struct Case {
    int n;
    std::vector<std::pair<float, size_t>> calls;  // progress, groups started so far
  } cases[] = {
      {1, {{0, 0}, {0.49f, 0}, {0.5f, 1}, {0.9f, 1}}},
      {2, {{0, 0}, {0.2499f, 0}, {0.25f, 1}, {0.7499f, 1}, {0.75f, 2}}},
      {4, {{0.124f, 0}, {0.125f, 1}, {0.375f, 2}, {0.6249f, 2}, {0.625f, 3}, {0.875f, 4}}},
      {4, {{0.7f, 3}, {0.2f, 3}, {std::numeric_limits<float>::quiet_NaN(), 3}, {0.9f, 4}}},  // jumps; going back
  };
  for (const auto& c : cases) {
    // Each case needs a new order, because a started group never returns to the queue.
    rt::Engine engine(testing::stepConfig());
    auto& order = counted(engine, c.n);
    engine.step();
    for (auto [progress, started] : c.calls) {
      order.Advance(progress);
      EXPECT_EQ(startedOf(order, static_cast<size_t>(c.n)), started) << "n=" << c.n << " progress " << progress;
    }
  }
}

TEST(OrderBase, StartPointsAreTheRunningSum) {
  rt::Engine engine(testing::stepConfig());
  auto& order = counted(engine, 4);
  EXPECT_EQ(order.queuedGroupStarts(), (std::vector<float>{0.125f, 0.375f, 0.625f, 0.875f}));
  // 0.4 passes 0.125 and 0.375. The points left keep their values and are not spread again over
  // the remaining progress.
  order.Advance(0.4f);
  EXPECT_EQ(order.queuedGroupStarts(), (std::vector<float>{0.625f, 0.875f}));
}

TEST(OrderBase, ProgressOfOneOrMoreStartsEverythingAndNaNNothing) {
  for (float final : {1.0f, 2.0f, std::numeric_limits<float>::infinity()}) {
    rt::Engine engine(testing::stepConfig());
    auto& order = counted(engine, 5);
    engine.step();
    order.Advance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(order.queuedGroups().size(), 5u);
    order.Advance(0);
    EXPECT_EQ(order.queuedGroups().size(), 5u) << "Advance(0) starts nothing";
    // Taken just before the final call, so the difference counts only the routines which that call
    // starts.
    size_t routines = engine.routines().liveCount();
    order.Advance(final);
    EXPECT_TRUE(order.queuedGroups().empty()) << final;
    EXPECT_EQ(engine.routines().liveCount(), routines + 5) << "each group started once";
    order.Advance(final);
    EXPECT_EQ(engine.routines().liveCount(), routines + 5) << "a drained queue starts nothing";
  }
}

// With thousands of groups the running float sum can reach 1 before the last group (13 x 467 = 6071 groups).
TEST(OrderBase, FinalAdvanceStartsTheLastOfManyGroups) {
  rt::Engine engine(testing::stepConfig());
  auto& order = testing::buildOrder<TransitionOrderLines>(engine, 13, 467, [](auto&) {});
  engine.step();
  // Adding a rounded 1/6071 thousands of times accumulates error, enough to push the last point
  // from just under 1 up to 1 or beyond.
  auto starts = order.queuedGroupStarts();
  ASSERT_EQ(starts.size(), 6071u);
  EXPECT_GE(starts.back(), 1.0f) << "the case the final call exists for";
  // Since the last point is at least 1, no progress below 1 can reach it; only the final call
  // empties the queue.
  order.Advance(0.99999994f);  // the largest float below 1
  EXPECT_FALSE(order.queuedGroups().empty());
  order.Advance(1);
  EXPECT_TRUE(order.queuedGroups().empty());
}

TEST(OrderBase, GridGeometryAndCentre) {
  rt::Engine engine(testing::stepConfig());
  rt::GameObject& block = testing::blockTemplate(engine);
  auto& order = engine.createObject("Order").addComponent<CountedOrder>();
  order.groups = 1;
  order.Setup(9, 17, 0.6875f, TransitionType::Out, block, nullptr);
  EXPECT_EQ(order.centerColumn(), 4);
  EXPECT_EQ(order.centerRow(), 8);
  // Arguments are column, then row, while blocks() is indexed by row first.
  EXPECT_TRUE(order.IsInGrid(8, 16));
  EXPECT_TRUE(order.IsInGrid(0, 0));
  EXPECT_FALSE(order.IsInGrid(9, 0));
  EXPECT_FALSE(order.IsInGrid(0, 17));
  EXPECT_FALSE(order.IsInGrid(-1, 0));
  EXPECT_FALSE(order.IsInGrid(0, -1));
  ASSERT_EQ(order.blocks().size(), 17u);
  ASSERT_EQ(order.blocks()[0].size(), 9u);
  auto& first = order.blocks()[0][0]->transform();
  auto& last = order.blocks()[16][8]->transform();
  // Offsets count from the centre cell: (0 - 4) * 0.6875 = -2.75 and (0 - 8) * 0.6875 = -5.5.
  EXPECT_EQ(first.localPosition(), (rt::Vec3{-2.75f, -5.5f, 0}));
  EXPECT_EQ(last.localPosition(), (rt::Vec3{2.75f, 5.5f, 0}));
  EXPECT_EQ(first.localScale(), (rt::Vec3{0.6875f, 0.6875f, 0}));
  EXPECT_EQ(first.parent(), &order.transform());
}

TEST(OrderBase, NoGroupsWarnsAndLeavesPacingAtRest) {
  rt::Engine engine(testing::stepConfig());
  rt::GameObject& camObject = engine.createObject("Camera");
  auto& camera = camObject.addComponent<rt::Camera>();
  // The capture has to exist before the order is built, as the warning comes during set-up.
  rt::LogCapture log;
  auto& order = counted(engine, 0, &camera);
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "produced no groups"), 1);
  EXPECT_TRUE(order.queuedGroupStarts().empty());
  size_t routines = engine.routines().liveCount();
  order.Advance(1);
  EXPECT_EQ(engine.routines().liveCount(), routines);
  // No reference size was captured, so a zoom is not followed.
  camera.setOrthographicSize(10);
  engine.step();
  EXPECT_EQ(order.transform().localScale(), (rt::Vec3{1, 1, 1}));
}

TEST(OrderBase, GridFollowsAnOrthographicZoomOnly) {
  rt::Engine engine(testing::stepConfig());
  auto& camera = engine.createObject("Camera").addComponent<rt::Camera>();
  camera.setOrthographicSize(4);
  auto& order = counted(engine, 2, &camera);
  camera.setOrthographicSize(10);
  engine.step();
  // The scale is the current size over the size at set-up: 10 / 4 = 2.5 on every axis.
  EXPECT_EQ(order.transform().localScale(), (rt::Vec3{2.5f, 2.5f, 2.5f}));
  camera.setOrthographic(false);
  // Following this size would give 2 / 4 = 0.5, so an unchanged 2.5 shows that it was ignored.
  camera.setOrthographicSize(2);
  engine.step();
  EXPECT_EQ(order.transform().localScale(), (rt::Vec3{2.5f, 2.5f, 2.5f})) << "nothing per frame for perspective";

  auto& perspective = engine.createObject("Camera2").addComponent<rt::Camera>();
  perspective.setOrthographic(false);
  auto& later = counted(engine, 2, &perspective);
  perspective.setOrthographic(true);
  perspective.setOrthographicSize(20);
  engine.step();
  EXPECT_EQ(later.transform().localScale(), (rt::Vec3{1, 1, 1})) << "no reference size from a perspective set-up";
}

TEST(OrderBase, DestroyedBlockIsSkippedWhenItsGroupStarts) {
  rt::Engine engine(testing::stepConfig());
  auto& order = counted(engine, 3);
  engine.step();
  engine.destroy(order.blocks()[0][1]->gameObject());
  // Lets the destruction take effect before the baseline count is read.
  engine.step();
  size_t routines = engine.routines().liveCount();
  order.Advance(1);
  // Three groups leave the queue but only two add a routine; the one whose block is gone neither
  // fails nor holds up the next.
  EXPECT_EQ(engine.routines().liveCount(), routines + 2);
  EXPECT_TRUE(order.queuedGroups().empty());
}

}  // namespace
}  // namespace transitions
