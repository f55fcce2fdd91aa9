// Accessible names and states, reading order, the keyboard focus and the announcements, on small boards
// built in code: every press must go through the same hit test as a tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/core/Reflection.h"
#include "runtime/ui/Accessibility.h"
#include "runtime/ui/Accessible.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/KeyboardFocus.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIRect.h"

namespace {

// Builds small UI boards from fixed rectangles on a real engine, steps frames, and compares what
// the accessibility nodes, the keyboard focus and the announcer report with exact expected values.
// Buttons carry a probe that appends its object's name to the list returned here, so a test sees
// which control a press really reached. That list is static and outlives a single test, so the
// fixture's constructor empties it. Input is handed to the engine first and its effect is checked
// after a step, while labels and states are read straight from the objects.
std::vector<std::string>& presses() {
  static std::vector<std::string> list;
  return list;
}

/// Records which object's button called it.
class HitProbe : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<HitProbe>& t) {
    t.name("HitProbe");
    t.op("Hit", &HitProbe::Hit);
  }
  void Hit() { presses().push_back(gameObject().name()); }
};

class AccessibilityTest : public ::testing::Test {
 protected:
  // The engine member is already constructed when this body runs, so the types are registered
  // after the engine exists but before a test adds its first component.
  AccessibilityTest() {
    rt::registerRuntimeTypes();
    // Called for its effect alone, the result is dropped. button() later refers to this probe by
    // the string "HitProbe".
    rt::typeOf<HitProbe>();
    presses().clear();
  }

  // A named button at a fixed rectangle whose tap records its own name.
  rt::GameObject& button(const std::string& name, float x, float y, float w, float h, rt::GameObject* parent = nullptr) {
    rt::GameObject& g = engine.createObject(name, parent);
    g.addComponent<rt::UIRect>().place(x, y, w, h);
    g.addComponent<rt::Image>();
    g.addComponent<HitProbe>();
    g.addComponent<rt::Button>().addBinding(g, "HitProbe", "Hit");
    g.addComponent<rt::Accessible>().setLabel(name + " button");
    return g;
  }

  // Returns the spoken names in the order nodes() gives them, so comparing the vectors checks the
  // reading order as well as the wording. With onlyFocusable false, disabled and covered controls
  // stay in the list.
  std::vector<std::string> names(bool onlyFocusable) {
    std::vector<std::string> out;
    for (const auto& n : rt::Accessibility::nodes(engine))
      if (!onlyFocusable || n.focusable()) out.push_back(n.spokenName);
    return out;
  }

  // Steps one frame while the key is down and releases it afterwards, so the release is left for
  // the next step. Shift goes down before the key and up after it, so that the frame sees both
  // together.
  void key(int code, bool shift = false) {
    if (shift) engine.input().pressKey({rt::KeyCode::Shift});
    engine.input().pressKey({code});
    engine.step();
    engine.input().releaseKey({code});
    if (shift) engine.input().releaseKey({rt::KeyCode::Shift});
  }

  // Creates the focus object on first use. A test has to call this before its first key(), or that
  // frame runs with no KeyboardFocus in the scene.
  rt::KeyboardFocus& focus() {
    if (!focus_) {
      rt::GameObject& g = engine.createObject("Focus");
      focus_ = &g.addComponent<rt::KeyboardFocus>();
    }
    return *focus_;
  }
  // Gives an empty string when nothing is focused. Asking also creates the focus object if there
  // is none yet.
  std::string focusedName() {
    rt::GameObject* g = focus().focused();
    return g ? g->name() : "";
  }

  static rt::EngineConfig config() {
    rt::EngineConfig c;
    c.seed = 1;
    return c;
  }
  rt::Engine engine{config()};
  // Points at a component of an object made by the engine, so the fixture never deletes it.
  rt::KeyboardFocus* focus_ = nullptr;
};

TEST_F(AccessibilityTest, LabelsFillInTheStateTheyDescribe) {
  // A selector's label follows its entry; its arrow zones are named children; a choice says it is selected.
  rt::GameObject& sel = engine.createObject("Colours");
  sel.addComponent<rt::UIRect>().place(0, 400, 540, 88);
  sel.addComponent<rt::Image>();
  auto& selector = sel.addComponent<rt::Selector>();
  selector.setEntries({"White", "Black", "Red"});
  auto& group = sel.addComponent<rt::Accessible>();
  group.setLabel("Background: {entry}, {position} of {count}");
  group.setRole(rt::AccessibleRole::Group);
  rt::GameObject& next = engine.createObject("Next", &sel);
  next.addComponent<rt::UIRect>().place(440, 0, 100, 88);
  // Next has no Selector of its own: {entry} is filled from the one on its parent.
  next.addComponent<rt::Accessible>().setLabel("Next colour, {entry} now");

  rt::GameObject& voice = button("Chipmunk", 0, 0, 200, 80);
  rt::GameObject& mark = engine.createObject("Mark", &voice);
  voice.getComponent<rt::Accessible>()->setLabel("Chipmunk voice, x1.5");
  voice.getComponent<rt::Accessible>()->setRole(rt::AccessibleRole::Option);
  voice.getComponent<rt::Accessible>()->setSelectedWhen(&mark);
  rt::GameObject& toggle = button("Motion", 300, 0, 200, 80);
  toggle.getComponent<rt::Accessible>()->setRole(rt::AccessibleRole::Toggle);
  // Shares the mark with the Chipmunk option, so switching that one object off changes both names:
  // the option loses ", selected" and the toggle goes from ", on" to ", off".
  toggle.getComponent<rt::Accessible>()->setSelectedWhen(&mark);
  rt::GameObject& status = engine.createObject("Status");
  status.addComponent<rt::UIRect>().place(0, 200, 300, 40);
  status.addComponent<rt::Text>().setText("Helium voice");
  status.addComponent<rt::Accessible>().setLabel("{text}");
  engine.step();

  EXPECT_EQ(names(false), (std::vector<std::string>{"Chipmunk voice, x1.5, selected", "Motion button, on", "Helium voice",
                                                    "Background: White, 1 of 3", "Next colour, White now"}));
  // Two steps take the index from 0 to 2, read out as "3 of 3". No frame is stepped before the
  // names are read again, so they must come from the current state.
  selector.Next();
  selector.Next();
  mark.setActive(false);
  EXPECT_EQ(names(false), (std::vector<std::string>{"Chipmunk voice, x1.5", "Motion button, off", "Helium voice",
                                                    "Background: Red, 3 of 3", "Next colour, Red now"}));
  // The arrow zone's control is the selector: pressing it is a tap there, which steps to the next entry.
  rt::AccessibleNode n;
  ASSERT_TRUE(rt::Accessibility::nodeOf(engine, next, n));
  EXPECT_EQ(n.control, &sel);
  EXPECT_TRUE(n.focusable());
  engine.input().tap(n.pressX(), n.pressY());
  engine.step();
  EXPECT_EQ(selector.index(), 0) << "wrapped from Red to White";
}

TEST_F(AccessibilityTest, ReadingOrderIsByLinesLeftToRightAndSkipsHiddenCoveredAndDisabledControls) {
  // Made out of order: the lines are found from the rectangles, not from the hierarchy.
  button("Low", 0, 700, 96, 96);
  // Right spans y 20 to 100 and Left y 30 to 90, so they form one line and Left comes first by its
  // x of 20, although its top is lower and it was created later.
  button("Right", 440, 20, 80, 80);
  button("Left", 20, 30, 80, 60);  // centre within the first line's height
  button("Middle", 200, 700, 96, 96);
  rt::GameObject& hidden = button("Hidden", 200, 300, 96, 96);
  hidden.setActive(false);
  rt::GameObject& off = button("Off", 300, 300, 96, 96);
  off.getComponent<rt::Button>()->setEnabled(false);
  engine.step();
  EXPECT_EQ(names(true), (std::vector<std::string>{"Left button", "Right button", "Low button", "Middle button"}));
  // Six is the four focusable buttons plus Hidden and Off, so a disabled control keeps its node
  // and merely stops being focusable.
  EXPECT_EQ(rt::Accessibility::nodes(engine, true).size(), 6u) << "the hidden one follows with includeHidden";

  // A panel that catches taps over the lower line covers it; the panel's own controls are reached instead.
  rt::GameObject& panel = engine.createObject("Panel");
  auto& canvas = panel.addComponent<rt::Canvas>();
  canvas.setSortingOrder(10);
  panel.addComponent<rt::Panel>();
  rt::GameObject& card = engine.createObject("Card", &panel);
  card.addComponent<rt::UIRect>().place(0, 600, 540, 300);
  card.addComponent<rt::Panel>();
  button("Close", 20, 620, 80, 80, &card);
  engine.step();
  EXPECT_EQ(names(true), (std::vector<std::string>{"Close button"})) << "the full-screen backdrop covers the rest";
  // Starts false so that the check fails both when Low is not marked as covered and when it is
  // missing from the list.
  bool sawCovered = false;
  for (const auto& n : rt::Accessibility::nodes(engine))
    if (n.object->name() == "Low") sawCovered = n.covered && n.shown;
  EXPECT_TRUE(sawCovered);
  panel.setActive(false);
  engine.step();
  EXPECT_EQ(names(true).size(), 4u);
}

TEST_F(AccessibilityTest, TabAndArrowsMoveTheFocusAndReturnOrSpacePressThroughTheHitTest) {
  button("A", 20, 20, 80, 80);
  button("B", 200, 20, 80, 80);
  button("C", 20, 300, 80, 80);
  // Spans x 50 to 350 and y 250 to 450, which includes C's centre at (60, 340), the point where a
  // press on C would land.
  rt::GameObject& over = button("Over", 50, 250, 300, 200);  // later on the same canvas: drawn over C
  over.getComponent<rt::Accessible>()->setLabel("");
  over.setActive(false);
  focus();
  engine.step();
  EXPECT_FALSE(focus().ringShown()) << "no ring before a key is used";

  struct Step {
    int key;
    bool shift;
    const char* focused;
  };
  // Arrows follow the reading order A, B, C rather than geometry: Down from A goes to B beside it,
  // not to C below. Tab wraps from C to A, and with shift from A back to C.
  const Step steps[] = {{rt::KeyCode::Tab, false, "A"},  {rt::KeyCode::Tab, false, "B"},   {rt::KeyCode::Tab, false, "C"},
                        {rt::KeyCode::Tab, false, "A"},  {rt::KeyCode::Tab, true, "C"},    {rt::KeyCode::Up, false, "B"},
                        {rt::KeyCode::Left, false, "A"}, {rt::KeyCode::Down, false, "B"}, {rt::KeyCode::Right, false, "C"}};
  for (const Step& s : steps) {
    key(s.key, s.shift);
    EXPECT_EQ(focusedName(), s.focused) << "key " << s.key << (s.shift ? " with shift" : "");
  }
  EXPECT_TRUE(focus().ringShown());

  // The press is a tap: it reaches the UI in the next frame, at the control's centre.
  key(rt::KeyCode::Return);
  EXPECT_TRUE(presses().empty());
  engine.step();
  EXPECT_EQ(presses(), (std::vector<std::string>{"C"}));
  key(rt::KeyCode::Space);
  engine.step();
  EXPECT_EQ(presses(), (std::vector<std::string>{"C", "C"}));

  // Covered, C is no longer pressed nor focused, and the ring hides; the next Tab goes on from where C was.
  over.setActive(true);
  engine.step();
  key(rt::KeyCode::Return);
  engine.step();
  EXPECT_EQ(presses().size(), 2u) << "a covered control is not pressed (and the tap is not made at all)";
  EXPECT_FALSE(focus().ringShown());
  // C and Over lie on one line, as each one's centre is within the other's height, and C's x of 20
  // comes before Over's 50. Over is therefore next after the place C held.
  key(rt::KeyCode::Tab);
  EXPECT_EQ(focusedName(), "Over") << "the first control after C's place in reading order";
}

TEST_F(AccessibilityTest, TheRingFramesTheFocusedControlInTwoColours) {
  button("A", 100, 200, 80, 60);
  focus();
  key(rt::KeyCode::Tab);
  engine.step();
  ASSERT_TRUE(focus().ringShown());
  // The ring is drawn above everything and never takes a tap.
  EXPECT_EQ(rt::UI::hitTest(engine, 100 - 4, 230), nullptr);
  // Together with the check before it, this probes both sides of A's left edge at x 100: 96 hits
  // nothing, 102 hits A.
  EXPECT_EQ(rt::UI::hitTest(engine, 102, 230)->name(), "A");
  std::vector<rt::ScreenRect> rects;
  std::vector<rt::Color> colours;
  for (const auto& e : rt::UI::drawList(engine))
    if (e.object->name() == "Outer" || e.object->name() == "Inner") {
      rects.push_back(e.rect);
      colours.push_back(e.object->getComponent<rt::Image>()->color());
      EXPECT_TRUE(e.overlay);
    }
  // An assertion that stops the test, because the lines below index up to 4. The eight are four
  // edges for each frame, and the indexes rely on the outer four being drawn first.
  ASSERT_EQ(rects.size(), 8u);
  const float w = rt::KeyboardFocus::kRingWidth;
  // The two bands lie outside the control, the inner one touching it. With a width of 3, for
  // example, the outer top edge would be at (94, 194) and 92 wide, the inner one at (97, 197) and
  // 86 wide.
  EXPECT_EQ(rects[0], (rt::ScreenRect{100 - 2 * w, 200 - 2 * w, 80 + 4 * w, w})) << "outer top edge";
  EXPECT_EQ(rects[4], (rt::ScreenRect{100 - w, 200 - w, 80 + 2 * w, w})) << "inner top edge";
  EXPECT_NE(colours[0], colours[4]);
}

TEST_F(AccessibilityTest, AnnouncementsSayChangesAndNewSelectionsButNothingAtFirstSight) {
  rt::GameObject& status = engine.createObject("Status");
  status.addComponent<rt::UIRect>().place(0, 0, 300, 40);
  auto& text = status.addComponent<rt::Text>();
  text.setText("Normal voice");
  auto& sa = status.addComponent<rt::Accessible>();
  sa.setLabel("{text}");
  sa.setRole(rt::AccessibleRole::Status);
  sa.setAnnounces(true);
  rt::GameObject& robot = button("Robot", 0, 100, 100, 100);
  rt::GameObject& cat = button("Cat", 200, 100, 100, 100);
  rt::GameObject& robotMark = engine.createObject("Mark", &robot);
  rt::GameObject& catMark = engine.createObject("Mark", &cat);
  catMark.setActive(false);
  for (auto* g : {&robot, &cat}) {
    auto* a = g->getComponent<rt::Accessible>();
    a->setRole(rt::AccessibleRole::Option);
    a->setAnnounces(true);
    // Each option watches its own mark. Both marks are named "Mark", which does no harm since they
    // are passed by pointer. Robot's is active at the start, so Robot begins as the selected one.
    a->setSelectedWhen(g == &robot ? &robotMark : &catMark);
  }
  // Keeps what it saw between updates, so the same instance must be used throughout. The first
  // update only sets the baseline, even though Robot is already selected.
  rt::Announcer announcer;
  EXPECT_TRUE(announcer.update(rt::Accessibility::nodes(engine)).empty());
  text.setText("Helium voice");
  robotMark.setActive(false);
  catMark.setActive(true);
  // Three names differ from the baseline but two are spoken, in reading order: the status at y 0,
  // then Cat at y 100.
  EXPECT_EQ(announcer.update(rt::Accessibility::nodes(engine)),
            (std::vector<std::string>{"Helium voice", "Cat button, selected"}))
      << "the one that lost its selection is not announced";
  EXPECT_TRUE(announcer.update(rt::Accessibility::nodes(engine)).empty()) << "said once";
}

}  // namespace
