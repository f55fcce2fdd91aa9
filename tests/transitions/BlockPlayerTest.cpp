// A grid's blocks are played by cohorts that share their samples and one
// leading routine. These tests run the same script on a grid and on lone
// reference blocks that each play with a routine of their own, resumed at every
// fixed step (the block's algorithm written out directly), and compare what the
// scene shows after every frame: placements, colours, live routines and errors.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "runtime/base/Log.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/Camera.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/sprite/Sprite.h"
#include "tests/support/BlockCurves.h"
#include "tests/support/FakeVideo.h"
#include "tests/transitions/TransitionTestSupport.h"
#include "transitions/orders/TransitionOrderAllAtOnce.h"

namespace transitions {
namespace {

// One block played by its own routine per play, resumed at every fixed step.
class ReferenceBlock : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<ReferenceBlock>& t) {
    t.name("TestReferenceBlock");
    t.requires_<rt::SpriteRenderer>();
  }
  rt::Curve xScale, yScale, xPosition, yPosition, rotation, alpha;
  float animationTime = 0;
  TransitionType type = TransitionType::Out;
  int skipEvery = 1;

  void StartUp() {
    placement_ = &transform();
    renderer_ = getComponent<rt::SpriteRenderer>();
    baseScale_ = placement_->localScale();
    basePosition_ = placement_->localPosition();
    baseAngle_ = placement_->localEulerAngles().z;
    lastSX_ = lastSY_ = lastPX_ = lastPY_ = lastA_ = lastAlpha_ = 3.4028235e38f;
    Apply(type == TransitionType::In ? 1.0f : 0.0f);
  }
  void Start() {
    if (skipEvery == 1) startRoutine(EveryStep());
    else startRoutine(Throttled(skipEvery));
  }

 private:
  static bool same(float a, float b) { return std::fabs(a - b) < std::numeric_limits<float>::denorm_min(); }
  float PlayTime(float e) const { return type == TransitionType::Out ? e / animationTime : 1.0f - e / animationTime; }
  float EndTime() const { return type == TransitionType::Out ? 1.0f : 0.0f; }
  rt::Routine EveryStep() {
    float e = 0;
    while (e < animationTime) {
      Apply(PlayTime(e));
      e += rt::Time::deltaTime();
      co_await rt::NextFixedStep{};
    }
    Apply(EndTime());
  }
  rt::Routine Throttled(int x) {
    float e = 0;
    int c = rt::Random::range(0, x);
    while (e < animationTime) {
      if (c < x) Apply(PlayTime(e)), ++c;
      else c = 1;
      e += rt::Time::deltaTime();
      co_await rt::NextFixedStep{};
    }
    Apply(EndTime());
  }
  void Apply(float t) {
    float sx = baseScale_.x * xScale.evaluate(t), sy = baseScale_.y * yScale.evaluate(t);
    if (!same(sx, lastSX_) || !same(sy, lastSY_)) placement_->setLocalScale({sx, sy, baseScale_.z}), lastSX_ = sx, lastSY_ = sy;
    float px = basePosition_.x + xPosition.evaluate(t) * baseScale_.x;
    float py = basePosition_.y + yPosition.evaluate(t) * baseScale_.y;
    if (!same(px, lastPX_) || !same(py, lastPY_))
      placement_->setLocalPosition({px, py, basePosition_.z}), lastPX_ = px, lastPY_ = py;
    float a = baseAngle_ + rotation.evaluate(t) * 360.0f;
    if (!same(a, lastA_)) placement_->setLocalEulerAngles({0, 0, a}), lastA_ = a;
    float al = alpha.evaluate(t);
    if (!same(al, lastAlpha_)) {
      rt::SpriteRenderer& r = *renderer_;
      rt::Color c = r.color();
      c.a = al;
      r.setColor(c);
      lastAlpha_ = al;
    }
  }
  rt::Transform* placement_ = nullptr;
  rt::Handle<rt::SpriteRenderer> renderer_;
  rt::Vec3 baseScale_{}, basePosition_{};
  float baseAngle_ = 0, lastSX_ = 0, lastSY_ = 0, lastPX_ = 0, lastPY_ = 0, lastA_ = 0, lastAlpha_ = 0;
};

constexpr int kColumns = 5, kRows = 3;

using Curves = testsupport::BlockCurves;

// What a script does to a cell; both sides implement it.
struct Side {
  std::function<void(int cell)> start, destroyObject, destroyRenderer, stopRoutines;
  std::function<rt::GameObject*(int cell)> object;
};

// One frame's view of every cell: placement, rotation and colour, bit for bit, then routines and errors.
using Frame = std::vector<uint32_t>;

Frame snapshot(rt::Engine& engine, const Side& side, const rt::LogCapture& log) {
  Frame f;
  auto put = [&f](float x) { f.push_back(std::bit_cast<uint32_t>(x)); };
  for (int cell = 0; cell < kColumns * kRows; ++cell) {
    rt::GameObject* o = side.object(cell);
    if (!o) {
      f.push_back(0xdeadu);
      continue;
    }
    const rt::Transform& t = o->transform();
    for (float x : {t.localScale().x, t.localScale().y, t.localScale().z, t.localPosition().x, t.localPosition().y,
                    t.localPosition().z, t.localRotation().x, t.localRotation().y, t.localRotation().z,
                    t.localRotation().w})
      put(x);
    if (auto* r = o->getComponent<rt::SpriteRenderer>()) put(r->color().a);
  }
  f.push_back(static_cast<uint32_t>(engine.routines().liveCount()));
  f.push_back(static_cast<uint32_t>(log.count(rt::LogLevel::Error, "in routine")));
  return f;
}

struct Script {
  const char* name;
  TransitionType type;
  int skipEvery;
  double frameDelta;  // above the fixed step: several fixed steps in some frames
  // Per frame (index), what happens before that frame runs.
  std::vector<std::function<void(const Side&)>> frames;
};

std::vector<Frame> run(const Script& s, bool grid) {
  rt::EngineConfig config = testing::stepConfig(11);
  config.frameDelta = s.frameDelta;
  rt::Engine engine(config);
  rt::LogCapture log;
  Curves curves;
  Side side;
  std::vector<rt::Handle<rt::GameObject>> objects;
  TransitionOrder* order = nullptr;
  std::vector<rt::Handle<ReferenceBlock>> refs;
  if (grid) {
    rt::GameObject& tmpl = testing::blockTemplate(engine);
    auto& b = *tmpl.getComponent<TransitionBlock>();
    TransitionBlockSettings& edit = b.editSettings();
    edit._xScaleOverTime = curves.xScale, edit._yScaleOverTime = curves.yScale;
    edit._xPositionOverTime = curves.xPosition, edit._yPositionOverTime = curves.yPosition;
    edit._rotationOverTime = curves.rotation, edit._alphaOverTime = curves.alpha;
    edit._animationTime = 0.3f, edit._transitionType = s.type, edit._skipEveryXBlockUpdates = s.skipEvery;
    order = &engine.createObject("Order").addComponent<TransitionOrderAllAtOnce>();
    order->Setup(kColumns, kRows, 1.0f, s.type, tmpl, nullptr);
    for (int cell = 0; cell < kColumns * kRows; ++cell)
      objects.emplace_back(&order->blocks()[cell / kColumns][cell % kColumns]->gameObject());
    side.start = [order](int cell) {
      if (auto* blk = order->blocks()[cell / kColumns][cell % kColumns].get()) blk->StartAnimation();
    };
  } else {
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
      rt::GameObject& o = engine.createObject("Ref");
      o.transform().setLocalPosition(
          {static_cast<float>(cell % kColumns) - 2.0f, static_cast<float>(cell / kColumns) - 1.0f, 0});
      o.transform().setLocalScale({1, 1, 0});
      auto& r = o.addComponent<ReferenceBlock>();
      r.xScale = curves.xScale, r.yScale = curves.yScale, r.xPosition = curves.xPosition;
      r.yPosition = curves.yPosition, r.rotation = curves.rotation, r.alpha = curves.alpha;
      r.animationTime = 0.3f, r.type = s.type, r.skipEvery = s.skipEvery;
      r.StartUp();
      objects.emplace_back(&o);
      refs.emplace_back(&r);
    }
    side.start = [&refs](int cell) {
      if (auto* r = refs[static_cast<size_t>(cell)].get()) r->Start();
    };
  }
  side.object = [&objects](int cell) { return objects[static_cast<size_t>(cell)].get(); };
  side.destroyObject = [&](int cell) { engine.destroy(*side.object(cell)); };
  side.destroyRenderer = [&](int cell) { engine.destroy(*side.object(cell)->getComponent<rt::SpriteRenderer>()); };
  side.stopRoutines = [&](int cell) {
    rt::GameObject* o = side.object(cell);
    rt::Component* c = grid ? static_cast<rt::Component*>(o->getComponent<TransitionBlock>())
                            : static_cast<rt::Component*>(o->getComponent<ReferenceBlock>());
    c->stopAllRoutines();
  };

  engine.step();  // the grid's start-ups; the reference blocks started up at once
  std::vector<Frame> frames;
  for (size_t i = 0; i < 30; ++i) {
    if (i < s.frames.size() && s.frames[i]) s.frames[i](side);
    engine.step();
    frames.push_back(snapshot(engine, side, log));
  }
  return frames;
}

TEST(BlockPlayer, GridPlaysShowWhatOwnRoutinesShow) {
  auto startCells = [](std::vector<int> cells) {
    return [cells](const Side& s) {
      for (int c : cells) s.start(c);
    };
  };
  // Cell 0 starts first, so its play leads the first cohort.
  std::vector<std::function<void(const Side&)>> busy = {
      startCells({0, 1, 2, 3}),
      [&](const Side& s) { startCells({4, 5})(s), startCells({6})(s); },  // two groups in one frame: one cohort
      startCells({0}),                                                     // a block started a second time
      [](const Side& s) { s.destroyObject(0); },                           // the leader goes: a follower takes over
      [](const Side& s) { s.destroyRenderer(5); },                         // the next alpha write raises
      [](const Side& s) { s.stopRoutines(2); },                            // ends that play only
      startCells({7, 8, 9, 10, 11, 12, 13, 14}),
      {},
      [](const Side& s) { s.stopRoutines(7); },  // the leader of a later cohort, stopped
  };
  const Script scripts[] = {
      {"Out, every step", TransitionType::Out, 1, 0.02, busy},
      {"In, throttled by 3", TransitionType::In, 3, 0.02, busy},
      {"Out, throttled by 2, 2.5 fixed steps a frame", TransitionType::Out, 2, 0.05, busy},
      {"In, every step, 2.5 fixed steps a frame", TransitionType::In, 1, 0.05, busy},
      {"skip count 0: start and end poses only", TransitionType::Out, 0, 0.02, busy},
  };
  for (const Script& s : scripts) {
    std::vector<Frame> reference = run(s, false);
    std::vector<Frame> grid = run(s, true);
    ASSERT_EQ(grid.size(), reference.size());
    for (size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(grid[i], reference[i]) << s.name << ", frame " << i;
    EXPECT_EQ(reference.back().end()[-2], 0u) << s.name << ": every play has ended";
    EXPECT_EQ(reference.back().end()[-1], 1u) << s.name << ": the block without a renderer reported it once";
  }
}

TEST(BlockPlayer, ABlockOutlivingItsOrderKeepsPlayingFromItsRecord) {
  // Cell 0 starts first and leads the cohort; cell 2 follows and must take over when the leader goes.
  for (int keptColumn : {0, 2}) {
    rt::Engine engine(testing::stepConfig());
    rt::GameObject& tmpl = testing::blockTemplate(engine);
    auto& b = *tmpl.getComponent<TransitionBlock>();
    TransitionBlockSettings& edit = b.editSettings();
    edit._xScaleOverTime = edit._yScaleOverTime = rt::Curve::linear(0, 0, 1, 1);
    edit._usePosition = edit._useRotation = edit._useAlpha = false;
    edit._transitionType = TransitionType::Out;
    auto& order = engine.createObject("Order").addComponent<TransitionOrderAllAtOnce>();
    order.Setup(3, 1, 1.0f, TransitionType::Out, tmpl, nullptr);
    engine.step();
    TransitionBlock& kept = *order.blocks()[0][keptColumn];
    kept.transform().setParent(nullptr, true);  // leaves the order's object
    size_t before = engine.routines().liveCount();
    order.Advance(1);
    engine.run(5);
    engine.destroy(order.gameObject());
    engine.run(5);  // ten steps of 0.02 s into a one-second play
    EXPECT_EQ(engine.routines().liveCount(), before + 1) << "the blocks under the order went with it; column "
                                                     << keptColumn;
    EXPECT_NEAR(kept.transform().localScale().x, 0.2f, 1e-5f) << keptColumn;
    engine.run(50);
    EXPECT_EQ(kept.transform().localScale(), (rt::Vec3{1, 1, 0})) << keptColumn;
    EXPECT_EQ(engine.routines().liveCount(), before) << keptColumn;
    kept.StartAnimation();  // the record outlives the order: last written values and rest placement
    EXPECT_EQ(kept.transform().localScale(), (rt::Vec3{0, 0, 0})) << keptColumn;
  }
}

// The grid's player writes its blocks' placements and tints through their storage, not their setters: the drawer,
// which keeps what it drew between frames, must still draw each frame as a fresh drawer does.
TEST(BlockPlayer, APlayingGridDrawsEachFrameAsAFreshDrawerDoes) {
  rt::Engine engine(testing::stepConfig());
  rt::GameObject& cameraObject = engine.createObject("Camera");
  cameraObject.setTag("MainCamera");
  cameraObject.transform().setPosition({0, 0, -10});
  cameraObject.addComponent<rt::Camera>();
  const testsupport::BlockCurves curves;
  rt::GameObject& tmpl = testing::blockTemplate(engine);
  TransitionBlockSettings& b = tmpl.getComponent<TransitionBlock>()->editSettings();
  b._xScaleOverTime = curves.xScale, b._yScaleOverTime = curves.yScale;
  b._xPositionOverTime = curves.xPosition, b._yPositionOverTime = curves.yPosition;
  b._rotationOverTime = curves.rotation, b._alphaOverTime = curves.alpha;
  b._animationTime = 0.3f;
  tmpl.getComponent<rt::SpriteRenderer>()->setSprite(std::make_shared<rt::Sprite>(rt::Sprite{"b.png", "/assets/b.png"}));
  auto& order = engine.createObject("Order").addComponent<TransitionOrderAllAtOnce>();
  order.Setup(4, 3, 1.0f, TransitionType::Out, tmpl, nullptr);
  testsupport::FakeVideo video;
  rt::SceneDrawer kept(video);
  engine.step();
  kept.build(engine);
  for (int r = 0; r < order.rows(); ++r)
    for (int c = 0; c < order.columns(); ++c) order.blocks()[r][c]->StartAnimation();
  size_t moved = 0;
  for (int frame = 0; frame < 20; ++frame) {
    const rt::DrawList before = kept.list();
    engine.step();
    kept.build(engine);
    rt::SceneDrawer fresh(video);
    fresh.build(engine);
    EXPECT_TRUE(kept.list() == fresh.list()) << "frame " << frame;
    if (!(kept.list() == before)) ++moved;
  }
  EXPECT_GE(moved, 10u) << "the blocks move while they play";
}

}  // namespace
}  // namespace transitions
