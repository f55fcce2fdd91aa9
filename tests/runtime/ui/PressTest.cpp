// Presses and their ends through the UI: the hit test a tap uses picks the pressed control, and the press ends at
// that control however it ends; taps stay whole gestures of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/core/Reflection.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/UIRect.h"
#include "tests/support/SceneTestSupport.h"

namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

/// Records what its object's button calls as "name.Op".
class PressProbe : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<PressProbe>& t) {
    t.name("PressProbe");
    t.op("Tap", &PressProbe::Tap);
    t.op("Down", &PressProbe::Down);
    t.op("Up", &PressProbe::Up);
  }
  void Tap() { calls().push_back(gameObject().name() + ".Tap"); }
  void Down() { calls().push_back(gameObject().name() + ".Down"); }
  void Up() { calls().push_back(gameObject().name() + ".Up"); }
};

/// A control that says whether a release was over it.
class OverProbe : public rt::UIControl {
 public:
  static void Reflect(rt::TypeBuilder<OverProbe>& t) { t.name("OverProbe").requires_<rt::UIRect>(); }
  bool catchesTaps() const override { return true; }

 protected:
  void pressed(float x, float y, const rt::ScreenRect&) override {
    calls().push_back(gameObject().name() + ".pressed " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  void released(bool over) override { calls().push_back(gameObject().name() + (over ? ".over" : ".off")); }
};

class PressTest : public ::testing::Test {
 protected:
  PressTest() {
    rt::registerRuntimeTypes();
    rt::typeOf<PressProbe>();
    rt::typeOf<OverProbe>();
    calls().clear();
  }

  // A button at a rectangle whose tap, press and release call its own probe.
  rt::Button& button(const std::string& name, float x, float y, float w, float h) {
    rt::GameObject& g = engine.createObject(name);
    g.addComponent<rt::UIRect>().place(x, y, w, h);
    g.addComponent<rt::Image>();
    g.addComponent<PressProbe>();
    auto& b = g.addComponent<rt::Button>();
    b.addBinding(g, "PressProbe", "Tap");
    return b;
  }
  // The same, also held: its press and its end call Down and Up.
  rt::Button& holdButton(const std::string& name, float x, float y, float w, float h) {
    rt::Button& b = button(name, x, y, w, h);
    b.addPressBinding(b.gameObject(), "PressProbe", "Down");
    b.addReleaseBinding(b.gameObject(), "PressProbe", "Up");
    return b;
  }

  scenetest::AssetsFolder assets;
  rt::Engine engine{{.assetsDir = assets.root(), .settingsFile = assets.root() / "settings.json", .seed = 1}};
};

TEST_F(PressTest, APressEndsAtTheControlItReachedHoweverItEnds) {
  holdButton("Mic", 0, 0, 100, 100);
  holdButton("Other", 200, 0, 100, 100);
  engine.step();
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    void (*end)(rt::Input&);
    V expected;
  };
  const Case cases[] = {
      // A device's click: the release, then the tap of the same end.
      {"released on it", [](rt::Input& in) { in.release(50, 50); in.tap(50, 50); }, V{"Mic.Down", "Mic.Up", "Mic.Tap"}},
      // Slid off: the press still ends at Mic; the tap is where the finger left, as it always was.
      {"released on another control", [](rt::Input& in) { in.release(250, 50); in.tap(250, 50); },
       V{"Mic.Down", "Mic.Up", "Other.Tap"}},
      {"released over nothing", [](rt::Input& in) { in.release(150, 500); }, V{"Mic.Down", "Mic.Up"}},
      {"cancelled", [](rt::Input& in) { in.cancel(); }, V{"Mic.Down", "Mic.Up"}},
      {"pressed again without an end", [](rt::Input& in) { in.press(250, 50); },
       V{"Mic.Down", "Mic.Up", "Other.Down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    engine.input().press(50, 50);
    engine.step();
    EXPECT_TRUE(engine.input().pressing(rt::Input::kMousePointer));
    for (int i = 0; i < 5; ++i) engine.step();  // held
    c.end(engine.input());
    engine.step();
    EXPECT_EQ(calls(), c.expected);
    engine.input().cancel();  // whatever the case left pressed
    engine.step();
  }
}

TEST_F(PressTest, TheReleaseSaysWhetherItWasOverThePressedObject) {
  rt::GameObject& a = engine.createObject("A");
  a.addComponent<rt::UIRect>().place(0, 0, 100, 100);
  a.addComponent<OverProbe>();
  rt::GameObject& cover = engine.createObject("Cover");  // a later sibling, drawn on top of A's right half
  cover.addComponent<rt::UIRect>().place(50, 0, 50, 100);
  cover.addComponent<rt::Image>();
  engine.step();
  const struct {
    float x, y;
    const char* expected;
  } releases[] = {{20, 20, "A.over"}, {70, 20, "A.off"}, {300, 300, "A.off"}};
  for (const auto& r : releases) {
    calls().clear();
    engine.input().press(10, 30);
    engine.input().release(r.x, r.y);
    engine.step();
    EXPECT_EQ(calls(), (std::vector<std::string>{"A.pressed 10,30", r.expected})) << r.x << "," << r.y;
  }
}

TEST_F(PressTest, AButtonSwitchedOffDuringAPressStillEndsItAndPressesGoThroughTheHitTest) {
  rt::Button& mic = holdButton("Mic", 0, 0, 100, 100);
  engine.step();
  engine.input().press(50, 50);
  engine.step();
  mic.setEnabled(false);
  engine.input().release(50, 50);
  engine.step();
  EXPECT_EQ(calls(), (std::vector<std::string>{"Mic.Down", "Mic.Up"})) << "what the press started ends with it";
  calls().clear();
  engine.input().press(50, 50);  // switched off: it catches no press, as it catches no tap
  engine.input().release(50, 50);
  engine.step();
  EXPECT_TRUE(calls().empty());

  // A button on top of Mic takes the press; a press that hits nothing presses nothing.
  mic.setEnabled(true);
  holdButton("Top", 0, 0, 100, 100);
  engine.step();
  calls().clear();
  engine.input().press(50, 50);
  engine.input().release(50, 50);
  engine.input().press(400, 400);
  engine.input().release(400, 400);
  engine.step();
  EXPECT_EQ(calls(), (std::vector<std::string>{"Top.Down", "Top.Up"}));
}

TEST_F(PressTest, PointersHoldTheirOwnPressesAndTapsPressNothing) {
  holdButton("Mic", 0, 0, 100, 100);
  holdButton("Other", 200, 0, 100, 100);
  button("Plain", 400, 0, 100, 100);
  engine.step();
  engine.input().press(50, 50, 1);
  engine.input().press(250, 50, 2);
  engine.input().press(450, 50, 3);
  engine.step();
  engine.input().release(250, 50, 2);
  engine.input().release(450, 50, 3);
  engine.input().tap(450, 50);
  engine.step();
  engine.input().release(50, 50, 1);
  engine.input().release(50, 50, 1);  // no press of pointer 1 is left: dropped
  engine.input().cancel(7);           // nor of 7
  engine.input().tap(50, 50);         // a tap by itself: no press, no release
  engine.step();
  EXPECT_EQ(calls(), (std::vector<std::string>{"Mic.Down", "Other.Down", "Other.Up", "Plain.Tap", "Mic.Up", "Mic.Tap"}));
  EXPECT_FALSE(engine.input().pressing(1));
}

}  // namespace
