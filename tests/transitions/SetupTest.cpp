/*
 * Checks how a camera, a block template and an order template are turned into a grid of configured
 * blocks. Rig sets up a small scene, a test changes the camera or the templates, and build() then
 * makes the grid, which is inspected through its order component. Changes must come before
 * build(), because size, placement and settings are worked out there. Destroyed objects leave at
 * the end of a frame, so tests that look for leftovers step the engine first. Refused requests
 * must return nothing, log their own warning and leave no objects behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "runtime/draw/Camera.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/draw/SpriteRenderer.h"
#include "tests/transitions/TransitionTestSupport.h"
#include "transitions/TransitionSetup.h"
#include "transitions/orders/TransitionOrderAllAtOnce.h"

namespace transitions {
namespace {

// The engine is declared first because members are initialised in declaration order and the
// references below all refer to objects it creates.
struct Rig {
  rt::Engine engine{testing::stepConfig()};
  rt::Camera& camera;
  TransitionSetup& setup;
  rt::GameObject& blockObject;
  rt::GameObject& orderObject;
  Rig()
      : camera(engine.createObject("Camera").addComponent<rt::Camera>()),
        setup(engine.createObject("Manager").addComponent<TransitionSetup>()),
        blockObject(testing::blockTemplate(engine)),
        orderObject(engine.createDormant("Order", nullptr, nullptr, true)) {
    orderObject.addComponent<TransitionOrderAllAtOnce>();
    // Half height 5 and aspect 0.5625 give a view 10 high and 5.625 wide, the base for the block
    // sizes expected below.
    camera.setOrthographicSize(5);
    camera.setAspect(0.5625f);
  }
  /// An aspect below the scene data's range whose 60-block-wide grid passes the block cap.
  static constexpr float kThinAspect = 0.005f;
  // Requires the template to still have its TransitionBlock; the result is dereferenced without a
  // check.
  TransitionBlock& block() { return *blockObject.getComponent<TransitionBlock>(); }
  // A null camera here means the rig's own, so the case without a camera has to call
  // BuildTransition directly. The time of 0.5, the skip of 3 and the colour are values that a
  // later test looks for on the blocks.
  rt::Handle<rt::GameObject> build(int width = 9, TransitionType type = TransitionType::Out,
                                   rt::SpriteRef sprite = nullptr, rt::Camera* cam = nullptr) {
    return setup.BuildTransition(type, width, 0.5f, sprite, rt::Color{0.1f, 0.2f, 0.3f, 0.4f},
                                 rt::TemplateRef{&blockObject, "Block"}, rt::TemplateRef{&orderObject, "Order"}, 3,
                                 cam ? cam : &camera);
  }
  // The dormant order template isn't counted: tests expect 0 after a refused build although it
  // still exists.
  int objectsNamed(const std::string& name) {
    int n = 0;
    engine.forEachObject([&](rt::GameObject& g) { n += g.name() == name; });
    return n;
  }
};

TEST(Setup, GridSizeFollowsTheCamera) {
  // Columns and rows come out odd: width 8 becomes 9 and width 0 becomes 1. For the first case 9 /
  // 0.5625 = 16 rows would fill the height, and the next odd number is 17. The view is 5.625 wide,
  // so an exact fit would be 0.625 per block; the expected 0.6875 is 1.1 times that, which makes
  // the grid overlap the edges.
  struct Case {
    float orthoSize, aspect;
    int width, columns, rows;
    float blockSize;
  } cases[] = {
      {5, 0.5625f, 9, 9, 17, 0.6875f},
      {5, 0.5625f, 8, 9, 17, 0.6875f},
      {5, 16.0f / 9.0f, 9, 9, 7, 2.1728394f},
      {5, 0.5625f, 0, 1, 3, 6.1875f},
      {2, 0.5625f, 60, 61, 109, 0.040573772f},
      // columns / aspect a whole odd number: the single-precision steps decide, one way or the other.
      {5, 1, 9, 9, 9, 1.2222222f},
      {5, 7.0f / 15.0f, 7, 7, 17, 0.73333329f},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.camera.setOrthographicSize(c.orthoSize);
    rig.camera.setAspect(c.aspect);
    auto order = rig.build(c.width);
    // Must stop the test on failure, since the handle is dereferenced next.
    ASSERT_TRUE(order) << c.width;
    auto& o = *order->getComponent<TransitionOrder>();
    EXPECT_EQ(o.columns(), c.columns);
    EXPECT_EQ(o.rows(), c.rows) << "aspect " << c.aspect << " width " << c.width;
    EXPECT_NEAR(o.blockSize(), c.blockSize, 1e-6f);
    EXPECT_EQ(order->transform().localScale(), (rt::Vec3{1, 1, 1}));
  }
}

// The grid is laid out from the orthographic size as before, and the object's scale alone fits it
// to the perspective view. Applying the factor to the block size too would shrink it twice.
TEST(Setup, PerspectiveCameraScalesTheGridOnce) {
  Rig rig;
  rig.camera.setOrthographic(false);
  rig.camera.setFieldOfView(60);
  rig.camera.setNearClipPlane(0.3f);
  auto order = rig.build(9);
  ASSERT_TRUE(order);
  auto& o = *order->getComponent<TransitionOrder>();
  EXPECT_EQ(o.columns(), 9);
  EXPECT_EQ(o.rows(), 17);
  EXPECT_FLOAT_EQ(o.blockSize(), 0.6875f);
  rt::Vec3 s = order->transform().localScale();
  // Half the view height at the grid's distance is 0.30001 * tan(30°) = 0.173211, and divided by
  // the orthographic size of 5 that is 0.0346422. Leaving out the 0.00001 offset gives 0.0346410,
  // which this tolerance rejects.
  EXPECT_NEAR(s.x, 0.0346422f, 1e-7f);
  EXPECT_EQ(s.y, s.x);
  EXPECT_EQ(s.z, 1.0f);
}

TEST(Setup, GridSitsJustBeyondTheNearPlaneFacingAlongTheView) {
  Rig rig;
  auto& view = rig.camera.transform();
  view.setPosition({1, 2, -10});
  // Turning the camera by 90 degrees points its view along the x axis, so an offset applied along
  // a fixed world z would be noticed.
  view.setLocalEulerAngles({0, 90, 0});
  rig.camera.setNearClipPlane(0.5f);
  auto order = rig.build();
  ASSERT_TRUE(order);
  auto& placement = order->transform();
  EXPECT_EQ(placement.parent(), &view);
  // The tolerance of 1e-6 below is finer than the 1e-05 offset, so a grid placed exactly on the
  // near plane fails.
  rt::Vec3 expected = view.position() + view.forward() * (0.5f + 1e-05f);
  rt::Vec3 at = placement.position();
  EXPECT_NEAR(at.x, expected.x, 1e-6f);
  EXPECT_NEAR(at.y, expected.y, 1e-6f);
  EXPECT_NEAR(at.z, expected.z, 1e-6f);
  EXPECT_NE(at.x, (view.position() + view.forward() * 0.5f).x) << "never at the near plane itself";
  rt::Quat q = placement.rotation(), v = view.rotation();
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::fabs(q.x * v.x + q.y * v.y + q.z * v.z + q.w * v.w), 1.0f, 1e-6f);
}

TEST(Setup, ConfiguresEveryBlockFromTheTemplate) {
  Rig rig;
  auto templateSprite = std::make_shared<rt::Sprite>(rt::Sprite{"block.png", "block.png"});
  rig.blockObject.getComponent<rt::SpriteRenderer>()->setSprite(templateSprite);
  // The blocks are expected on the last of these layers with the highest 16-bit sorting order.
  rig.engine.setSortingLayers({"Default", "UI", "Transitions"});
  auto order = rig.build(3, TransitionType::In);
  ASSERT_TRUE(order);
  auto& o = *order->getComponent<TransitionOrder>();
  for (const auto& row : o.blocks())
    for (const auto& b : row) {
      EXPECT_EQ(b->settings()._animationTime, 0.5f);
      EXPECT_EQ(b->settings()._transitionType, TransitionType::In);
      EXPECT_EQ(b->settings()._skipEveryXBlockUpdates, 3);
      auto* r = b->getComponent<rt::SpriteRenderer>();
      EXPECT_EQ(r->sprite(), templateSprite) << "no sprite given: the template's stays";
      EXPECT_EQ(r->color(), (rt::Color{0.1f, 0.2f, 0.3f, 0.4f}));
      EXPECT_EQ(r->sortingLayerName(), "Transitions");
      EXPECT_EQ(r->sortingOrder(), 32767);
      // Compares addresses, not values: sharing one settings object is part of the contract for
      // large grids.
      EXPECT_EQ(&b->settings(), &o.blocks()[0][0]->settings()) << "the grid's clones share one copy of the settings";
    }
  const TransitionBlockSettings& authored = rig.blockObject.getComponent<TransitionBlock>()->settings();
  EXPECT_EQ(authored._skipEveryXBlockUpdates, 1) << "the configured block's settings are its own, not the template's";
  EXPECT_EQ(authored._animationTime, 1.0f);
  // Asking for editable settings must first give this block a copy of its own. Writing into the
  // shared object would change the timing of the whole grid.
  o.blocks()[0][0]->editSettings()._animationTime = 2;
  EXPECT_EQ(o.blocks()[0][0]->settings()._animationTime, 2.0f);
  EXPECT_EQ(o.blocks()[0][1]->settings()._animationTime, 0.5f) << "a change to one block's settings leaves the others";
  EXPECT_EQ(&o.blocks()[0][1]->settings(), &o.blocks()[1][1]->settings());
  auto given = std::make_shared<rt::Sprite>(rt::Sprite{"other.png", "other.png"});
  auto second = rig.build(3, TransitionType::Out, given);
  EXPECT_EQ(second->getComponent<TransitionOrder>()->blocks()[1][1]->getComponent<rt::SpriteRenderer>()->sprite(), given);
  // The configured block is gone at the end of the frame; only the grids' blocks remain.
  rig.engine.step();
  // Width 3 gives 3 x 7 blocks, so two grids make 42. A configured block left over from either
  // build would raise the count.
  EXPECT_EQ(rig.objectsNamed("Block"), 2 * o.columns() * o.rows());
}

TEST(Setup, UseFlagsComeFromWhetherTheCurvesMove) {
  // A key is time, value and two tangents. Two keys count as moving when their values differ,
  // tangents ignored, while three keys count as moving even with equal values.
  const rt::Curve none, one({{0, 1, 0, 0}}), twoEqual({{0, 1, 5, -3}, {1, 1, 2, 2}}),
      twoDiffer = rt::Curve::linear(0, 0, 1, 1), threeEqual({{0, 1, 0, 0}, {0.5f, 1, 0, 0}, {1, 1, 0, 0}});
  // x drives scale, position, rotation and alpha; y only the second curve of scale and position.
  struct Case {
    const char* name;
    rt::Curve x, y;
    bool pairAnimated, singleAnimated;
  } cases[] = {
      {"no keys", none, none, false, false},
      {"one key", one, one, false, false},
      {"two equal keys whatever their tangents", twoEqual, twoEqual, false, false},
      {"two different keys", twoDiffer, none, true, true},
      {"only the second curve moves", one, twoDiffer, true, false},
      {"three equal keys", threeEqual, one, true, true},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto& b = rig.block();
    // The curves are set before the build because the flags are derived during it and copied to
    // the grid's blocks.
    TransitionBlockSettings& edit = b.editSettings();
    edit._xScaleOverTime = edit._xPositionOverTime = edit._rotationOverTime = edit._alphaOverTime = c.x;
    edit._yScaleOverTime = edit._yPositionOverTime = c.y;
    auto order = rig.build(1);
    ASSERT_TRUE(order);
    auto& cell = *order->getComponent<TransitionOrder>()->blocks()[0][0];
    // Scale and position need just one of their two curves to move; rotation and alpha have a
    // single curve, here always x.
    EXPECT_EQ(cell.settings()._useScale, c.pairAnimated) << c.name;
    EXPECT_EQ(cell.settings()._usePosition, c.pairAnimated) << c.name;
    EXPECT_EQ(cell.settings()._useRotation, c.singleAnimated) << c.name;
    EXPECT_EQ(cell.settings()._useAlpha, c.singleAnimated) << c.name;
  }
}

TEST(Setup, MisconfigurationWarnsWithItsOwnTextAndBuildsNothing) {
  struct Case {
    const char* name;
    // Breaks one thing in an otherwise working rig, so the warning can be traced to that cause.
    std::function<void(Rig&)> spoil;
    const char* warning;
    const char* alsoWarning = nullptr;  // a second refusal the same build reports
  } cases[] = {
      {"block template without a TransitionBlock",
       [](Rig& r) { r.engine.destroy(*r.blockObject.getComponent<TransitionBlock>()); }, "lacks a TransitionBlock"},
      {"block template without a sprite renderer",
       [](Rig& r) { r.engine.destroy(*r.blockObject.getComponent<rt::SpriteRenderer>()); }, "lacks a SpriteRenderer"},
      {"order template without an order",
       [](Rig& r) { r.engine.destroy(*r.orderObject.getComponent<TransitionOrder>()); }, "lacks a TransitionOrder"},
      {"both templates spoiled: the order template is still cloned and checked",
       [](Rig& r) {
         r.engine.destroy(*r.blockObject.getComponent<TransitionBlock>());
         r.engine.destroy(*r.orderObject.getComponent<TransitionOrder>());
       },
       "lacks a TransitionBlock", "lacks a TransitionOrder"},
      {"zero orthographic size", [](Rig& r) { r.camera.setOrthographicSize(0); }, "both must be positive"},
      {"negative orthographic size", [](Rig& r) { r.camera.setOrthographicSize(-1); }, "both must be positive"},
      {"NaN orthographic size", [](Rig& r) { r.camera.setOrthographicSize(std::numeric_limits<float>::quiet_NaN()); },
       "both must be positive"},
      {"infinite size", [](Rig& r) { r.camera.setOrthographicSize(std::numeric_limits<float>::infinity()); },
       "both must be positive"},
      {"infinite aspect", [](Rig& r) { r.camera.setAspect(std::numeric_limits<float>::infinity()); },
       "both must be positive"},
      {"tiny aspect", [](Rig& r) { r.camera.setAspect(1e-30f); }, "more rows than fit"},
  };
  for (const auto& c : cases) {
    Rig rig;
    c.spoil(rig);
    // Lets the destroyed components really go before the build looks for them. The log capture
    // starts afterwards, so messages from this frame aren't counted.
    rig.engine.step();
    rt::LogCapture log;
    EXPECT_FALSE(rig.build()) << c.name;
    EXPECT_EQ(log.count(rt::LogLevel::Warning, c.warning), 1) << c.name;
    if (c.alsoWarning) {
      EXPECT_EQ(log.count(rt::LogLevel::Warning, c.alsoWarning), 1) << c.name;
    }
    // Counts the lines of all levels, so a second, unrelated message for the same mistake also
    // fails.
    EXPECT_EQ(log.lines().size(), c.alsoWarning ? 2u : 1u) << c.name;
    // Clones made before the refusal are removed at the end of the frame, hence the step before
    // counting.
    rig.engine.step();
    EXPECT_EQ(rig.objectsNamed("Block") + rig.objectsNamed("Order"), 0) << c.name << ": nothing left behind";
  }
  Rig rig;
  rt::LogCapture log;
  // The templates are empty as well, yet the missing camera is what gets reported.
  EXPECT_FALSE(rig.setup.BuildTransition(TransitionType::Out, 9, 1, nullptr, {}, {}, {}, 1, nullptr));
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "no camera"), 1);
  // A negative width is refused, whereas a width of 0 still builds one column.
  EXPECT_FALSE(rig.build(-4));
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "gives no columns"), 1);
}

// A view thin enough to need more blocks than the cap is refused like any degenerate camera.
TEST(Setup, GridAboveTheBlockCapIsRefused) {
  // The first case asks for 61 x 12,201 = 744,261 blocks and is refused; the second asks for 61 x
  // 1221 = 74,481 and must stay within the cap.
  struct Case {
    float aspect;
    int width;
    bool builds;
  } cases[] = {
      {Rig::kThinAspect, 60, false},      // 61 x 12,201 blocks
      {rt::Camera::MinAspect, 60, true},  // 61 x 1221: the largest grid a scene's camera can ask for
      {1e-5f, 9, false},                  // 9 x 916,669 blocks
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.camera.setAspect(c.aspect);
    rig.engine.step();
    rt::LogCapture log;
    auto order = rig.build(c.width);
    EXPECT_EQ(static_cast<bool>(order), c.builds) << c.aspect;
    if (order) {
      auto& o = *order->getComponent<TransitionOrder>();
      // Widened before multiplying so that the product can't overflow an int.
      EXPECT_LE(static_cast<long long>(o.columns()) * o.rows(), TransitionSetup::MaxBlocks);
      continue;
    }
    EXPECT_EQ(log.count(rt::LogLevel::Warning, "more than the " + std::to_string(TransitionSetup::MaxBlocks)), 1)
        << c.aspect;
    EXPECT_EQ(log.lines().size(), 1u);
    rig.engine.step();
    EXPECT_EQ(rig.objectsNamed("Block") + rig.objectsNamed("Order"), 0) << "nothing left behind";
  }
}

// An Out transition starts at the beginning of its curves and an In transition at their end. With
// scale rising from 0 to 1, Out shows 0 and In the full block size of 0.6875.
TEST(Setup, BlocksShowTheirStartPoseAfterStartUp) {
  for (TransitionType type : {TransitionType::Out, TransitionType::In}) {
    Rig rig;
    TransitionBlockSettings& edit = rig.block().editSettings();
    edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve::linear(0, 0, 1, 1);
    auto order = rig.build(9, type);
    // The start pose is checked after one frame, because blocks take it on during start-up and not
    // while being built.
    rig.engine.step();
    auto& cell = *order->getComponent<TransitionOrder>()->blocks()[3][4];
    float expected = type == TransitionType::Out ? 0.0f : 0.6875f;
    EXPECT_EQ(cell.transform().localScale(), (rt::Vec3{expected, expected, 0})) << rt::enumName(type);
  }
}

}  // namespace
}  // namespace transitions
