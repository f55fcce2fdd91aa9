#include <gtest/gtest.h>

#include <cmath>

#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SpriteRenderer.h"
#include "tests/transitions/TransitionTestSupport.h"

namespace transitions {
namespace {

// A lone block with every property switched on, placed like a grid cell of size 0.5.
struct Lone {
  rt::Engine engine;
  TransitionBlock& block;
  explicit Lone(uint64_t seed = 7)
      : engine(testing::stepConfig(seed)), block(engine.createObject("Block").addComponent<TransitionBlock>()) {
    block.transform().setLocalScale({0.5f, 0.5f, 0});
    block.transform().setLocalPosition({1, 2, 0});
    TransitionBlockSettings& edit = block.editSettings();
    edit._animationTime = 1;
    edit._transitionType = TransitionType::Out;
  }
  rt::Transform& t() { return block.transform(); }
  rt::SpriteRenderer& sprite() { return *block.getComponent<rt::SpriteRenderer>(); }
};

TEST(Block, RequiresASpriteRenderer) {
  Lone lone;
  EXPECT_NE(lone.block.getComponent<rt::SpriteRenderer>(), nullptr);
}

TEST(Block, StartPoseAndEndPosePerDirection) {
  for (TransitionType type : {TransitionType::Out, TransitionType::In}) {
    Lone lone;
    TransitionBlockSettings& edit = lone.block.editSettings();
    edit._transitionType = type;
    edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve::linear(0, 0, 1, 1);
    edit._usePosition = edit._useRotation = edit._useAlpha = false;
    lone.engine.step();  // start-up
    float start = type == TransitionType::Out ? 0.0f : 0.5f;
    EXPECT_EQ(lone.t().localScale(), (rt::Vec3{start, start, 0})) << rt::enumName(type);
    lone.block.StartAnimation();
    lone.engine.run(10);
    // Ten steps of 0.02 s into a one-second play: curve time 0.2 forward, 0.8 backward.
    float mid = 0.5f * (type == TransitionType::Out ? 0.2f : 0.8f);
    EXPECT_NEAR(lone.t().localScale().x, mid, 1e-5f) << rt::enumName(type);
    lone.engine.run(50);
    float end = type == TransitionType::Out ? 0.5f : 0.0f;
    EXPECT_EQ(lone.t().localScale(), (rt::Vec3{end, end, 0})) << rt::enumName(type);
    EXPECT_EQ(lone.t().localPosition(), (rt::Vec3{1, 2, 0})) << "position flag off: never written";
  }
}

TEST(Block, CurvesActRelativeToTheRestPlacement) {
  Lone lone;
  auto& b = lone.block;
  TransitionBlockSettings& edit = b.editSettings();
  edit._animationTime = 0;  // the first step already applies the end pose
  edit._xPositionOverTime = rt::Curve::linear(0, 0, 1, 1);
  edit._yPositionOverTime = rt::Curve::linear(0, 0, 1, -2);
  edit._rotationOverTime = rt::Curve::linear(0, 0, 1, 0.5f);
  edit._alphaOverTime = rt::Curve::linear(0, 0, 1, 0.25f);
  edit._useScale = false;
  lone.sprite().setColor({0.2f, 0.4f, 0.6f, 1});
  lone.t().setLocalEulerAngles({0, 0, 10});
  lone.engine.step();
  EXPECT_EQ(lone.sprite().color(), (rt::Color{0.2f, 0.4f, 0.6f, 0})) << "start pose: alpha only";
  lone.block.StartAnimation();
  EXPECT_EQ(lone.t().localPosition(), (rt::Vec3{1.5f, 1, 0})) << "one block right, two down";
  EXPECT_NEAR(lone.t().localEulerAngles().z, 190, 1e-3f) << "half a turn from the base angle";
  EXPECT_EQ(lone.sprite().color(), (rt::Color{0.2f, 0.4f, 0.6f, 0.25f}));
}

TEST(Block, FirstApplicationAlwaysWrites) {
  Lone lone;
  TransitionBlockSettings& edit = lone.block.editSettings();
  edit._rotationOverTime = rt::Curve::linear(0, 0, 1, 1);
  edit._useScale = edit._usePosition = edit._useAlpha = false;
  lone.t().setLocalEulerAngles({30, 0, 10});
  lone.engine.step();
  // The angle a is the base angle itself, but the write happens and clears the x angle.
  rt::Vec3 e = lone.t().localEulerAngles();
  EXPECT_NEAR(e.x, 0, 1e-4f);
  EXPECT_NEAR(e.z, 10, 1e-3f);
}

TEST(Block, NothingIsWrittenWhileTheCurveIsFlat) {
  Lone lone;
  // Past its last key a curve holds that key's value exactly: flat from t = 0.45.
  TransitionBlockSettings& edit = lone.block.editSettings();
  edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve({{0, 0, 0, 0}, {0.45f, 1, 0, 0}});
  edit._usePosition = edit._useRotation = edit._useAlpha = false;
  lone.engine.step();
  lone.block.StartAnimation();
  const rt::Vec3 mark{9, 9, 9};
  int overwritten = 0, steps = 0;
  for (int i = 0; i < 60; ++i) {
    lone.t().setLocalScale(mark);
    lone.engine.step();
    ++steps;
    if (!(lone.t().localScale() == mark)) ++overwritten;
  }
  // Curve times 0.02..0.44 write, and 0.46 writes the flat value 1 once; after that nothing, end pose included.
  EXPECT_EQ(overwritten, 23) << steps;
}

// Which of the first steps of a play apply the curves, as a string of 1 (applied) and 0 (skipped).
std::string appliedPattern(int skipEvery, uint64_t seed, int steps) {
  Lone lone(seed);
  TransitionBlockSettings& edit = lone.block.editSettings();
  edit._skipEveryXBlockUpdates = skipEvery;
  edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve::linear(0, 0, 1, 1);
  edit._useScale = edit._usePosition = edit._useRotation = edit._useAlpha = false;
  edit._animationTime = 10;
  lone.engine.step();
  lone.block.editSettings()._useScale = true;  // the start pose left the scale unwritten, so step 0 writes when applied
  const rt::Vec3 mark{9, 9, 9};
  lone.t().setLocalScale(mark);
  lone.block.StartAnimation();  // step 0 runs inside the call
  std::string pattern;
  for (int i = 0; i < steps; ++i) {
    rt::Vec3 s = lone.t().localScale();
    bool applied = !(s == mark);
    if (applied) {
      // Elapsed time advances on skipped steps too: step i shows curve time i * 0.02 / 10.
      float expected = 0.5f * (static_cast<float>(i) * 0.02f / 10.0f);
      EXPECT_NEAR(s.x, expected, 1e-6f) << "step " << i;
    }
    pattern += applied ? '1' : '0';
    lone.t().setLocalScale(mark);
    lone.engine.step();
  }
  return pattern;
}

TEST(Block, ThrottledPlaySkipsOneStepInEveryX) {
  for (int x : {2, 3, 5}) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
      rt::Random::seed(seed);
      int counter = rt::Random::range(0, x);  // the draw the play makes at its start
      std::string expected;
      for (int i = 0; i < 20; ++i) {
        if (counter < x) expected += '1', ++counter;
        else expected += '0', counter = 1;
      }
      EXPECT_EQ(appliedPattern(x, seed, 20), expected) << "X=" << x << " seed " << seed;
    }
  }
}

TEST(Block, SkipCountsOneAndZero) {
  {
    Lone lone;
    TransitionBlockSettings& edit = lone.block.editSettings();
    edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve::linear(0, 0, 1, 1);
    lone.engine.step();
    uint64_t draws = rt::Random::draws();
    lone.block.StartAnimation();
    EXPECT_EQ(rt::Random::draws(), draws) << "the every-step play draws nothing";
  }

  EXPECT_EQ(appliedPattern(0, 5, 6), "000000") << "skip count 0 shows no intermediate pose";
  EXPECT_EQ(appliedPattern(-3, 5, 6), "000000");
  Lone zero;
  TransitionBlockSettings& edit = zero.block.editSettings();
  edit._skipEveryXBlockUpdates = 0;
  edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve::linear(0, 0, 1, 1);
  edit._animationTime = 0.1f;
  zero.engine.step();
  zero.block.StartAnimation();
  zero.engine.run(6);
  EXPECT_EQ(zero.t().localScale(), (rt::Vec3{0.5f, 0.5f, 0})) << "the end pose still comes";
}

TEST(Block, StartingTwiceRunsTwoPlays) {
  Lone lone;
  TransitionBlockSettings& edit = lone.block.editSettings();
  edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve::linear(0, 0, 1, 1);
  lone.engine.step();
  size_t before = lone.engine.routines().liveCount();
  lone.block.StartAnimation();
  lone.block.StartAnimation();
  EXPECT_EQ(lone.engine.routines().liveCount(), before + 2);
  lone.engine.destroy(lone.block.gameObject());
  lone.engine.step();
  EXPECT_EQ(lone.engine.routines().liveCount(), before) << "destroying the block stops its plays";
}

}  // namespace
}  // namespace transitions
