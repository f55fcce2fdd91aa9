/*
 * Checks how a Random setting is replaced by a concrete one. The typed tests run the same checks
 * for five direction enums: a concrete value stays and costs no draw, while Random costs one draw
 * and spreads evenly. The last test fixes the sequence in which orders with two Random settings
 * draw. The generator's state is shared, so seeding before each replay is essential.
 */
#include <gtest/gtest.h>

#include <array>

#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"
#include "tests/transitions/TransitionTestSupport.h"
#include "transitions/orders/TransitionEnumRandomizer.h"
#include "transitions/orders/TransitionOrderLines.h"
#include "transitions/orders/TransitionOrderSpiral.h"

namespace transitions {
namespace {

// Holds no state; it exists to give the typed tests their enum as TypeParam.
template <class E>
class Randomizer : public ::testing::Test {};
using DirectionEnums =
    ::testing::Types<TransitionStartCorner, TransitionStartSide, TransitionDirection, DiamondDirection, SpiralDirection>;
TYPED_TEST_SUITE(Randomizer, DirectionEnums);

TYPED_TEST(Randomizer, ConcreteValuesStayAndDrawNothing) {
  // Random comes last in these enums, so its number is also the count of concrete values: 4 for
  // corners, 2 for directions. A value added after it would escape these tests.
  constexpr int m = static_cast<int>(TypeParam::Random);
  for (int v = 0; v < m; ++v) {
    auto value = static_cast<TypeParam>(v);
    uint64_t before = rt::Random::draws();
    TransitionEnumRandomizer::ResolveRandom(value);
    EXPECT_EQ(static_cast<int>(value), v);
    EXPECT_EQ(rt::Random::draws(), before);
  }
}

TYPED_TEST(Randomizer, RandomBecomesEachConcreteValueAboutEquallyOften) {
  constexpr int m = static_cast<int>(TypeParam::Random);
  rt::Random::seed(11);
  // Four slots fit the largest of these enums. For one with two values the last two stay 0 and
  // aren't checked.
  std::array<int, 4> counts{};
  const int trials = 4000;
  for (int i = 0; i < trials; ++i) {
    TypeParam value = TypeParam::Random;
    uint64_t before = rt::Random::draws();
    TransitionEnumRandomizer::ResolveRandom(value);
    ASSERT_EQ(rt::Random::draws(), before + 1);
    int v = static_cast<int>(value);
    // These two stop the test instead of letting it go on, since the value is an array index just
    // below.
    ASSERT_GE(v, 0);
    ASSERT_LT(v, m);
    ++counts[static_cast<size_t>(v)];
  }
  // Allows a tenth either way: 1000 plus or minus 100 for four values, 2000 plus or minus 200 for
  // two. The fixed seed makes the result repeatable.
  for (int v = 0; v < m; ++v) EXPECT_NEAR(counts[static_cast<size_t>(v)], trials / m, trials / m / 10) << v;
}

// Two Random settings draw in the documented order; a swapped order would disagree for some of these seeds.
TEST(RandomizerOrder, LinesDrawCornerFirstAndSpiralTurningSenseFirst) {
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    rt::Engine engine(testing::stepConfig(seed));
    rt::Random::seed(seed);
    // The ranges differ, 4 then 2, so the replay must match both the sequence and the bounds of
    // the order's draws.
    auto corner = static_cast<TransitionStartCorner>(rt::Random::range(0, 4));
    auto direction = static_cast<TransitionDirection>(rt::Random::range(0, 2));
    rt::Random::seed(seed);
    auto& linesOrder = testing::buildOrder<TransitionOrderLines>(engine, 3, 3, [](auto& o) {
      o._startCorner = TransitionStartCorner::Random;
      o._direction = TransitionDirection::Random;
    });
    EXPECT_EQ(linesOrder._startCorner, corner) << seed;
    EXPECT_EQ(linesOrder._direction, direction) << seed;

    rt::Random::seed(seed);
    // The spiral is the other way round: turning sense first, then corner. Swapping these draws in
    // the order would change what existing seeds produce.
    auto sense = static_cast<SpiralDirection>(rt::Random::range(0, 2));
    auto start = static_cast<TransitionStartCorner>(rt::Random::range(0, 4));
    rt::Random::seed(seed);
    uint64_t before = rt::Random::draws();
    auto& spiral = testing::buildOrder<TransitionOrderSpiral>(engine, 3, 3, [](auto& o) {
      o._spiralDirection = SpiralDirection::Random;
      o._transitionStartCorner = TransitionStartCorner::Random;
    });
    EXPECT_EQ(rt::Random::draws() - before, 2u);
    EXPECT_EQ(spiral._spiralDirection, sense) << seed;
    EXPECT_EQ(spiral._transitionStartCorner, start) << seed;
  }
}

}  // namespace
}  // namespace transitions
