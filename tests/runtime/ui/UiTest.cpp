/*
 * Drives the UI through a real engine: rectangle layout, hit testing, taps that reach bound
 * operations, a selector that saves its index, scene loading and text limits. Buttons call
 * operations on probe components, which append "name.Op" lines to one shared list, and the tests
 * compare that list with what the taps should have caused. Each test gets its own engine and
 * scratch assets folder and starts with the list emptied. A tap is handed to the input and then
 * the engine steps once, so setup comes before the step and checks after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/Letterbox.h"
#include "runtime/RegisterTypes.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIRect.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using nlohmann::json;

// The list is a function-local static that outlives each test, so entries from one test would show
// up in the next if the fixture did not clear it.
std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

/// Records the operations buttons call on it as "name.Op".
class UiProbe : public rt::Component {
 public:
  // The strings given here are the names that bindings use, both in addBinding and in a scene's
  // "onTap". A name left out, such as "Missing", is reported as an unknown operation.
  static void Reflect(rt::TypeBuilder<UiProbe>& t) {
    t.name("UiProbe");
    t.op("A", &UiProbe::A);
    t.op("B", &UiProbe::B);
    t.op("Fail", &UiProbe::Fail);
  }
  void A() { calls().push_back(gameObject().name() + ".A"); }
  void B() { calls().push_back(gameObject().name() + ".B"); }
  // Leaves by raising an error instead of recording a call, so a test can see whether the bindings
  // after it still run.
  void Fail() { rt::raiseMissingReference("scene object"); }
};

class UiTest : public ::testing::Test {
 protected:
  // The member initializers below run before this body, so the engine already exists here. The
  // types still have to be registered before a test body runs, because scene files refer to them
  // by name.
  UiTest() {
    rt::registerRuntimeTypes();
    rt::typeOf<UiProbe>();
    calls().clear();
  }

  // A button with an image at a fixed rectangle of the screen, optionally under a parent.
  rt::Button& button(const std::string& name, float x, float y, float w, float h, rt::GameObject* parent = nullptr) {
    rt::GameObject& g = engine.createObject(name, parent);
    g.addComponent<rt::UIRect>().place(x, y, w, h);
    // The image is what takes the tap at this rectangle; it goes on doing so while the button
    // itself is switched off.
    g.addComponent<rt::Image>();
    return g.addComponent<rt::Button>();
  }

  // A probe has no rectangle and no image, so it is only a target for bindings and does not get in
  // the way of hit tests.
  rt::GameObject& probe(const std::string& name) {
    rt::GameObject& g = engine.createObject(name);
    g.addComponent<UiProbe>();
    return g;
  }

  void tap(float x, float y) {
    engine.input().tap(x, y);
    engine.step();
  }

  // Loads a scene file's objects and activates them; false when refused.
  bool load(const json& scene) {
    // Each load overwrites the same file, so a test may load several scenes in turn.
    auto file = assets.write("scenes/ui.json", scene.dump());
    rt::Scene& s = engine.scenes().createScene("Ui");
    // A refused file returns before the activation loop, so none of its objects are activated.
    if (!rt::SceneLoader::loadFile(engine, file, s)) return false;
    for (rt::GameObject* root : s.roots) engine.activate(*root);
    return true;
  }

  // Must stay declared before the engine: the engine's initializer reads root(), and destruction
  // in reverse order ends the engine before the folder is deleted.
  scenetest::AssetsFolder assets;
  // The settings file lies in the scratch folder, so no test sees positions saved by another.
  rt::Engine engine{{.assetsDir = assets.root(), .settingsFile = assets.root() / "settings.json", .seed = 1}};
};

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndParents) {
  // The screen is 540 x 960.
  struct Case {
    const char* what;
    rt::Float2 anchorMin, anchorMax, pivot, position, size;
    rt::ScreenRect expected;
  };
  // The anchors pick a point or span of the surrounding area, the size is added to that span, and
  // the pivot says which point of the rectangle sits there. Bottom centre: anchor (270, 960),
  // moved up 10 to 950, less pivot times size (160, 50), gives (110, 900). Stretched with margins:
  // 540 - 40 = 500 wide and 960 - 100 = 860 high, centred at (270, 480), gives (20, 50).
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {220, 455, 100, 50}},
      {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"bottom centre", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {320, 50}, {110, 900, 320, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}, {20, 50, 500, 860}},
      {"stretched across the bottom", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 880, 540, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& r = engine.createObject(c.what).addComponent<rt::UIRect>();
    r.setAnchors(c.anchorMin, c.anchorMax);
    r.setPivot(c.pivot);
    r.setPosition(c.position);
    r.setSize(c.size);
    EXPECT_EQ(r.screenRect(), c.expected);
  }
  // A child is placed inside its parent's rectangle; a canvas spans the screen whatever its own rectangle says.
  rt::GameObject& canvas = engine.createObject("Canvas");
  canvas.addComponent<rt::Canvas>();
  // An offset that must have no effect: if the canvas used this rectangle, everything beneath it
  // would shift by 5.
  canvas.addComponent<rt::UIRect>().place(5, 5, 10, 10);
  rt::GameObject& panel = engine.createObject("Panel", &canvas);
  panel.addComponent<rt::UIRect>().place(100, 200, 300, 400);
  rt::GameObject& child = engine.createObject("Child", &panel);
  auto& cr = child.addComponent<rt::UIRect>();
  cr.setAnchors({1, 1}, {1, 1});
  cr.setPivot({1, 1});
  cr.setSize({50, 60});
  // The panel's bottom right corner is (100 + 300, 200 + 400) = (400, 600); taking off the child's
  // whole size, since its pivot is (1, 1), leaves (350, 540).
  EXPECT_EQ(cr.screenRect(), (rt::ScreenRect{350, 540, 50, 60}));
}

// On a screen with covered edges, what is laid out on the screen (under a canvas or with no parent) keeps to
// the safe area, anchored to its edges; a canvas itself, and what it draws, still spans the whole screen.
TEST_F(UiTest, ControlsKeepToTheSafeAreaWhileTheCanvasSpansTheScreen) {
  // The covered edges are given as top, right, bottom, left: 540 - 10 = 530 and 1170 - 40 = 1130
  // are the far sides.
  engine.screen().set(540, 1170, {60, 10, 40, 20});  // the safe area: x 20..530, y 60..1130
  rt::GameObject& canvas = engine.createObject("Canvas");
  canvas.addComponent<rt::Canvas>();
  canvas.addComponent<rt::Image>();
  auto& canvasRect = canvas.addComponent<rt::UIRect>();
  struct Case {
    const char* what;
    rt::Float2 anchorMin, anchorMax, pivot, position, size;
    rt::ScreenRect expected;
  };
  // Top right: the safe corner (530, 60) moved by (-16, 16) is (514, 76), and the pivot takes off
  // the 80 width, giving x 434. Bottom centre: the middle of 20..530 is 275, less half of 96 is
  // 227; 1130 - 260 - 48 is 822.
  const Case cases[] = {
      {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {80, 80}, {20, 60, 80, 80}},
      {"top-right corner", {1, 0}, {1, 0}, {1, 0}, {-16, 16}, {80, 80}, {434, 76, 80, 80}},
      {"bottom centre", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -260}, {96, 96}, {227, 822, 96, 96}},
      {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {20, 60, 510, 1070}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cast gives both list elements the same pointer type; with a bare nullptr the list's
    // element type could not be deduced.
    for (rt::GameObject* parent : {&canvas, static_cast<rt::GameObject*>(nullptr)}) {
      auto& r = engine.createObject(c.what, parent).addComponent<rt::UIRect>();
      r.setAnchors(c.anchorMin, c.anchorMax);
      r.setPivot(c.pivot);
      r.setPosition(c.position);
      r.setSize(c.size);
      EXPECT_EQ(r.screenRect(), c.expected) << (parent ? "under the canvas" : "with no parent");
    }
  }
  EXPECT_EQ(canvasRect.screenRect(), (rt::ScreenRect{0, 0, 540, 1170}));
  // The canvas's own image catches taps to the very edge, under the covered strip too.
  EXPECT_EQ(rt::UI::hitTest(engine, 1, 1), &canvas);
  EXPECT_EQ(rt::UI::hitTest(engine, 539, 1169), &canvas);
}

TEST_F(UiTest, ATapCallsTheBoundOperationsInOrder) {
  rt::GameObject& x = probe("X");
  rt::GameObject& y = probe("Y");
  rt::Button& b = button("Play", 100, 100, 200, 80);
  b.addBinding(x, "UiProbe", "A");
  b.addBinding(y, "UiProbe", "B");
  // X is bound again after Y so that calls grouped by target object would give a different list
  // from calls in binding order.
  b.addBinding(x, "UiProbe", "B");
  tap(150, 120);
  EXPECT_EQ(calls(), (std::vector<std::string>{"X.A", "Y.B", "X.B"}));
  tap(99, 120);  // just outside: nothing is hit
  // The button covers x 100 up to but not including 300, so its right edge already misses.
  tap(300, 120);
  EXPECT_EQ(calls().size(), 3u);
}

TEST_F(UiTest, EachBindingIsItsOwnErrorBoundary) {
  rt::GameObject& x = probe("X");
  rt::GameObject& gone = probe("Gone");
  rt::Button& b = button("Play", 0, 0, 100, 100);
  b.addBinding(x, "UiProbe", "Fail");
  b.addBinding(gone, "UiProbe", "A");
  b.addBinding(x, "UiProbe", "Missing");
  b.addBinding(x, "UiProbe", "A");
  engine.destroy(gone);
  // Stepping here, before the log capture begins, keeps the removal apart from the tap, so the
  // three errors counted below come from the tap alone.
  engine.step();
  rt::LogCapture log;
  tap(50, 50);
  // The last binding still runs although the three before it failed, each in a different way.
  EXPECT_EQ(calls(), std::vector<std::string>{"X.A"});
  ASSERT_EQ(log.count(rt::LogLevel::Error), 3);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "in tap Fail: "), 1);
  // Bindings are numbered from zero, so the second one added is binding 1.
  EXPECT_EQ(log.count(rt::LogLevel::Error, "binding 1 (UiProbe.A): its object is gone"), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "has no operation 'Missing'"), 1);
}

TEST_F(UiTest, ASwitchedOffButtonIgnoresTapsButStaysVisible) {
  rt::GameObject& x = probe("X");
  // Covers the whole screen, so a tap that passed through the switched-off button would show up as
  // "X.B".
  rt::Button& below = button("Below", 0, 0, 540, 960);
  below.addBinding(x, "UiProbe", "B");
  rt::Button& b = button("Settings", 100, 100, 100, 100);
  b.addBinding(x, "UiProbe", "A");
  b.setEnabled(false);
  tap(150, 150);
  EXPECT_TRUE(calls().empty()) << "its image takes the tap, so the button beneath does not get it either";
  auto drawn = rt::UI::drawList(engine);
  ASSERT_EQ(drawn.size(), 2u);
  // The list runs from back to front, so the last entry is the control on top.
  EXPECT_EQ(drawn.back().object, &b.gameObject());
  // Pressing directly, without a hit test, must respect the switch as well.
  b.press();
  EXPECT_TRUE(calls().empty());

  b.setEnabled(true);
  tap(150, 150);
  EXPECT_EQ(calls(), std::vector<std::string>{"X.A"});
}

TEST_F(UiTest, HiddenControlsAreNotHit) {
  rt::GameObject& x = probe("X");
  button("Below", 0, 0, 540, 960).addBinding(x, "UiProbe", "B");
  rt::GameObject& canvas = engine.createObject("Canvas");
  auto& canvasComp = canvas.addComponent<rt::Canvas>();
  // Puts the canvas above the full-screen button, which has no canvas, so "Top" wins whenever it
  // is shown.
  canvasComp.setSortingOrder(5);
  rt::GameObject& panel = engine.createObject("Panel", &canvas);
  panel.addComponent<rt::UIRect>().place(0, 0, 540, 960);
  button("Top", 100, 100, 100, 100, &panel).addBinding(x, "UiProbe", "A");

  struct Case {
    const char* what;
    bool panelActive, canvasEnabled;
    const char* expected;
  };
  // Unlike a switched-off button, a control hidden through its parent or its canvas lets the tap
  // through to "Below", hence "X.B".
  const Case cases[] = {
      {"all shown", true, true, "X.A"},
      {"parent hidden", false, true, "X.B"},
      {"canvas switched off", true, false, "X.B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    // Both switches are set in every case, which undoes what the case before left behind.
    panel.setActive(c.panelActive);
    canvasComp.setEnabled(c.canvasEnabled);
    tap(150, 150);
    EXPECT_EQ(calls(), std::vector<std::string>{c.expected});
  }
}

TEST_F(UiTest, TheTopmostControlWins) {
  rt::GameObject& x = probe("X");
  // Two canvases: the later in the hierarchy has the lower sorting order.
  rt::GameObject& high = engine.createObject("High");
  high.addComponent<rt::Canvas>().setSortingOrder(1);
  rt::GameObject& low = engine.createObject("Low");
  low.addComponent<rt::Canvas>().setSortingOrder(0);
  rt::Button& parent = button("Parent", 0, 0, 300, 300, &low);
  // Placed relative to its parent, which starts at (0, 0), so it covers 0..100 on the screen both
  // ways.
  rt::Button& child = button("Child", 0, 0, 100, 100, &parent.gameObject());
  rt::Button& sibling = button("Sibling", 50, 50, 100, 100, &low);
  rt::Button& raised = button("Raised", 200, 200, 100, 100, &high);
  parent.addBinding(x, "UiProbe", "A");
  child.addBinding(x, "UiProbe", "A");
  sibling.addBinding(x, "UiProbe", "A");
  raised.addBinding(x, "UiProbe", "A");

  struct Case {
    float x, y;
    const rt::Button* expected;
  };
  // The points are chosen for their overlaps: (60, 60) lies in the parent, the child and the
  // sibling at once, (250, 250) in the parent and the raised button, while (150, 20) is right of
  // the child and above the sibling, leaving only the parent.
  const Case cases[] = {
      {20, 20, &child},     // a child is drawn over its parent
      {60, 60, &sibling},   // a later sibling over an earlier one's child
      {250, 250, &raised},  // a higher canvas over the later canvas
      {150, 20, &parent},
      {400, 400, nullptr},  // nothing there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    rt::GameObject* hit = rt::UI::hitTest(engine, c.x, c.y);
    EXPECT_EQ(hit, c.expected ? &c.expected->gameObject() : nullptr);
  }
  tap(250, 250);
  tap(400, 400);
  // A single entry shows that just one of the overlapping buttons ran. All four would record the
  // same "X.A", so it is the table above that tells them apart.
  EXPECT_EQ(calls(), std::vector<std::string>{"X.A"});
}

TEST_F(UiTest, ATapOnTheViewsLastPixelRowHitsAndJustBelowItMisses) {
  // A button across the bottom of the view, reached from output pixels as a window's tap is: with no bars,
  // and with bars above and below (the view's last row is then output rows 1439 to 1440).
  rt::GameObject& x = probe("X");
  button("Bottom", 0, 900, 540, 60).addBinding(x, "UiProbe", "A");
  struct Case {
    int outputHeight;
    float outputY;
    bool hits;
  };
  // At height 1920 the 960 rows of the view sit between two bars of 480, covering output rows 480
  // up to 1440. So 1439.5 maps to view row 959.5 and hits, 1440 is already in the lower bar, and
  // 479.5 is still in the upper one.
  const Case cases[] = {
      {960, 959.0f, true},  {960, 959.9f, true},  {960, 960.0f, false},  {960, 960.5f, false},
      {1920, 1439.5f, true}, {1920, 1440.0f, false}, {1920, 1441.0f, false}, {1920, 479.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outputHeight) + " at " + std::to_string(c.outputY));
    rt::Letterbox box = rt::Letterbox::fit(540, 960, 540, c.outputHeight);
    float vx = 0, vy = 0;
    const bool inView = box.toView(270, c.outputY, vx, vy);
    EXPECT_EQ(inView, c.hits);
    // A point in a bar has no place in the view, so there is nothing to hit test.
    if (!inView) continue;
    EXPECT_EQ(rt::UI::hitTest(engine, vx, vy), engine.find("Bottom"));
  }
  // In view pixels: the view's last row hits, the row below it misses.
  EXPECT_EQ(rt::UI::hitTest(engine, 270, 960.0f), nullptr);
  EXPECT_EQ(rt::UI::hitTest(engine, 270, 959.99f), engine.find("Bottom"));
}

TEST_F(UiTest, ASelectorSavesItsPositionAndReadsItBack) {
  // Builds the same selector under the same settings key each time. The engine and its settings
  // live on between calls, so destroying one and making another stands in for a restart.
  auto makeSelector = [&] {
    rt::GameObject& g = engine.createObject("Background");
    g.addComponent<rt::UIRect>().place(20, 400, 500, 80);  // arrows: x 20..100 and 440..520
    auto& label = g.addComponent<rt::Text>();
    auto& s = g.addComponent<rt::Selector>();
    s.setEntries({"White", "Black", "Red", "Orange"});
    s.setSettingsKey("background");
    return std::pair<rt::Selector*, rt::Text*>(&s, &label);
  };
  auto [sel, label] = makeSelector();
  // The start-up happens in this step; only then are the index and the label settled.
  engine.step();
  EXPECT_EQ(sel->index(), 0);
  EXPECT_EQ(label->text(), "White");
  EXPECT_FALSE(engine.settings().hasKey("background"));  // showing does not save

  tap(500, 440);  // right arrow
  tap(500, 440);
  EXPECT_EQ(sel->index(), 2);
  EXPECT_EQ(label->text(), "Red");
  EXPECT_EQ(engine.settings().getInt("background"), 2);
  tap(270, 440);  // the middle shows the entry and steps nowhere
  EXPECT_EQ(sel->index(), 2);
  // Called by name, as a binding would do it. From index 2 the three calls go to 1, 0 and then 3.
  engine.callOperation(*sel, "Previous");
  engine.callOperation(*sel, "Previous");
  engine.callOperation(*sel, "Previous");  // wraps to the last entry
  EXPECT_EQ(sel->index(), 3);
  EXPECT_EQ(engine.settings().getInt("background"), 3);
  tap(30, 440);  // left arrow
  EXPECT_EQ(engine.settings().getInt("background"), 2);

  // A later start-up reads the saved position back.
  engine.destroy(sel->gameObject());
  // Lets the old selector go before another with the same name and key is made.
  engine.step();
  auto [again, againLabel] = makeSelector();
  engine.step();
  EXPECT_EQ(again->index(), 2);
  EXPECT_EQ(againLabel->text(), "Red");

  // A saved position beyond the entries shows clamped and is not rewritten.
  engine.settings().setInt("background", 9);
  engine.destroy(again->gameObject());
  engine.step();
  auto [clamped, clampedLabel] = makeSelector();
  engine.step();
  EXPECT_EQ(clamped->index(), 3);
  EXPECT_EQ(engine.settings().getInt("background"), 9);

  // A tap in the first frame comes before the start-up; it still steps from the saved position.
  engine.settings().setInt("background", 1);
  engine.destroy(clamped->gameObject());
  engine.step();
  auto [early, earlyLabel] = makeSelector();
  tap(500, 440);
  // The saved 1 plus one step gives 2; stepping from an unread position of 0 would have given 1.
  EXPECT_EQ(early->index(), 2);
  EXPECT_EQ(earlyLabel->text(), "Red");
}

TEST_F(UiTest, ASceneBindsButtonsAndControls) {
  json scene = json::parse(R"({
    "name": "Ui",
    "objects": [
      {"name": "System", "components": [{"type": "UiProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"sortingOrder": 2}}], "children": [
        {"name": "Panel", "components": [
          {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
          {"type": "Panel", "fields": {"color": [0, 0, 0, 0.5]}}], "children": [
          {"name": "Go", "components": [
            {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                          "position": [10, 10], "size": [200, 100]}},
            {"type": "Image", "fields": {"sprite": "sprites/block.png"}},
            {"type": "Button", "fields": {"onTap": [
              {"object": "System", "component": "UiProbe", "operation": "A"},
              {"object": "System", "component": "UiProbe", "operation": "B"}]}},
            {"type": "Text", "fields": {"text": "Go", "size": 32, "alignment": "MiddleLeft"}}]}]}]}]
  })");
  // Must stop the test on failure, since the lookups below use what find() returns without
  // checking it.
  ASSERT_TRUE(load(scene));
  tap(50, 50);
  EXPECT_EQ(calls(), (std::vector<std::string>{"System.A", "System.B"}));
  // The button covers x 10..210 and y 10..110, so this point meets only the stretched panel, which
  // has no bindings, and the count stays at two.
  tap(300, 500);  // the panel takes it
  EXPECT_EQ(calls().size(), 2u);
  auto* text = engine.find("Go")->getComponent<rt::Text>();
  EXPECT_EQ(text->alignment(), rt::TextAlignment::MiddleLeft);
  EXPECT_EQ(text->size(), 32);
}

TEST_F(UiTest, ABindingToWhatDoesNotExistRefusesTheScene) {
  struct Case {
    const char* what;
    json binding;
    const char* message;
  };
  // Each binding has a single defect, so the one error expected per case can only be about that
  // defect.
  const Case cases[] = {
      {"missing object", {{"object", "Nobody"}, {"component", "UiProbe"}, {"operation", "A"}}, "Nobody"},
      {"unknown type", {{"object", "System"}, {"component", "Nope"}, {"operation", "A"}}, "unknown component type 'Nope'"},
      {"component not there", {{"object", "Plain"}, {"component", "UiProbe"}, {"operation", "A"}},
       "'Plain' has no UiProbe component"},
      {"unknown operation", {{"object", "System"}, {"component", "UiProbe"}, {"operation", "Z"}},
       "UiProbe has no operation 'Z'"},
      {"missing member", {{"object", "System"}, {"component", "UiProbe"}}, "needs a string \"operation\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In these nested braces a list made up only of pairs that begin with a string becomes a JSON
    // object, and any other list an array. The extra braces around the binding therefore make
    // "onTap" an array of one.
    json scene = {{"name", "Ui"},
                  {"objects",
                   {{{"name", "System"}, {"components", {{{"type", "UiProbe"}}}}},
                    {{"name", "Plain"}},
                    {{"name", "Go"},
                     {"components", {{{"type", "Button"}, {"fields", {{"onTap", {c.binding}}}}}}}}}}};
    rt::LogCapture log;
    EXPECT_FALSE(load(scene));
    // Stops here unless there is exactly one error, so the failure message below can index the
    // first entry.
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
    EXPECT_EQ(log.count(rt::LogLevel::Error, c.message), 1) << log.at(rt::LogLevel::Error)[0];
    EXPECT_EQ(log.count(rt::LogLevel::Error, "onTap"), 1) << "names the field";
  }
}


// A text holds up to its limit in characters, not bytes: scene data beyond it is refused with its place, and a text
// set from code beyond it is cut there (never inside a character) with one warning.
TEST_F(UiTest, ATextHoldsAtMostItsLimitOfCharacters) {
  auto repeat = [](const std::string& piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  auto scene = [](const std::string& text) {
    return json{{"name", "Ui"},
                {"objects", {{{"name", "Label"}, {"components", {{{"type", "Text"}, {"fields", {{"text", text}}}}}}}}}};
  };
  const std::string wide = "\xc3\xa9";  // two bytes, one character
  {
    rt::LogCapture log;
    // Exactly at the limit: 4096 characters take 8192 bytes, so a limit counted in bytes would
    // refuse this scene.
    ASSERT_TRUE(load(scene(repeat(wide, rt::Text::kMaxLength))));
    EXPECT_EQ(engine.find("Label")->getComponent<rt::Text>()->text().size(), 2 * rt::Text::kMaxLength);
    EXPECT_TRUE(log.lines().empty());
  }
  {
    rt::LogCapture log;
    EXPECT_FALSE(load(scene(repeat("a", rt::Text::kMaxLength + 1))));
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
    EXPECT_EQ(log.count(rt::LogLevel::Error, "object 'Label', component 'Text', field 'text'"), 1)
        << log.at(rt::LogLevel::Error)[0];
    EXPECT_EQ(log.count(rt::LogLevel::Error, "4097 characters is longer than the limit of 4096"), 1);
  }

  rt::Text& text = engine.createObject("Shown").addComponent<rt::Text>();
  // This capture stays open to the end of the test, so its line count covers the text at the limit
  // and all three rounds of cutting.
  rt::LogCapture log;
  text.setText(repeat(wide, rt::Text::kMaxLength));
  EXPECT_EQ(text.text().size(), 2 * rt::Text::kMaxLength);
  EXPECT_TRUE(log.lines().empty());
  for (int round = 0; round < 3; ++round) {
    // The single-byte "a" shifts every two-byte character to an odd offset, so a cut at 8192 bytes
    // would split one. Counted in characters, 1 + 40960 are cut to "a" and 4095 wide ones, which
    // is 8191 bytes.
    text.setText("a" + repeat(wide, 10 * rt::Text::kMaxLength));
    EXPECT_EQ(text.text(), "a" + repeat(wide, rt::Text::kMaxLength - 1));
  }
  // Three cuts of the same text leave one line: the warning is not repeated for later rounds.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "text of object 'Shown' cut from 40961 characters to the limit of 4096"),
            1)
      << log.lines()[0].text;
}

}  // namespace
