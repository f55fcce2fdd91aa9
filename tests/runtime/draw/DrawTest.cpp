// The backend-neutral drawing: letterboxing, text layout, sorting, batching and projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "runtime/base/Log.h"
#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/draw/Letterbox.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/draw/TextLayout.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/UIRect.h"
#include "tests/support/FakeVideo.h"

namespace {

TEST(Letterbox, KeepsTheViewWholeInAnyOutput) {
  struct Case {
    int outW, outH;
    rt::PixelRect view;
    float scale;
  };
  const Case cases[] = {
      {540, 960, {0, 0, 540, 960}, 1},       // the same shape and size
      {1080, 1920, {0, 0, 1080, 1920}, 2},   // HiDPI
      {1920, 960, {690, 0, 540, 960}, 1},    // landscape: bars left and right
      {540, 1920, {0, 480, 540, 960}, 1},    // taller: bars above and below
      {270, 270, {59, 0, 152, 270}, 0.28125f},
  };
  for (const Case& c : cases) {
    rt::Letterbox b = rt::Letterbox::fit(540, 960, c.outW, c.outH);
    EXPECT_FLOAT_EQ(b.scale, c.scale) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.viewRect(), c.view) << c.outW << "x" << c.outH;
  }
  EXPECT_EQ(rt::Letterbox::fit(540, 960, 0, 100).scale, 0);
}

TEST(Letterbox, MapsOutputPositionsToTheView) {
  rt::Letterbox b = rt::Letterbox::fit(540, 960, 1920, 960);
  float x = 0, y = 0;
  ASSERT_TRUE(b.toView(690 + 270, 480, x, y));
  EXPECT_FLOAT_EQ(x, 270);
  EXPECT_FLOAT_EQ(y, 480);
  EXPECT_FALSE(b.toView(100, 480, x, y)) << "on the bar";
  EXPECT_FALSE(b.toView(690 + 540, 10, x, y)) << "just past the right edge";
  rt::Letterbox hidpi = rt::Letterbox::fit(540, 960, 1080, 1920);
  ASSERT_TRUE(hidpi.toView(1079, 1919, x, y));
  EXPECT_FLOAT_EQ(x, 539.5f);
}

// The view takes the output's shape at the reference's scale: the width stays on taller outputs, the height on
// wider ones, up to the tallest and widest shapes; the view then fills the output, or keeps bars beyond them.
TEST(ScreenFit, TheViewTakesThePortraitOutputsShapeAndFillsIt) {
  struct Case {
    const char* what;
    int outW, outH;
    int viewW, viewH;
    bool fills;  // the view reaches every edge of the output (to the pixel)
  };
  const Case cases[] = {
      {"the reference's shape", 540, 960, 540, 960, true},
      {"9:16 at two pixels a point", 1080, 1920, 540, 960, true},
      {"390 x 844 points at three pixels a point", 1170, 2532, 540, 1169, true},
      {"600 x 1300", 600, 1300, 540, 1170, true},
      {"9:21", 1080, 2520, 540, 1260, true},
      {"3:4 tablet", 768, 1024, 720, 960, true},
      {"3:4 at two pixels a point", 1536, 2048, 720, 960, true},
      {"between 9:16 and 3:4", 700, 1000, 672, 960, true},
      {"taller than the tallest: bars above and below", 100, 1000, 540, 1350, false},
      {"square: the widest portrait view, bars at the sides", 1080, 1080, 720, 960, false},
      {"landscape phone", 2532, 1170, 720, 960, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rt::ScreenFit f = rt::ScreenFit::fit(540, 960, c.outW, c.outH);
    EXPECT_EQ(f.width, c.viewW);
    EXPECT_EQ(f.height, c.viewH);
    EXPECT_EQ(f.safe, rt::Insets{});
    const rt::Letterbox box = rt::Letterbox::fit(f.width, f.height, c.outW, c.outH);
    const rt::PixelRect v = box.viewRect();
    const bool fills = v.x <= 0 && v.y <= 0 && v.x + v.width >= c.outW && v.y + v.height >= c.outH;
    EXPECT_EQ(fills, c.fills) << v.x << "," << v.y << " " << v.width << "x" << v.height;
    // Whatever the output, the view stays portrait and whole inside it.
    EXPECT_LT(f.width, f.height);
    EXPECT_LE(v.width, c.outW + 1);
    EXPECT_LE(v.height, c.outH + 1);
  }
  // A reference of a shape outside the range keeps its own shape; a degenerate output changes nothing.
  const rt::ScreenFit square = rt::ScreenFit::fit(500, 500, 500, 500);
  EXPECT_EQ(square.width, 500);
  EXPECT_EQ(square.height, 500);
  const rt::ScreenFit none = rt::ScreenFit::fit(540, 960, 0, 0, {10, 10, 10, 10});
  EXPECT_EQ(none.width, 540);
  EXPECT_EQ(none.height, 960);
  EXPECT_EQ(none.safe, rt::Insets{});
}

// The output's insets become the view's covered edges, in view pixels; the part of an inset that a bar
// already keeps clear of the view does not count, and nonsense insets are bounded.
TEST(ScreenFit, TheOutputsInsetsBecomeTheViewsCoveredEdges) {
  // 390 x 844 points at three pixels a point: a notch of 47 points and a home bar of 34.
  const rt::ScreenFit phone = rt::ScreenFit::fit(540, 960, 1170, 2532, {141, 0, 102, 0});
  const float scale = 2532.0f / 1169.0f;
  EXPECT_NEAR(phone.safe.top, 141 / scale, 0.01f);
  EXPECT_NEAR(phone.safe.bottom, 102 / scale, 0.01f);
  EXPECT_FLOAT_EQ(phone.safe.left, 0);
  EXPECT_FLOAT_EQ(phone.safe.right, 0);
  // The same phone turned: the view sits between bars of about 800 pixels, wider than the 141-pixel notch
  // on the left; the home bar at the bottom still covers the view's bottom edge, and the view grows by it.
  const rt::ScreenFit turned = rt::ScreenFit::fit(540, 960, 2532, 1170, {0, 141, 63, 141});
  EXPECT_FLOAT_EQ(turned.safe.left, 0);
  EXPECT_FLOAT_EQ(turned.safe.right, 0);
  EXPECT_EQ(turned.height, 1015);  // 960 / (1 - 63 / 1170), the covered strip added
  EXPECT_NEAR(turned.safe.bottom, 63 / (1170.0f / 1015.0f), 0.01f);
  // Whatever covers the output's edges, the view's safe area holds the reference's 540 x 960, and the view keeps
  // the output's shape; where nothing covers it, the view is as without insets.
  struct Case {
    const char* what;
    int outW, outH;
    rt::Insets insets;
  };
  const Case cases[] = {
      {"9:16 with a status bar", 1080, 1920, {72, 0, 0, 0}},
      {"3:4 with a status bar and a home bar", 768, 1024, {24, 0, 20, 0}},
      {"9:21 with a notch and a home bar", 1080, 2520, {120, 0, 60, 0}},
      {"390 x 844 points, notch and home bar", 1170, 2532, {141, 0, 102, 0}},
      {"a phone held sideways, notch and home bar", 2532, 1170, {0, 141, 63, 141}},
      {"insets on every side", 1080, 1920, {100, 60, 100, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rt::ScreenFit f = rt::ScreenFit::fit(540, 960, c.outW, c.outH, c.insets);
    EXPECT_GE(static_cast<float>(f.width) - f.safe.left - f.safe.right, 539.5f);
    EXPECT_GE(static_cast<float>(f.height) - f.safe.top - f.safe.bottom, 959.5f);
    const rt::ScreenFit bare = rt::ScreenFit::fit(540, 960, c.outW, c.outH);
    const double shape = static_cast<double>(f.width) / f.height, bareShape = static_cast<double>(bare.width) / bare.height;
    EXPECT_NEAR(shape, bareShape, 0.002) << f.width << "x" << f.height;
    EXPECT_GE(f.height, bare.height);
  }
  EXPECT_EQ(rt::ScreenFit::fit(540, 960, 1170, 2532, {141, 0, 102, 0}).height, 1169) << "already tall enough";
  // Negative, endless or not-a-number insets count as none; one past half the output counts as half of it
  // (the view doubles its width to hold the reference beside it).
  const rt::ScreenFit odd = rt::ScreenFit::fit(540, 960, 540, 960, {-5, std::numeric_limits<float>::infinity(),
                                                                     std::numeric_limits<float>::quiet_NaN(), 5000});
  EXPECT_FLOAT_EQ(odd.safe.top, 0);
  EXPECT_FLOAT_EQ(odd.safe.right, 0);
  EXPECT_FLOAT_EQ(odd.safe.bottom, 0);
  EXPECT_EQ(odd.width, 1080);
  EXPECT_FLOAT_EQ(odd.safe.left, 540);
}

// A camera that follows the screen's aspect shows more world height on a taller screen, in step with the
// screen, so the world keeps its size on the screen and its width in view; a fixed aspect keeps its settings.
TEST(Camera, ATallerScreenShowsMoreWorldHeightAtTheSameScale) {
  rt::Engine engine;
  auto& camera = engine.createObject("Camera").addComponent<rt::Camera>();
  camera.setOrthographicSize(5);
  camera.setFieldOfView(60);
  EXPECT_FLOAT_EQ(camera.orthographicSize(), 5);
  EXPECT_FLOAT_EQ(camera.fieldOfView(), 60);
  engine.screen().set(540, 1170);
  EXPECT_FLOAT_EQ(camera.orthographicSize(), 5 * 1170.0f / 960.0f);
  // The world's width in view stays that of the reference screen.
  EXPECT_NEAR(2 * camera.orthographicSize() * camera.aspect(), 10 * 540.0f / 960.0f, 1e-4f);
  EXPECT_NEAR(std::tan(camera.fieldOfView() * 0.5f * 0.017453292f), std::tan(30 * 0.017453292f) * 1170 / 960, 1e-5f);
  engine.screen().set(720, 960);  // wider: the height stays, more world shows at the sides
  EXPECT_FLOAT_EQ(camera.orthographicSize(), 5);
  EXPECT_FLOAT_EQ(camera.fieldOfView(), 60);
  engine.screen().set(540, 1170);
  camera.setAspect(0.5625f);
  EXPECT_FLOAT_EQ(camera.orthographicSize(), 5);
  EXPECT_FLOAT_EQ(camera.fieldOfView(), 60);
}

TEST(TextLayout, DecodesUtf8AndReplacesWhatIsMalformed) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"ab", U"ab"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x8E\xB5", U"\U0001F3B5"},
      {"\xC3", U"\uFFFD"},                  // cut short
      {"\x80x", U"\uFFFDx"},                // a stray continuation byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},        // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xFF", U"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::decodeUtf8(c.in), c.out) << c.in;
}

TEST(TextLayout, PlacesLinesByAlignment) {
  testsupport::FakeVideo glyphs;  // glyphs 10 wide at size 20, lines 22 apart
  rt::ScreenRect rect{100, 200, 200, 100};
  struct Case {
    rt::TextAlignment align;
    float firstX, firstY;
  };
  const Case cases[] = {
      {rt::TextAlignment::TopLeft, 100, 200},
      {rt::TextAlignment::MiddleCenter, 100 + (200 - 30) / 2.0f, 200 + (100 - 42) / 2},
      {rt::TextAlignment::BottomRight, 300 - 30, 300 - 42},
  };
  for (const Case& c : cases) {
    rt::DrawList list;
    rt::layoutText(list, glyphs, "abc\nd", 20, rect, c.align, {0, 0, 0, 255});
    ASSERT_EQ(list.quadCount(), 4u);
    EXPECT_FLOAT_EQ(list.vertices()[0].x, std::floor(c.firstX));
    EXPECT_FLOAT_EQ(list.vertices()[0].y, c.firstY);
    EXPECT_FLOAT_EQ(list.vertices()[12].y, c.firstY + 22) << "the second line";
    EXPECT_EQ(list.batches().size(), 1u);
  }
  rt::DrawList none;
  rt::layoutText(none, glyphs, "a b", 20, rect, rt::TextAlignment::TopLeft, {0, 0, 0, 0});
  EXPECT_EQ(none.quadCount(), 0u) << "invisible text adds nothing";
}

struct DrawScene : ::testing::Test {
  rt::Engine engine;
  testsupport::FakeVideo video;
  rt::SceneDrawer drawer{video};
  rt::SpriteRef a = std::make_shared<rt::Sprite>(rt::Sprite{"a.png", "/assets/a.png"});
  rt::SpriteRef b = std::make_shared<rt::Sprite>(rt::Sprite{"b.png", "/assets/b.png"});

  DrawScene() {
    engine.setSortingLayers({"Back", "Front"});
    auto& cam = engine.createObject("Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 0, -10});
    cam.addComponent<rt::Camera>().setBackgroundColor({0, 1, 0, 1});
  }
  rt::SpriteRenderer& sprite(const char* name, const rt::SpriteRef& s, const char* layer, int order, rt::Vec3 at = {}) {
    auto& g = engine.createObject(name);
    g.transform().setPosition(at);
    auto& r = g.addComponent<rt::SpriteRenderer>();
    r.setSprite(s);
    r.setSortingLayerName(layer);
    r.setSortingOrder(order);
    return r;
  }
  std::vector<uint32_t> quadTextures() {
    std::vector<uint32_t> out;
    for (const auto& batch : drawer.list().batches())
      for (uint32_t i = 0; i < batch.indexCount; i += 6) out.push_back(batch.texture);
    return out;
  }
};

TEST_F(DrawScene, SortsByLayerThenOrderThenCreation) {
  sprite("front", a, "Front", -5);
  sprite("back-high", b, "Back", 3);
  sprite("back-low-1", a, "Back", 1);
  sprite("back-low-2", b, "Back", 1);
  sprite("unknown-layer", a, "Nowhere", 0);  // counts as the first layer
  engine.step();
  drawer.build(engine);
  uint32_t ta = video.textures.at("/assets/a.png"), tb = video.textures.at("/assets/b.png");
  EXPECT_EQ(quadTextures(), (std::vector<uint32_t>{ta, ta, tb, tb, ta}));
  EXPECT_EQ(drawer.list().batches().size(), 3u) << "neighbouring quads of one texture share a batch";
  EXPECT_EQ(drawer.list().background(), (rt::Rgba8{0, 255, 0, 255}));
}

TEST_F(DrawScene, TheOrderFollowsEveryChangeBetweenFrames) {
  // Each step changes the drawing's keys from the last frame's at a different place: at the start, in the
  // middle, by losing the last ones, by gaining one at the end, and not at all.
  rt::SpriteRenderer& first = sprite("first", a, "Back", 0);
  rt::SpriteRenderer& second = sprite("second", b, "Back", 1);
  rt::SpriteRenderer& third = sprite("third", a, "Back", 2);
  engine.step();
  drawer.build(engine);
  const uint32_t ta = video.textures.at("/assets/a.png"), tb = video.textures.at("/assets/b.png");
  ASSERT_EQ(quadTextures(), (std::vector<uint32_t>{ta, tb, ta}));
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<uint32_t> drawn;
  };
  const Step steps[] = {
      {"the first goes on top", [&] { first.setSortingOrder(5); }, {tb, ta, ta}},
      {"the middle one goes below", [&] { third.setSortingOrder(-1); }, {ta, tb, ta}},
      {"nothing changes", [] {}, {ta, tb, ta}},
      {"the last in the walk is hidden", [&] { third.gameObject().setActive(false); }, {tb, ta}},
      {"it comes back", [&] { third.gameObject().setActive(true); }, {ta, tb, ta}},
      {"one more at the end", [&] { sprite("fourth", b, "Back", -2); }, {tb, ta, tb, ta}},
      {"the second moves to the front layer", [&] { second.setSortingLayerName("Front"); }, {tb, ta, ta, tb}},
  };
  for (const Step& st : steps) {
    st.change();
    engine.step();
    drawer.build(engine);
    EXPECT_EQ(quadTextures(), st.drawn) << st.what;
  }
}

// The drawer keeps what it drew between frames and composes again only what changed: after each kind of change
// its list must equal a fresh drawer's of the same scene. Each case starts from the same small board: a camera,
// a parent with a sprite child, a second parent, two root sprites and a canvas with an image.
TEST(DrawKept, EveryKindOfChangeBetweenFramesDrawsAsAFreshBuild) {
  struct Board {
    rt::Engine engine;
    rt::SceneDrawer drawer;
    rt::SpriteRef a = std::make_shared<rt::Sprite>(rt::Sprite{"a.png", "/assets/a.png"});
    rt::SpriteRef b = std::make_shared<rt::Sprite>(rt::Sprite{"b.png", "/assets/b.png"});
    rt::GameObject *camera, *parent, *other, *kid, *solo, *pair, *canvas;
    rt::SpriteRenderer *kidSprite, *soloSprite, *pairSprite;

    explicit Board(testsupport::FakeVideo& video) : drawer(video) {
      engine.setSortingLayers({"Back", "Front"});
      camera = &engine.createObject("Camera");
      camera->setTag("MainCamera");
      camera->transform().setPosition({0, 0, -10});
      camera->addComponent<rt::Camera>();
      parent = &engine.createObject("parent");
      parent->transform().setLocalPosition({0, 1, 0});
      parent->transform().setLocalScale({2, 2, 1});
      other = &engine.createObject("other");
      other->transform().setLocalPosition({-2, 0, 0});
      kid = &engine.createObject("kid", parent);
      kid->transform().setLocalPosition({1, 0, 0});
      kidSprite = &sprite(*kid, a, "Back", 0);
      solo = &engine.createObject("solo");
      solo->transform().setLocalPosition({0, -2, 0});
      soloSprite = &sprite(*solo, b, "Back", 1);
      pair = &engine.createObject("pair");
      pair->transform().setLocalPosition({1, -1, 0});
      pairSprite = &sprite(*pair, a, "Front", 0);
      canvas = &engine.createObject("canvas");
      canvas->addComponent<rt::Canvas>().setSortingLayerName("Back");
      auto& panel = engine.createObject("panel", canvas);
      panel.addComponent<rt::UIRect>().place(10, 10, 40, 40);
      panel.addComponent<rt::Image>();
    }
    rt::SpriteRenderer& sprite(rt::GameObject& g, const rt::SpriteRef& s, const char* layer, int order) {
      auto& r = g.addComponent<rt::SpriteRenderer>();
      r.setSprite(s);
      r.setSortingLayerName(layer);
      r.setSortingOrder(order);
      return r;
    }
    void frame() {
      engine.step();
      drawer.build(engine);
    }
  };
  using Frame = std::function<void()>;
  struct Case {
    const char* what;
    std::function<void(Board&, const Frame&)> change;
    bool redrawn;  // the drawing differs from the frame before the change
  };
  const Case cases[] = {
      {"nothing", [](Board&, const Frame&) {}, false},
      {"a root's position", [](Board& b, const Frame&) { b.solo->transform().setLocalPosition({0.5f, -2, 0}); }, true},
      {"a child's world position", [](Board& b, const Frame&) { b.kid->transform().setPosition({3, 3, 0}); }, true},
      {"a scale", [](Board& b, const Frame&) { b.pair->transform().setLocalScale({2, 0.5f, 1}); }, true},
      {"a rotation", [](Board& b, const Frame&) { b.solo->transform().setLocalRotation(rt::Quat::fromEuler({0, 0, 30})); },
       true},
      {"Euler angles", [](Board& b, const Frame&) { b.kid->transform().setLocalEulerAngles({0, 0, 45}); }, true},
      {"a world rotation", [](Board& b, const Frame&) { b.kid->transform().setRotation(rt::Quat::fromEuler({0, 0, 60})); },
       true},
      {"the parent moves", [](Board& b, const Frame&) { b.parent->transform().setLocalPosition({1, 2, 0}); }, true},
      {"the parent turns", [](Board& b, const Frame&) { b.parent->transform().setLocalEulerAngles({0, 0, 90}); }, true},
      {"the parent shrinks", [](Board& b, const Frame&) { b.parent->transform().setLocalScale({1, 1, 1}); }, true},
      {"the placement written through its storage",
       [](Board& b, const Frame&) {
         rt::Transform::Local& l = b.pair->transform().localStorage();
         l.position.x -= 1;
         ++l.version;
       },
       true},
      {"a new parent, keeping the local placement",
       [](Board& b, const Frame&) { b.kid->transform().setParent(&b.other->transform(), false); }, true},
      {"a new parent, keeping the world placement",
       [](Board& b, const Frame&) { b.kid->transform().setParent(&b.other->transform()); }, false},
      {"a parent moves under a new parent", [](Board& b, const Frame&) {
         b.parent->transform().setParent(&b.other->transform(), false);
       }, true},
      {"a tint", [](Board& b, const Frame&) { b.soloSprite->setColor({1, 0, 0, 1}); }, true},
      {"a tint written through its storage", [](Board& b, const Frame&) { b.pairSprite->colorStorage().g = 0.5f; }, true},
      {"a tint fades out", [](Board& b, const Frame&) { b.kidSprite->setColor({1, 1, 1, 0}); }, true},
      {"the parent moves while the child is clear, then it shows",
       [](Board& b, const Frame& frame) {
         b.kidSprite->setColor({1, 1, 1, 0});
         frame();
         b.parent->transform().setLocalPosition({-1, 3, 0});
         frame();
         b.kidSprite->setColor({1, 1, 1, 1});
       },
       true},
      {"the sprite", [](Board& b, const Frame&) { b.kidSprite->setSprite(b.b); }, true},
      {"the sorting order", [](Board& b, const Frame&) { b.soloSprite->setSortingOrder(-1); }, true},
      {"the sorting layer", [](Board& b, const Frame&) { b.pairSprite->setSortingLayerName("Back"); }, true},
      {"the order read as scene data",
       [](Board& b, const Frame&) {
         rt::FieldContext context;
         rt::typeOf<rt::SpriteRenderer>().field("sortingOrder")->read(*b.soloSprite, -3, context);
       },
       true},
      {"the sprite copied as a clone copies it",
       [](Board& b, const Frame&) {
         rt::typeOf<rt::SpriteRenderer>().field("sprite")->copy(*b.soloSprite, *b.pairSprite, rt::CloneMap{});
       },
       true},
      {"a renderer switched off", [](Board& b, const Frame&) { b.soloSprite->setEnabled(false); }, true},
      {"a renderer switched off and on again",
       [](Board& b, const Frame& frame) {
         b.soloSprite->setEnabled(false);
         frame();
         b.solo->transform().setLocalPosition({2, 2, 0});
         b.soloSprite->setEnabled(true);
       },
       true},
      {"an object hidden", [](Board& b, const Frame&) { b.pair->setActive(false); }, true},
      {"a parent hidden", [](Board& b, const Frame&) { b.parent->setActive(false); }, true},
      {"a parent hidden, moved and shown",
       [](Board& b, const Frame& frame) {
         b.parent->setActive(false);
         frame();
         b.parent->transform().setLocalPosition({2, -3, 0});
         b.parent->setActive(true);
       },
       true},
      {"a new sprite", [](Board& b, const Frame&) {
         auto& g = b.engine.createObject("new");
         g.transform().setLocalPosition({-1, -3, 0});
         b.sprite(g, b.b, "Front", 2);
       }, true},
      {"a clone", [](Board& b, const Frame&) { b.engine.instantiate(*b.solo, {2, 0, 0}, rt::Quat::identity()); }, true},
      {"a destroyed sprite", [](Board& b, const Frame&) { b.engine.destroy(*b.solo); }, true},
      {"a destroyed renderer", [](Board& b, const Frame&) { b.engine.destroy(*b.pairSprite); }, true},
      {"a destroyed parent", [](Board& b, const Frame&) { b.engine.destroy(*b.parent); }, true},
      {"the camera moves", [](Board& b, const Frame&) { b.camera->transform().setPosition({1, 0, -10}); }, true},
      {"the camera zooms", [](Board& b, const Frame&) { b.camera->getComponent<rt::Camera>()->setOrthographicSize(3); },
       true},
      {"the camera loses its tag", [](Board& b, const Frame&) { b.camera->setTag("Untagged"); }, true},
      {"the sorting layers swap", [](Board& b, const Frame&) { b.engine.setSortingLayers({"Front", "Back"}); }, true},
      {"the canvas goes on top of its layer",
       [](Board& b, const Frame&) { b.canvas->getComponent<rt::Canvas>()->setSortingOrder(5); }, true},
      {"the canvas switched off", [](Board& b, const Frame&) { b.canvas->getComponent<rt::Canvas>()->setEnabled(false); },
       true},
  };
  testsupport::FakeVideo video;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(video);
    board.frame();
    board.frame();  // a frame drawn from what the first one kept
    const rt::DrawList before = board.drawer.list();
    c.change(board, [&] { board.frame(); });
    board.frame();
    rt::SceneDrawer fresh(video);
    fresh.build(board.engine);
    EXPECT_TRUE(board.drawer.list() == fresh.list()) << "kept " << board.drawer.list().quadCount() << " quads, fresh "
                                                     << fresh.list().quadCount();
    EXPECT_EQ(!(board.drawer.list() == before), c.redrawn);
  }
}

TEST_F(DrawScene, ANegativeOrderSortsBelowANonNegativeOneOfItsLayer) {
  // Created in the opposite order, so only the sign of the order can put them right; a canvas follows the
  // same rule against a sprite.
  sprite("zero", a, "Back", 0);
  sprite("minus-one", b, "Back", -1);
  sprite("plus-one", a, "Front", 1);
  sprite("minus-big", b, "Front", -2000000000);
  auto& canvas = engine.createObject("Canvas");
  auto& c = canvas.addComponent<rt::Canvas>();
  c.setSortingLayerName("Front");
  c.setSortingOrder(-3);
  auto& panel = engine.createObject("Panel", &canvas);
  panel.addComponent<rt::UIRect>().place(0, 0, 10, 10);
  panel.addComponent<rt::Image>();
  engine.step();
  drawer.build(engine);
  uint32_t ta = video.textures.at("/assets/a.png"), tb = video.textures.at("/assets/b.png");
  EXPECT_EQ(quadTextures(), (std::vector<uint32_t>{tb, ta, tb, rt::DrawList::kNoTexture, ta}));
}

TEST_F(DrawScene, ANonSquareSpriteKeepsItsAspect) {
  // One world unit wide, its height following the picture: 16 x 8 pixels is half a unit high. Orthographic
  // size 5 on a 540 x 960 view: one unit is 96 pixels across and 96 pixels up, so the quad is 96 x 48 on screen,
  // also when the object is scaled unevenly (x2 across, x3 up: 192 x 144).
  video.imageWidth = 16;
  video.imageHeight = 8;
  auto& s = sprite("wide", a, "Back", 0);
  engine.step();
  auto extent = [&] {
    const auto& v = drawer.list().vertices();
    EXPECT_EQ(v.size(), 4u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& p : v) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y),
                            maxY = std::max(maxY, p.y);
    return std::pair{maxX - minX, maxY - minY};
  };
  drawer.build(engine);
  auto [w, h] = extent();
  EXPECT_NEAR(w, 96, 1);
  EXPECT_NEAR(h, 48, 1);
  s.transform().setLocalScale({2, 3, 1});
  drawer.build(engine);
  auto [w2, h2] = extent();
  EXPECT_NEAR(w2, 192, 1);
  EXPECT_NEAR(h2, 144, 1);
  // Turned a quarter: the long side stands upright.
  s.transform().setLocalScale({1, 1, 1});
  s.transform().setLocalRotation(rt::Quat::fromEuler({0, 0, 90}));
  drawer.build(engine);
  auto [w3, h3] = extent();
  EXPECT_NEAR(w3, 48, 1);
  EXPECT_NEAR(h3, 96, 1);
}

TEST_F(DrawScene, AFrameThatDrawsWhatTheLastDrewIsNotPresented) {
  auto& s = sprite("s", a, "Back", 0);
  engine.step();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool presented;
  };
  const Step steps[] = {
      {"the first frame", [] {}, true},
      {"nothing changed", [] {}, false},
      {"moved", [&] { s.transform().setPosition({1, 0, 0}); }, true},
      {"still", [] {}, false},
      {"moved less than a pixel", [&] { s.transform().setPosition({1.0001f, 0, 0}); }, false},
      {"tinted", [&] { s.setColor({1, 0, 0, 1}); }, true},
      {"the background", [&] { rt::Camera::main(engine)->setBackgroundColor({0, 0, 1, 1}); }, true},
      {"the device lost its picture", [&] { video.lostPicture = true; }, true},
      {"hidden", [&] { s.gameObject().setActive(false); }, true},
      {"the output resized", [&] { video.width = 600; }, true},
  };
  size_t shown = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    drawer.draw(engine);
    EXPECT_EQ(drawer.presented(), st.presented);
    if (st.presented) ++shown;
    EXPECT_EQ(video.frames.size(), shown);
    EXPECT_TRUE(drawer.list() == video.frames.back()) << "the drawer's list is the one shown";
    video.lostPicture = false;
  }
}

TEST_F(DrawScene, APictureThatFailsToDecodeIsReportedOnceAndLeftOut) {
  // Decoded at the first frame that shows it: the sprite and the image that share the picture are named in one
  // error line then, and the next frames leave both out while the rest is still drawn.
  video.undecodable.insert("/assets/a.png");
  sprite("broken", a, "Back", 0);
  sprite("fine", b, "Back", -1);
  auto& canvas = engine.createObject("Canvas");
  canvas.addComponent<rt::Canvas>();
  auto& panel = engine.createObject("Panel", &canvas);
  panel.addComponent<rt::UIRect>().place(0, 0, 10, 10);
  panel.addComponent<rt::Image>().setSprite(a);
  engine.step();
  rt::LogCapture log;
  drawer.draw(engine);
  const uint32_t ta = video.textures.at("/assets/a.png"), tb = video.textures.at("/assets/b.png");
  EXPECT_EQ(quadTextures(), (std::vector<uint32_t>{tb, ta, ta})) << "the frame that found it out";
  EXPECT_EQ(log.count(rt::LogLevel::Error), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "sprite 'a.png' cannot be drawn: its pixels are broken"), 1);
  for (int frame = 0; frame < 2; ++frame) {
    engine.step();
    drawer.draw(engine);
    EXPECT_EQ(quadTextures(), (std::vector<uint32_t>{tb})) << frame;
  }
  EXPECT_EQ(log.count(rt::LogLevel::Error), 1) << "once";
}

TEST_F(DrawScene, HiddenOrSwitchedOffDrawsNothing) {
  sprite("hidden", a, "Back", 0).gameObject().setActive(false);
  sprite("off", a, "Back", 0).setEnabled(false);
  sprite("clear", a, "Back", 0).setColor({1, 1, 1, 0});
  auto& parent = engine.createObject("parent");
  auto& child = engine.createObject("child", &parent);
  child.addComponent<rt::SpriteRenderer>().setSprite(a);
  parent.setActive(false);
  sprite("shown", b, "Back", 0);
  engine.step();
  drawer.build(engine);
  EXPECT_EQ(quadTextures(), (std::vector<uint32_t>{video.textures.at("/assets/b.png")}));
}

TEST_F(DrawScene, ProjectsOrthographicAndPerspectiveCameras) {
  // Orthographic size 5: a sprite at (1, 2) lands 1/(5 * 9/16) and 2/5 of the half view off centre.
  sprite("s", a, "Back", 0, {1, 2, 0});
  engine.step();
  drawer.build(engine);
  auto centre = [&] {
    const auto& v = drawer.list().vertices();
    return std::pair{(v[0].x + v[2].x) / 2, (v[0].y + v[2].y) / 2};
  };
  auto [ox, oy] = centre();
  EXPECT_NEAR(ox, 270 + 270 * (1 / (5 * 0.5625f)), 1);
  EXPECT_NEAR(oy, 480 - 480 * (2 / 5.0f), 1);
  // Perspective, 90 degrees, 10 units away: the half view is 10 units high.
  auto* cam = rt::Camera::main(engine);
  cam->setOrthographic(false);
  cam->setFieldOfView(90);
  drawer.build(engine);
  auto [px, py] = centre();
  EXPECT_NEAR(px, 270 + 270 * (1 / (10 * 0.5625f)), 1);
  EXPECT_NEAR(py, 480 - 480 * (2 / 10.0f), 1);
  // Behind the camera: nothing.
  engine.find("s")->transform().setPosition({0, 0, -20});
  drawer.build(engine);
  EXPECT_EQ(drawer.list().quadCount(), 0u);
}

TEST_F(DrawScene, TheBackgroundIsTheFirstTaggedObjectsEnabledCamera) {
  // The drawing picks its camera in its own walk; it must agree with Camera::main() in every case.
  using Objects = rt::GameObject&;
  struct Case {
    const char* what;
    std::function<void(rt::Engine&, Objects first, Objects second)> arrange;
    rt::Rgba8 background;
  };
  const rt::Rgba8 green{0, 255, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255}, none{0, 0, 0, 255};
  const Case cases[] = {
      {"the first of two", [](rt::Engine&, Objects, Objects) {}, green},
      {"the first switched off", [](rt::Engine&, Objects f, Objects) { f.getComponent<rt::Camera>()->setEnabled(false); },
       red},
      {"the first hidden", [](rt::Engine&, Objects f, Objects) { f.setActive(false); }, red},
      {"the first untagged", [](rt::Engine&, Objects f, Objects) { f.setTag(""); }, red},
      {"the first destroyed", [](rt::Engine& e, Objects f, Objects) { e.destroy(f); }, red},
      {"the first object's first camera off and its second on: that object counts for nothing",
       [](rt::Engine&, Objects f, Objects) {
         f.getComponent<rt::Camera>()->setEnabled(false);
         f.addComponent<rt::Camera>().setBackgroundColor({0, 0, 1, 1});
       },
       red},
      {"the first off, the second under a hidden parent",
       [](rt::Engine&, Objects f, Objects s) {
         f.setActive(false);
         s.transform().parent()->gameObject().setActive(false);
       },
       none},
      {"a camera below the first, whose own is off: hierarchy order",
       [](rt::Engine& e, Objects f, Objects) {
         f.getComponent<rt::Camera>()->setEnabled(false);
         auto& inner = e.createObject("Inner", &f);
         inner.setTag("MainCamera");
         inner.addComponent<rt::Camera>().setBackgroundColor({0, 0, 1, 1});
       },
       blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::Engine e;
    rt::SceneDrawer d{video};
    auto& first = e.createObject("First");
    first.setTag("MainCamera");
    first.addComponent<rt::Camera>().setBackgroundColor({0, 1, 0, 1});
    auto& holder = e.createObject("Holder");
    auto& second = e.createObject("Second", &holder);
    second.setTag("MainCamera");
    second.addComponent<rt::Camera>().setBackgroundColor({1, 0, 0, 1});
    e.step();
    c.arrange(e, first, second);
    e.step();
    d.build(e);
    EXPECT_EQ(d.list().background(), c.background);
    rt::Camera* main = rt::Camera::main(e);
    EXPECT_EQ(d.list().background(), main ? rt::toRgba8(main->backgroundColor()) : none);
  }
}

TEST_F(DrawScene, AChildIsPlacedThroughItsParentPlainOrTurned) {
  // One unit is 96 pixels; the view's centre is (270, 480). A child one unit right of a parent at the origin
  // sits one unit right; under a parent two units up, turned a quarter and scaled by 2, it sits two units up
  // from the parent, and is twice the size.
  auto& parent = engine.createObject("parent");
  auto& child = engine.createObject("child", &parent);
  child.transform().setLocalPosition({1, 0, 0});
  child.addComponent<rt::SpriteRenderer>().setSprite(a);
  engine.step();
  auto box = [&] {
    const auto& v = drawer.list().vertices();
    EXPECT_EQ(v.size(), 4u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& p : v) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y),
                            maxY = std::max(maxY, p.y);
    return std::array<float, 4>{(minX + maxX) / 2, (minY + maxY) / 2, maxX - minX, maxY - minY};
  };
  drawer.build(engine);
  auto plain = box();
  EXPECT_NEAR(plain[0], 270 + 96, 1);
  EXPECT_NEAR(plain[1], 480, 1);
  EXPECT_NEAR(plain[2], 96, 1);
  parent.transform().setLocalPosition({0, 2, 0});
  parent.transform().setLocalRotation(rt::Quat::fromEuler({0, 0, 90}));
  parent.transform().setLocalScale({2, 2, 1});
  drawer.build(engine);
  auto turned = box();
  EXPECT_NEAR(turned[0], 270, 1);
  EXPECT_NEAR(turned[1], 480 - 96 * 4, 1);
  EXPECT_NEAR(turned[2], 192, 1);
  EXPECT_NEAR(turned[3], 192, 1);
}

TEST_F(DrawScene, AChildUnderAShiftedScaledUnturnedParentIsPlacedThroughIt) {
  // One unit is 96 pixels; the view's centre is (270, 480). The parent is two units up and scaled by 2, not turned.
  auto& parent = engine.createObject("parent");
  parent.transform().setLocalPosition({0, 2, 0});
  parent.transform().setLocalScale({2, 2, 1});
  auto& child = engine.createObject("child", &parent);
  child.addComponent<rt::SpriteRenderer>().setSprite(a);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    rt::Vec3 local;
    bool drawn;
    float x, y;  // the quad's centre, when drawn
  };
  const Case cases[] = {
      {{1, 0, 0}, true, 270 + 192, 480 - 192},
      {{-1, 0.5f, 3}, true, 270 - 192, 480 - 96 * 3},
      {{1, 0, nan}, false, 0, 0},  // what is not a number anywhere places nothing, whatever the camera
      {{1, 0, inf}, false, 0, 0},
  };
  for (const Case& c : cases) {
    child.transform().setLocalPosition(c.local);
    drawer.build(engine);
    const auto& v = drawer.list().vertices();
    ASSERT_EQ(v.size(), c.drawn ? 4u : 0u) << c.local.x << " " << c.local.y << " " << c.local.z;
    if (!c.drawn) continue;
    EXPECT_NEAR((v[0].x + v[2].x) / 2, c.x, 1) << c.local.x << " " << c.local.y;
    EXPECT_NEAR((v[0].y + v[2].y) / 2, c.y, 1) << c.local.x << " " << c.local.y;
    EXPECT_NEAR(v[2].x - v[0].x, 192, 1) << "twice the size";
  }
}

TEST_F(DrawScene, UiCanvasSortsInItsLayerAndOverlaysGoOnTop) {
  auto& canvas = engine.createObject("Canvas");
  canvas.addComponent<rt::Canvas>().setSortingLayerName("Back");
  auto& panel = engine.createObject("Panel", &canvas);
  panel.addComponent<rt::UIRect>().place(0, 0, 100, 100);
  panel.addComponent<rt::Image>();
  auto& overlay = engine.createObject("Overlay");
  overlay.addComponent<rt::Canvas>().setOverlay(true);
  overlay.addComponent<rt::Image>().setSprite(b);
  sprite("front", a, "Front", -100);
  sprite("back", a, "Back", 0);
  engine.step();
  drawer.build(engine);
  uint32_t ta = video.textures.at("/assets/a.png"), tb = video.textures.at("/assets/b.png");
  // The back sprite, then the canvas of its layer and order, then the front layer, then the overlay.
  EXPECT_EQ(quadTextures(), (std::vector<uint32_t>{ta, rt::DrawList::kNoTexture, ta, tb}));
}

}  // namespace
