/*
 * Checks the two components that colour the camera's background. One reads a saved index each
 * frame and paints the camera on its own object, from fixed colours for 0 to 10 and from random
 * draws for 11 and 12; the other gives the main camera a single random colour at start-up. The
 * tests save an index, step a frame and read the camera back. They also count the draws from the
 * shared random generator, because the number and order of draws must not depend on the index.
 */
#include "app/camColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Names.h"
#include "app/RandomCameraColor.h"
#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"
#include "tests/app/AppScene.h"

namespace {

// Matches none of the fixed colours, so finding it afterwards shows that the camera was left
// alone.
const rt::Color kSceneColor{0.1f, 0.2f, 0.3f, 1};

class BackgroundTest : public ::testing::Test {
 protected:
  BackgroundTest() {
    rt::GameObject& go = engine.createObject("Main Camera");
    go.setTag("MainCamera");
    camera = &go.addComponent<rt::Camera>();
    camera->setBackgroundColor(kSceneColor);
    painter = &go.addComponent<app::camColor>();
  }
  void save(int index) { engine.settings().setInt(app::names::kBackgroundKey, index); }
  /// The colour as 8-bit components.
  static std::vector<int> bytes(rt::Color c) {
    // Adding a half before the cut rounds to the nearest value: a component that comes out as
    // 47.99999 still gives 48.
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f),
            static_cast<int>(c.a * 255 + 0.5f)};
  }

  rt::LogCapture log;
  rt::Engine engine{apptest::seeded(11)};
  rt::Handle<rt::Camera> camera;
  rt::Handle<app::camColor> painter;
};

TEST_F(BackgroundTest, TheFixedRowsOfTheTable) {
  struct Row {
    std::optional<int> index;  // none: a fresh install
    int r, g, b;
  };
  // The row without an index has to stay first: nothing clears the settings between rows, so any
  // later it would see the index saved before it.
  const std::vector<Row> rows = {{std::nullopt, 255, 255, 255}, {0, 255, 255, 255}, {1, 0, 0, 0},
                                 {2, 236, 48, 48},              {3, 251, 142, 21},  {4, 246, 242, 0},
                                 {5, 18, 205, 11},              {6, 139, 255, 219}, {7, 138, 187, 255},
                                 {8, 201, 138, 255},            {9, 255, 138, 216}, {10, 255, 167, 238}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index ? std::to_string(*row.index) : "fresh");
    if (row.index) save(*row.index);
    engine.step();
    EXPECT_EQ(camera->backgroundColor(), rt::Color::from8(row.r, row.g, row.b));
    EXPECT_EQ(painter->BGChoose_Code, row.index.value_or(0));
  }
}

TEST_F(BackgroundTest, TheRandomRowsChangeEveryFrameAndNeverReach255) {
  for (int index : {11, 12}) {
    SCOPED_TRACE(index);
    save(index);
    std::set<std::vector<int>> seen;
    for (int frame = 0; frame < 200; ++frame) {
      engine.step();
      std::vector<int> c = bytes(camera->backgroundColor());
      EXPECT_EQ(c[3], 255);
      // Only the three colours are searched; the fourth value is the alpha, which stays at 255.
      EXPECT_LT(*std::max_element(c.begin(), c.begin() + 3), 255);
      if (index == 11) {
        EXPECT_EQ(c[0], c[1]);
        EXPECT_EQ(c[1], c[2]);
      }
      seen.insert(c);
    }
    // With 255 possible greys, 200 frames give about 139 different ones on average, so 100 leaves
    // room for chance.
    EXPECT_GT(seen.size(), 100u);
    if (index == 12) {
      bool anyUnequal = std::any_of(seen.begin(), seen.end(), [](const auto& c) { return c[0] != c[1] || c[1] != c[2]; });
      EXPECT_TRUE(anyUnequal);
    }
  }
}

TEST_F(BackgroundTest, EachFrameDrawsRedGreenBlueInThatOrderWhateverTheIndex) {
  for (int index : {0, 11, 12}) {
    SCOPED_TRACE(index);
    save(index);
    // The same seed replayed by hand gives this frame's three draws.
    rt::Random::seed(77);
    // The three declarators are evaluated from left to right, so r holds the first draw, g the
    // second and b the third.
    int r = rt::Random::range(0, 255), g = rt::Random::range(0, 255), b = rt::Random::range(0, 255);
    ASSERT_FALSE(r == g && g == b);  // the seed must tell the draws apart
    rt::Random::seed(77);
    engine.step();
    // Seeding also sets the count back to zero; otherwise the three draws made by hand would be
    // counted as well.
    EXPECT_EQ(rt::Random::draws(), 3u);
    // Index 11 uses the red draw for all three components, and index 0 uses none, yet both cost
    // three draws like index 12.
    const rt::Color expected = index == 0    ? rt::Color::from8(255, 255, 255)
                               : index == 11 ? rt::Color::from8(r, r, r)
                                             : rt::Color::from8(r, g, b);
    EXPECT_EQ(camera->backgroundColor(), expected);
  }
}

TEST_F(BackgroundTest, AnIndexOutsideTheTableLeavesTheColourButStillDrawsThree) {
  // The nearest values on either side of the table, which runs from 0 to 12.
  for (int index : {13, -1}) {
    SCOPED_TRACE(index);
    camera->setBackgroundColor(kSceneColor);
    save(index);
    uint64_t before = rt::Random::draws();
    engine.step();
    EXPECT_EQ(rt::Random::draws() - before, 3u);
    EXPECT_EQ(camera->backgroundColor(), kSceneColor);
    EXPECT_EQ(painter->BGChoose_Code, index);
  }
  save(1);  // a new index takes effect on the next frame
  engine.step();
  EXPECT_EQ(camera->backgroundColor(), rt::Color::from8(0, 0, 0));
}

// The fixture's tagged main camera is present all the while, so the error shows that the component
// looks for a camera on its own object only.
TEST_F(BackgroundTest, WithoutACameraOnItsObjectOnlyTableIndexesRaise) {
  auto& bare = engine.createObject("Bare").addComponent<app::camColor>();
  save(13);
  engine.step();
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
  save(2);
  engine.step();
  EXPECT_EQ(log.count(rt::LogLevel::Error, "camColor on 'Bare' in frame: missing reference"), 1);
  EXPECT_EQ(bare.BGChoose_Code, 2);
}

/// Hue, saturation and value of a colour.
struct Hsv {
  float h, s, v;
};
// For red 0.8, green 0.4, blue 0.6 the spread is 0.4 and red is largest: the hue is -0.5 / 6,
// about -0.083, which wraps to 0.917; saturation is 0.4 / 0.8 = 0.5 and value 0.8. Greys have no
// spread and get hue 0, and black gets saturation 0 instead of a division by zero.
Hsv toHsv(rt::Color c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
  float h = 0;  // as a fraction of the full circle
  if (d > 0) {
    if (mx == c.r) h = (c.g - c.b) / d / 6;
    else if (mx == c.g) h = ((c.b - c.r) / d + 2) / 6;
    else h = ((c.r - c.g) / d + 4) / 6;
    if (h < 0) h += 1;
  }
  return {h, mx > 0 ? d / mx : 0, mx};
}

TEST(RandomCameraColor, GivesTheMainCameraOneColourInTheHsvRanges) {
  rt::LogCapture log;
  rt::Engine engine(apptest::seeded(3));
  std::set<std::vector<float>> seen;
  std::set<int> sextants;  // the hue is drawn over the full circle
  for (int i = 0; i < 20; ++i) {
    rt::GameObject& go = engine.createObject("Main Camera");
    go.setTag("MainCamera");
    auto& camera = go.addComponent<rt::Camera>();
    go.addComponent<app::RandomCameraColor>();
    engine.step();
    rt::Color c = camera.backgroundColor();
    Hsv hsv = toHsv(c);
    EXPECT_GE(hsv.s, 0.5f - 1e-4f);
    EXPECT_LE(hsv.s, 0.7f + 1e-4f);
    EXPECT_GE(hsv.v, 0.7f - 1e-4f);
    EXPECT_LE(hsv.v, 0.8f + 1e-4f);
    EXPECT_EQ(c.a, 1.0f);
    // Cuts the hue circle into six parts, 0 to 5; the limit keeps a hue that rounds up to a full 1
    // in the last part.
    sextants.insert(std::min(5, static_cast<int>(hsv.h * 6)));
    seen.insert({c.r, c.g, c.b});
    uint64_t before = rt::Random::draws();
    engine.step();
    EXPECT_EQ(rt::Random::draws(), before);  // one-shot
    EXPECT_EQ(camera.backgroundColor(), c);
    // Removed before the next round, so that each new component finds its own round's camera under
    // the tag.
    engine.destroy(go);
    engine.step();
  }
  EXPECT_GT(seen.size(), 10u);
  EXPECT_GE(sextants.size(), 4u);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

TEST(RandomCameraColor, WithoutAMainCameraStartUpRaises) {
  rt::LogCapture log;
  rt::Engine engine(apptest::seeded(3));
  // A camera does exist here, but without the tag, so the start-up lookup must not settle for it.
  engine.createObject("Untagged").addComponent<rt::Camera>();
  engine.createObject("Colour").addComponent<app::RandomCameraColor>();
  engine.step();
  EXPECT_EQ(log.count(rt::LogLevel::Error, "RandomCameraColor on 'Colour' in start-up: missing reference"), 1);
}

}  // namespace
