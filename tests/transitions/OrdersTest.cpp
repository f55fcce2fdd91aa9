/*
 * Checks the block groups that the transition orders queue: which cells play together, in what
 * sequence, and how the random order uses the shared generator. A Builder sets an order's fields
 * and builds it on a grid inside a given engine; the tests then read the queued groups back as
 * cells and compare them with written-out lists, a slow reference algorithm or counts computed
 * from the grid size. A cell is a row and column pair with row 0 at the bottom. The generator and
 * its draw counter are shared by the whole process, so tests that depend on them seed again or
 * take differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "runtime/base/Log.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"
#include "tests/transitions/TransitionTestSupport.h"
#include "transitions/orders/TransitionOrderAllAtOnce.h"
#include "transitions/orders/TransitionOrderCheckerBoard.h"
#include "transitions/orders/TransitionOrderCornerWipe.h"
#include "transitions/orders/TransitionOrderDiamond.h"
#include "transitions/orders/TransitionOrderLines.h"
#include "transitions/orders/TransitionOrderRandom.h"
#include "transitions/orders/TransitionOrderSideWipe.h"
#include "transitions/orders/TransitionOrderSpiral.h"
#include "transitions/orders/TransitionOrderTeeth.h"

namespace transitions {
namespace {

using testing::Cell;
using Groups = std::vector<std::vector<Cell>>;
using Builder = std::function<TransitionOrder&(rt::Engine&, int columns, int rows)>;

// Turns a field-setting function into a Builder, so that tables can hold orders of different types
// side by side. Without an argument the order keeps its default settings.
template <class T>
Builder make(std::function<void(T&)> configure = [](T&) {}) {
  // The setter is captured by value because the Builder is stored in tables and called long after
  // this function has returned.
  return [configure](rt::Engine& e, int columns, int rows) -> TransitionOrder& {
    return testing::buildOrder<T>(e, columns, rows, configure);
  };
}
// The out-of-enum case passes a cast number through here, so the value is stored as it comes,
// without a check.
Builder corner(TransitionStartCorner c) {
  return make<TransitionOrderCornerWipe>([c](auto& o) { o._transitionStartCorner = c; });
}
Builder side(TransitionStartSide s) { return make<TransitionOrderSideWipe>([s](auto& o) { o._startSide = s; }); }
// The corner field is named differently here than in the corner wipe and spiral orders, which is
// why these helpers can't share one setter.
Builder lines(TransitionStartCorner c, TransitionDirection d) {
  return make<TransitionOrderLines>([c, d](auto& o) { o._startCorner = c, o._direction = d; });
}
Builder diamond(DiamondDirection d) { return make<TransitionOrderDiamond>([d](auto& o) { o._direction = d; }); }
Builder spiral(TransitionStartCorner c, SpiralDirection d) {
  return make<TransitionOrderSpiral>([c, d](auto& o) { o._transitionStartCorner = c, o._spiralDirection = d; });
}
Builder teeth(TransitionDirection d) { return make<TransitionOrderTeeth>([d](auto& o) { o._direction = d; }); }

// Wraps each cell in a group of its own, for orders that play one block at a time. Three cells
// become three groups of one, in the same sequence.
std::vector<std::vector<Cell>> singles(std::vector<Cell> cells) {
  Groups g;
  for (Cell c : cells) g.push_back({c});
  return g;
}

// The outer level of the expected groups is the play sequence and the inner level the sequence
// within a group. Both are vectors, so a right set of cells in the wrong sequence still fails.
struct GroupCase {
  const char* name;
  Builder build;
  int columns, rows;
  Groups expected;
};

TEST(Orders, GroupsOfTheReferenceCases) {
  // Some rows worked out: in the 5x3 corner wipe from the top right, cell {0, 2} is 2 rows and 2
  // columns from {2, 4}, so it belongs to the fifth of 5 + 3 - 1 = 7 groups. The checkerboard
  // plays cells with an odd row plus column first; a 1x1 grid has none, so one group remains. In
  // horizontal teeth, even rows run left to right and odd rows right to left, so step 0 on 3x3
  // takes {0, 0}, {1, 2} and {2, 0}.
  const GroupCase cases[] = {
      {"all at once 1x1", make<TransitionOrderAllAtOnce>(), 1, 1, {{{0, 0}}}},
      {"all at once 3x1", make<TransitionOrderAllAtOnce>(), 3, 1, {{{0, 0}, {0, 1}, {0, 2}}}},
      {"checkerboard 1x1 keeps only its second group", make<TransitionOrderCheckerBoard>(), 1, 1, {{{0, 0}}}},
      {"checkerboard one row", make<TransitionOrderCheckerBoard>(), 5, 1, {{{0, 1}, {0, 3}}, {{0, 0}, {0, 2}, {0, 4}}}},
      {"checkerboard 3x3 column by column",
       make<TransitionOrderCheckerBoard>(),
       3,
       3,
       {{{1, 0}, {0, 1}, {2, 1}, {1, 2}}, {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}}}},
      {"corner wipe 1x1", corner(TransitionStartCorner::BottomRight), 1, 1, {{{0, 0}}}},
      {"corner wipe 3x3 bottom left",
       corner(TransitionStartCorner::BottomLeft),
       3,
       3,
       {{{0, 0}}, {{0, 1}, {1, 0}}, {{0, 2}, {1, 1}, {2, 0}}, {{1, 2}, {2, 1}}, {{2, 2}}}},
      {"corner wipe 5x3 top right",
       corner(TransitionStartCorner::TopRight),
       5,
       3,
       {{{2, 4}},
        {{1, 4}, {2, 3}},
        {{0, 4}, {1, 3}, {2, 2}},
        {{0, 3}, {1, 2}, {2, 1}},
        {{0, 2}, {1, 1}, {2, 0}},
        {{0, 1}, {1, 0}},
        {{0, 0}}}},
      {"corner wipe one row from top left", corner(TransitionStartCorner::TopLeft), 3, 1, singles({{0, 0}, {0, 1}, {0, 2}})},
      {"corner wipe one row from bottom left", corner(TransitionStartCorner::BottomLeft), 3, 1,
       singles({{0, 0}, {0, 1}, {0, 2}})},
      {"corner wipe one row from top right", corner(TransitionStartCorner::TopRight), 3, 1,
       singles({{0, 2}, {0, 1}, {0, 0}})},
      {"corner wipe one row from bottom right", corner(TransitionStartCorner::BottomRight), 3, 1,
       singles({{0, 2}, {0, 1}, {0, 0}})},
      {"corner wipe out-of-enum corner acts as bottom right", corner(static_cast<TransitionStartCorner>(9)), 3, 1,
       singles({{0, 2}, {0, 1}, {0, 0}})},
      {"side wipe 1x1", side(TransitionStartSide::Left), 1, 1, {{{0, 0}}}},
      {"side wipe one row from top", side(TransitionStartSide::Top), 3, 1, {{{0, 0}, {0, 1}, {0, 2}}}},
      {"side wipe one row from bottom", side(TransitionStartSide::Bottom), 3, 1, {{{0, 0}, {0, 1}, {0, 2}}}},
      {"side wipe one column from left", side(TransitionStartSide::Left), 1, 3, {{{0, 0}, {1, 0}, {2, 0}}}},
      {"side wipe one column from top", side(TransitionStartSide::Top), 1, 3, singles({{2, 0}, {1, 0}, {0, 0}})},
      {"side wipe 3x3 from right",
       side(TransitionStartSide::Right),
       3,
       3,
       {{{0, 2}, {1, 2}, {2, 2}}, {{0, 1}, {1, 1}, {2, 1}}, {{0, 0}, {1, 0}, {2, 0}}}},
      {"lines 1x1", lines(TransitionStartCorner::TopLeft, TransitionDirection::Vertical), 1, 1, {{{0, 0}}}},
      {"lines 3x3 bottom right vertical", lines(TransitionStartCorner::BottomRight, TransitionDirection::Vertical), 3, 3,
       singles({{0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}})},
      {"lines 3x3 top left horizontal", lines(TransitionStartCorner::TopLeft, TransitionDirection::Horizontal), 3, 3,
       singles({{2, 0}, {2, 1}, {2, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}})},
      {"lines one row horizontal", lines(TransitionStartCorner::TopRight, TransitionDirection::Horizontal), 3, 1,
       singles({{0, 2}, {0, 1}, {0, 0}})},
      {"lines one row vertical", lines(TransitionStartCorner::TopRight, TransitionDirection::Vertical), 3, 1,
       singles({{0, 2}, {0, 1}, {0, 0}})},
      {"diamond 1x1", diamond(DiamondDirection::Inward), 1, 1, {{{0, 0}}}},
      {"diamond 3x3 outward",
       diamond(DiamondDirection::Outward),
       3,
       3,
       {{{1, 1}}, {{1, 2}, {1, 0}, {2, 1}, {0, 1}}, {{2, 2}, {2, 0}, {0, 0}, {0, 2}}}},
      {"diamond 3x3 inward",
       diamond(DiamondDirection::Inward),
       3,
       3,
       {{{2, 2}, {2, 0}, {0, 0}, {0, 2}}, {{1, 2}, {1, 0}, {2, 1}, {0, 1}}, {{1, 1}}}},
      {"diamond one column outward", diamond(DiamondDirection::Outward), 1, 5,
       {{{2, 0}}, {{3, 0}, {1, 0}}, {{4, 0}, {0, 0}}}},
      {"spiral 1x1", spiral(TransitionStartCorner::TopLeft, SpiralDirection::Clockwise), 1, 1, {{{0, 0}}}},
      {"spiral 3x3 top left clockwise", spiral(TransitionStartCorner::TopLeft, SpiralDirection::Clockwise), 3, 3,
       singles({{2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {1, 1}})},
      {"spiral 3x3 bottom right counter-clockwise",
       spiral(TransitionStartCorner::BottomRight, SpiralDirection::CounterClockwise), 3, 3,
       singles({{0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 1}})},
      {"spiral one row turns off its blocked first heading",
       spiral(TransitionStartCorner::TopLeft, SpiralDirection::CounterClockwise), 3, 1,
       singles({{0, 0}, {0, 1}, {0, 2}})},
      {"teeth 1x1", teeth(TransitionDirection::Vertical), 1, 1, {{{0, 0}}}},
      {"teeth one column horizontal", teeth(TransitionDirection::Horizontal), 1, 3, {{{0, 0}, {1, 0}, {2, 0}}}},
      {"teeth one column vertical", teeth(TransitionDirection::Vertical), 1, 3, singles({{0, 0}, {1, 0}, {2, 0}})},
      {"teeth 3x3 horizontal",
       teeth(TransitionDirection::Horizontal),
       3,
       3,
       {{{0, 0}, {1, 2}, {2, 0}}, {{0, 1}, {1, 1}, {2, 1}}, {{0, 2}, {1, 0}, {2, 2}}}},
      {"teeth 3x3 vertical",
       teeth(TransitionDirection::Vertical),
       3,
       3,
       {{{0, 0}, {2, 1}, {0, 2}}, {{1, 0}, {1, 1}, {1, 2}}, {{2, 0}, {0, 1}, {2, 2}}}},
  };
  // A new engine per case keeps one order's objects away from the next. It must outlive the order
  // reference, since the order lives on an object of that engine.
  for (const auto& c : cases) {
    rt::Engine engine(testing::stepConfig());
    TransitionOrder& order = c.build(engine, c.columns, c.rows);
    EXPECT_EQ(testing::groupCells(order), c.expected) << c.name;
  }
}

// Pins how the blocks are cut into groups, whatever the seed: full groups first and the remainder
// last, so 9 blocks by 4 give 4, 4 and 1. A size above the block count gives one group with
// everything.
TEST(Orders, RandomGroupSizesAndDraws) {
  struct Case {
    int columns, rows, perGroup;
    std::vector<size_t> sizes;
  } cases[] = {
      {1, 1, 1, {1}},
      {3, 3, 4, {4, 4, 1}},
      {3, 3, 9, {9}},
      {3, 3, 50, {9}},
      {3, 1, 1, {1, 1, 1}},
      {3, 3, 0, std::vector<size_t>(9, 1)},   // below the accepted range: taken as 1
      {3, 3, -5, std::vector<size_t>(9, 1)},
  };
  for (const auto& c : cases) {
    rt::Engine engine(testing::stepConfig());
    // The counter runs on across cases, so the test compares a difference. Reading it after the
    // engine is constructed leaves the build as the sole source of draws measured.
    uint64_t before = rt::Random::draws();
    auto& order = testing::buildOrder<TransitionOrderRandom>(engine, c.columns, c.rows,
                                                              [&](auto& o) { o._blocksPerGroup = c.perGroup; });
    std::vector<size_t> sizes;
    for (const auto& g : order.queuedGroups()) sizes.push_back(g.size());
    EXPECT_EQ(sizes, c.sizes) << c.columns << "x" << c.rows << " by " << c.perGroup;
    // One draw per block taken (the last draw from a pool of one included), none other.
    EXPECT_EQ(rt::Random::draws() - before, static_cast<uint64_t>(c.columns * c.rows)) << c.perGroup;
  }
}

// Replays the draws by hand on a 3x3 pool and expects the order to take the same cells from the
// same seed.
TEST(Orders, RandomDrawsFollowTheSharedGenerator) {
  // Index i of the pool is taken for a draw of i, the rest keeping their order.
  rt::Engine engine(testing::stepConfig(99));
  // Seeding follows the engine's construction, so whatever that did to the shared generator no
  // longer matters.
  rt::Random::seed(123);
  // The pool is filled row by row from the bottom, so index 4 is {1, 1}. Once that is erased,
  // index 4 means {1, 2}. A different fill sequence would map the same draws to other cells.
  std::vector<Cell> pool;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) pool.push_back({r, c});
  std::vector<Cell> expected;
  while (!pool.empty()) {
    // The upper bound is exclusive: with 9 cells left the result is 0 to 8, which makes it a valid
    // index without adjustment.
    int i = rt::Random::range(0, static_cast<int>(pool.size()));
    expected.push_back(pool[static_cast<size_t>(i)]);
    pool.erase(pool.begin() + i);
  }
  // Going back to the same seed gives the build the very numbers the hand replay used up.
  rt::Random::seed(123);
  auto& order = testing::buildOrder<TransitionOrderRandom>(engine, 3, 3, [](auto& o) { o._blocksPerGroup = 2; });
  // The groups of two are joined into one list, because this test is about the sequence of draws
  // and not about where groups end.
  std::vector<Cell> drawn;
  for (const auto& g : testing::groupCells(order)) drawn.insert(drawn.end(), g.begin(), g.end());
  EXPECT_EQ(drawn, expected);
}

// The groups as the order first drew them: one draw per block from a pool list, erasing the drawn
// block so that the rest keep their order. The order builds the same groups faster.
Groups referenceRandomGroups(int columns, int rows, int perGroup) {
  // Filled row by row, like the pool in the test above, since the index drawn has meaning only
  // relative to this sequence.
  std::vector<Cell> pool;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) pool.push_back({r, c});
  Groups groups;
  // A group is opened only while blocks remain, so no empty group can end the list.
  while (!pool.empty()) {
    groups.emplace_back();
    // Sizes below 1 count as 1, matching the order's own rule; otherwise a size of 0 would add
    // empty groups forever. The second condition cuts the last group short: 5 blocks by 2 give 2,
    // 2 and 1.
    for (int i = 0; i < std::max(1, perGroup) && !pool.empty(); ++i) {
      int index = rt::Random::range(0, static_cast<int>(pool.size()));
      groups.back().push_back(pool[static_cast<size_t>(index)]);
      pool.erase(pool.begin() + index);
    }
  }
  return groups;
}

// Guards the faster algorithm in the random order: for a given seed it must give the same groups
// as the erasing list, cell by cell. Any change to the number, range or sequence of its draws
// shows up here.
TEST(Orders, RandomGroupsEqualTheListErasingDrawsForFixedSeeds) {
  // The pools range from 1 block to 61 x 109 = 6649. The 63x65 grid gives 4095, one less than
  // 4096.
  struct Case {
    int columns, rows, perGroup;
  } cases[] = {{1, 1, 1}, {5, 1, 2}, {1, 7, 3}, {9, 17, 1}, {9, 17, 4}, {61, 109, 1}, {61, 109, 50}, {13, 467, 7},
               {64, 3, 5}, {63, 65, 1}};  // power-of-two and odd pool sizes around the tree's steps
  for (const auto& c : cases) {
    for (uint64_t seed : {1u, 42u, 2026u}) {
      rt::Engine engine(testing::stepConfig());
      // Seeded twice, once before the reference and once before the build. Without the second call
      // the order would continue where the reference stopped and draw other numbers.
      rt::Random::seed(seed);
      Groups expected = referenceRandomGroups(c.columns, c.rows, c.perGroup);
      rt::Random::seed(seed);
      auto& order = testing::buildOrder<TransitionOrderRandom>(engine, c.columns, c.rows,
                                                                [&](auto& o) { o._blocksPerGroup = c.perGroup; });
      EXPECT_EQ(testing::groupCells(order), expected)
          << c.columns << "x" << c.rows << " by " << c.perGroup << ", seed " << seed;
    }
  }
}

// Every order, for every setting (Random included), enqueues every block exactly once in the group count it promises.
TEST(Orders, EveryBlockExactlyOnceOnOddGrids) {
  // The group count is computed from the built order as well as from the grid size, because a
  // Random setting is known only after the build has replaced it with a concrete one.
  struct Variant {
    std::string name;
    Builder build;
    std::function<size_t(int w, int h, const TransitionOrder&)> groups;
  };
  std::vector<Variant> variants = {
      {"all at once", make<TransitionOrderAllAtOnce>(), [](int, int, auto&) { return size_t{1}; }},
      {"checkerboard", make<TransitionOrderCheckerBoard>(), [](int w, int h, auto&) { return size_t(w * h == 1 ? 1 : 2); }},
  };
  // The count is a division rounded up: 15 blocks by 7 give (15 + 6) / 7 = 3 groups, namely 7, 7
  // and 1.
  for (int per : {1, 2, 7, 50})
    variants.push_back({"random " + std::to_string(per),
                        make<TransitionOrderRandom>([per](auto& o) { o._blocksPerGroup = per; }),
                        [per](int w, int h, auto&) { return size_t((w * h + per - 1) / per); }});
  // Values 0 to 3 are the corners and 4 is Random. The counts below hold for any corner, so the
  // outcome of the draw needn't be known: a corner wipe on 3x5 has 3 + 5 - 1 = 7 diagonals from
  // wherever it starts.
  for (int c = 0; c <= 4; ++c) {
    auto corner = static_cast<TransitionStartCorner>(c);
    variants.push_back({"corner wipe " + rt::enumName(corner),
                        make<TransitionOrderCornerWipe>([corner](auto& o) { o._transitionStartCorner = corner; }),
                        [](int w, int h, auto&) { return size_t(w + h - 1); }});
    // 0 and 1 are the two directions and 2 is Random. Lines play single blocks, so direction
    // changes the sequence but not the count.
    for (int d = 0; d <= 2; ++d) {
      auto dir = static_cast<TransitionDirection>(d);
      variants.push_back({"lines " + rt::enumName(corner) + " " + rt::enumName(dir), lines(corner, dir),
                          [](int w, int h, auto&) { return size_t(w * h); }});
    }
    for (int d = 0; d <= 2; ++d) {
      auto dir = static_cast<SpiralDirection>(d);
      variants.push_back({"spiral " + rt::enumName(corner) + " " + rt::enumName(dir), spiral(corner, dir),
                          [](int w, int h, auto&) { return size_t(w * h); }});
    }
  }
  for (int s = 0; s <= 4; ++s) {
    auto start = static_cast<TransitionStartSide>(s);
    variants.push_back({"side wipe " + rt::enumName(start), side(start), [](int w, int h, const TransitionOrder& o) {
                          // The build writes the drawn side back into this field, so it reads as a
                          // concrete side even for the Random variant. From the top or bottom a
                          // group is a row, from the left or right a column.
                          auto resolved = static_cast<const TransitionOrderSideWipe&>(o)._startSide;
                          bool rows = resolved == TransitionStartSide::Top || resolved == TransitionStartSide::Bottom;
                          return size_t(rows ? h : w);
                        }});
  }
  // One loop serves two unrelated enums because both number their directions 0 and 1 and have
  // Random at 2.
  for (int d = 0; d <= 2; ++d) {
    auto dir = static_cast<DiamondDirection>(d);
    // With odd sides the farthest cell is w / 2 + h / 2 steps from the centre, and the centre
    // itself adds one ring. On 7x13 that is 3 + 6 + 1 = 10, the same as (7 + 13) / 2.
    variants.push_back({"diamond " + rt::enumName(dir), diamond(dir), [](int w, int h, auto&) { return size_t((w + h) / 2); }});
    auto tdir = static_cast<TransitionDirection>(d);
    variants.push_back({"teeth " + rt::enumName(tdir), teeth(tdir), [](int w, int h, const TransitionOrder& o) {
                          // As with the side wipe, the direction is read after the build. Vertical
                          // teeth advance one row per group and horizontal ones one column.
                          bool vertical = static_cast<const TransitionOrderTeeth&>(o)._direction == TransitionDirection::Vertical;
                          return size_t(vertical ? h : w);
                        }});
  }

  // Both sides are odd throughout, which gives each grid a single centre cell; the diamond count
  // above relies on that. Single rows and columns are included as the narrowest shapes.
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 7}, {9, 1}, {3, 5}, {5, 3}, {7, 13}, {15, 9}, {11, 11}, {21, 3}};
  for (const auto& v : variants) {
    rt::Engine engine(testing::stepConfig());
    for (auto [w, h] : sizes) {
      TransitionOrder& order = v.build(engine, w, h);
      auto groups = testing::groupCells(order);
      // A multiset keeps duplicates, so a block queued twice makes the comparison fail. A plain
      // set would hide it.
      std::multiset<Cell> seen;
      for (const auto& g : groups) {
        // An empty group adds nothing to the collected cells, so the comparison below couldn't
        // detect it.
        EXPECT_FALSE(g.empty()) << v.name;
        seen.insert(g.begin(), g.end());
      }
      std::multiset<Cell> all;
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) all.insert({r, c});
      EXPECT_EQ(seen, all) << v.name << " on " << w << "x" << h;
      EXPECT_EQ(groups.size(), v.groups(w, h, order)) << v.name << " on " << w << "x" << h;
      // The variant's orders share one engine, so each is given up before the next size is built.
      engine.destroy(order.gameObject());
    }
    engine.step();
  }
}

// The blocks are handed to the cells in play order, whatever the order's shape: the k-th block built (record k)
// is the k-th to play, and each sits on its own cell.
TEST(Orders, BlocksAreBuiltInTheOrderTheyPlay) {
  // The spiral and random orders run with their default settings here, as the property doesn't
  // depend on which path or draw is taken.
  const std::pair<std::string, Builder> orders[] = {
      {"diamond outward", diamond(DiamondDirection::Outward)},
      {"diamond inward", diamond(DiamondDirection::Inward)},
      {"spiral", make<TransitionOrderSpiral>()},
      {"random", make<TransitionOrderRandom>()},
      {"checkerboard", make<TransitionOrderCheckerBoard>()},
  };
  for (const auto& [name, build] : orders) {
    SCOPED_TRACE(name);
    rt::Engine engine(testing::stepConfig());
    TransitionOrder& order = build(engine, 15, 9);
    // Carries on across group borders: if the first group has one block, the second starts at
    // record 1.
    uint32_t next = 0;
    for (const auto& group : order.queuedGroups())
      for (const auto& b : group) EXPECT_EQ(b->record(), next++);
    // Without this total, a queue that lost blocks at its end would still pass the running
    // comparison.
    EXPECT_EQ(next, 15u * 9u);
    // Building in play sequence must not disturb the layout. The grid is centred on its parent
    // with a spacing of 1, so on 15x9 the block in row 4, column 7 sits at the origin and row 0,
    // column 0 at (-7, -4).
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 15; ++c) {
        const rt::Vec3 at = order.blocks()[r][c]->transform().localPosition();
        EXPECT_FLOAT_EQ(at.x, static_cast<float>(c - 7)) << r << "," << c;
        EXPECT_FLOAT_EQ(at.y, static_cast<float>(r - 4)) << r << "," << c;
      }
  }
}

// Distances that define the shapes: corner wipe band k and diamond ring k.
TEST(Orders, WipeBandsAndDiamondRingsKeepTheirDistance) {
  rt::Engine engine(testing::stepConfig());
  const int w = 7, h = 5;
  // Random, value 4, is left out because the start cell below is worked out from the corner asked
  // for.
  for (int c = 0; c < 4; ++c) {
    auto corner = static_cast<TransitionStartCorner>(c);
    auto& order = testing::buildOrder<TransitionOrderCornerWipe>(engine, w, h,
                                                                 [&](auto& o) { o._transitionStartCorner = corner; });
    // Top corners start in the last row and right corners in the last column, so on this 7x5 grid
    // the top right corner is {4, 6}. Cell {3, 5} is then 1 + 1 = 2 steps away and must be in
    // group 2.
    Cell start = {corner == TransitionStartCorner::TopLeft || corner == TransitionStartCorner::TopRight ? h - 1 : 0,
                  corner == TransitionStartCorner::TopRight || corner == TransitionStartCorner::BottomRight ? w - 1 : 0};
    auto groups = testing::groupCells(order);
    for (size_t k = 0; k < groups.size(); ++k)
      for (size_t i = 0; i < groups[k].size(); ++i) {
        auto [r, col] = groups[k][i];
        EXPECT_EQ(std::abs(r - start.first) + std::abs(col - start.second), static_cast<int>(k)) << rt::enumName(corner);
        // A diagonal crosses a row at most once, so the rows must rise strictly from one entry to
        // the next.
        if (i > 0) {
          EXPECT_LT(groups[k][i - 1].first, r) << "listed by ascending row";
        }
      }
  }
  auto& outward = testing::buildOrder<TransitionOrderDiamond>(engine, w, h,
                                                              [](auto& o) { o._direction = DiamondDirection::Outward; });
  auto rings = testing::groupCells(outward);
  // The centre is {2, 3} and the corners are 2 + 3 = 5 steps away, which makes rings 0 to 5.
  ASSERT_EQ(rings.size(), 6u);
  for (size_t k = 0; k < rings.size(); ++k)
    for (auto [r, c] : rings[k]) EXPECT_EQ(std::abs(r - h / 2) + std::abs(c - w / 2), static_cast<int>(k));

  // On 5x3 the border cuts the rings. A full ring 2 has 8 cells, but the two that lie two rows
  // above and below the centre are outside, leaving 6. Ring 3 keeps just the four corners, and 1 +
  // 4 + 6 + 4 accounts for all 15 blocks.
  auto& five = testing::buildOrder<TransitionOrderDiamond>(engine, 5, 3, [](auto& o) { o._direction = DiamondDirection::Outward; });
  std::vector<size_t> ringSizes;
  for (const auto& g : five.queuedGroups()) ringSizes.push_back(g.size());
  EXPECT_EQ(ringSizes, (std::vector<size_t>{1, 4, 6, 4}));
}

// Side wipe and lines refuse a value outside their enum, unlike the corner wipe, which treats one
// as bottom right.
TEST(Orders, ImpossibleDirectionsWarnAndEnqueueNothing) {
  rt::Engine engine(testing::stepConfig());
  // One capture covers both builds, so its counts add up: the shared warning about an empty queue
  // is expected twice at the end.
  rt::LogCapture log;
  auto& sideWipe = testing::buildOrder<TransitionOrderSideWipe>(
      engine, 3, 3, [](auto& o) { o._startSide = static_cast<TransitionStartSide>(7); });
  EXPECT_TRUE(sideWipe.queuedGroups().empty());
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "start side 7"), 1);
  auto& linesOrder = testing::buildOrder<TransitionOrderLines>(
      engine, 3, 3, [](auto& o) { o._startCorner = static_cast<TransitionStartCorner>(-1); });
  EXPECT_TRUE(linesOrder.queuedGroups().empty());
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "start corner -1"), 1);
  // Each of the two also reaches the base's report of an empty queue.
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "produced no groups"), 2);
}

}  // namespace
}  // namespace transitions
