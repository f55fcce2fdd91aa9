// The object model: handles, showing and hiding, placement through the
// hierarchy, cloning, required components, lookups, destruction and survival
// across scene loads.
#include "runtime/core/GameObject.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/sprite/Sprite.h"

namespace {

// Where the hooks below write their lines. It is global because the engine constructs components
// itself, when cloning or adding a required one, and so nothing could hand them a trace. Null
// outside a running test.
std::vector<std::string>* g_trace = nullptr;

// Drops the line when no trace is set. Hooks that run while a fixture's engine is being torn down
// therefore write nothing.
void note(std::string line) {
  if (g_trace) g_trace->push_back(std::move(line));
}

// Writes one line per hook, made of the hook's name and the object's name at that moment. Two
// probes on one object write identical lines, so tests tell them apart by count only.
struct Probe : rt::Component {
  static void Reflect(rt::TypeBuilder<Probe>& t) { t.name("ObjectTestProbe"); }

 protected:
  void onCreate() override { note("create " + gameObject().name()); }
  void onEnable() override { note("enable " + gameObject().name()); }
  void onDisable() override { note("disable " + gameObject().name()); }
  void onStart() override { note("start " + gameObject().name()); }
  void onDestroy() override { note("destroy " + gameObject().name()); }
};

// Has no hooks, so it leaves the trace untouched. Tests use it where a second component type is
// wanted without extra lines.
struct Other : rt::Component {
  static void Reflect(rt::TypeBuilder<Other>& t) { t.name("ObjectTestOther"); }
};

// Carries the sorts of field a clone has to deal with: plain values, handles to objects and
// components, a hidden field and one that is not registered.
struct Settings : rt::Component {
  static void Reflect(rt::TypeBuilder<Settings>& t) {
    t.name("ObjectTestSettings");
    t.field("count", &Settings::count);
    t.field("speed", &Settings::speed);
    t.field("label", &Settings::label);
    t.field("flag", &Settings::flag);
    t.field("inside", &Settings::inside);
    t.field("outside", &Settings::outside);
    t.field("probe", &Settings::probe);
    // Hidden does not mean skipped by cloning: the clone test sets 3 here and expects 3 on the
    // copy.
    t.field("hiddenCount", &Settings::hiddenCount).hidden();
  }
  int count = 0;
  float speed = 0;
  std::string label;
  bool flag = false;
  // The clone test points inside at an object within the cloned tree and outside at one beyond it,
  // because a clone must treat the two differently.
  rt::Handle<rt::GameObject> inside, outside;
  rt::Handle<Probe> probe;
  int hiddenCount = 0;
  int unregistered = 0;  // not reflected: a clone keeps the default
};

struct Needed : rt::Component {
  static void Reflect(rt::TypeBuilder<Needed>& t) { t.name("ObjectTestNeeded"); }
 protected:
  void onCreate() override { note("create needed"); }
};

// Looks for its required component from within its own create hook. The line it writes thus tells
// whether Needed was there at that moment, not merely once addComponent had returned.
struct Dependant : rt::Component {
  static void Reflect(rt::TypeBuilder<Dependant>& t) {
    t.name("ObjectTestDependant");
    t.requires_<Needed>();
  }
 protected:
  void onCreate() override { note(getComponent<Needed>() ? "create dependant, needed present" : "create dependant alone"); }
};

// Two scenes, "A" and "B", each with one root object named after the scene.
class TwoScenes : public rt::SceneSource {
 public:
  int count() const override { return 2; }
  std::string name(int index) const override { return index == 0 ? "A" : index == 1 ? "B" : ""; }
  // Answers -1 for an unknown name, while name answers an empty text for an index outside 0 and 1.
  int indexOf(std::string_view n) const override { return n == "A" ? 0 : n == "B" ? 1 : -1; }
  bool build(rt::Engine& engine, int index, rt::Scene& scene) override {
    // The root is named RootA or RootB and carries a Probe, so a test can follow a scene's
    // unloading in the trace, for example as "destroy RootA".
    engine.createDormant("Root" + name(index), nullptr, &scene).addComponent<Probe>();
    return true;
  }
};

using testsupport::expectNear;
using testsupport::expectSameRotation;

rt::Quat euler(float x, float y, float z) { return rt::Quat::fromEuler({x, y, z}); }

// The trace is declared before the engine, so it is built first and destroyed last. TearDown also
// clears the global pointer before either member goes, which keeps late hooks from writing to a
// finished test's trace.
struct ObjectTest : ::testing::Test {
  void SetUp() override { g_trace = &trace; }
  void TearDown() override { g_trace = nullptr; }
  std::vector<std::string> trace;
  rt::Engine engine;
  // Counts whole lines that match exactly, so asking for "destroy C" does not count "destroy
  // Child".
  int count(const std::string& line) const { return static_cast<int>(std::count(trace.begin(), trace.end(), line)); }
};

}  // namespace

TEST_F(ObjectTest, HandlesToDestroyedObjectsCompareNoneAtOnceAndRaiseOnUse) {
  rt::GameObject& parent = engine.createObject("Parent");
  rt::GameObject& child = engine.createObject("Child", &parent);
  Probe& probe = child.addComponent<Probe>();
  rt::Handle<rt::GameObject> hParent(&parent), hChild(&child);
  rt::Handle<Probe> hProbe(&probe);
  // Built from the derived handle, not from a pointer. It must still equal a base handle made from
  // the component itself, and must go empty along with the others.
  rt::Handle<rt::Component> hBase(hProbe);
  EXPECT_FALSE(hChild == nullptr);
  EXPECT_EQ(hProbe->gameObject().name(), "Child");
  EXPECT_TRUE(hBase == rt::Handle<rt::Component>(&probe));

  // Only the parent is named, yet the handles to its child and to the child's component have to go
  // empty as well.
  engine.destroy(parent);
  // The same checks run twice. The step closing the first pass ends the frame, so the first pass
  // sees the objects marked but their hooks not yet run, and the second sees them gone.
  for (bool afterFrame : {false, true}) {
    SCOPED_TRACE(afterFrame ? "after the frame" : "at once");
    EXPECT_TRUE(hParent == nullptr);
    EXPECT_TRUE(hChild == nullptr);
    EXPECT_TRUE(hProbe == nullptr);
    EXPECT_TRUE(hBase == nullptr);
    EXPECT_FALSE(hProbe);
    EXPECT_THROW((void)hChild->name(), rt::RuntimeError);
    EXPECT_THROW((void)*hProbe, rt::RuntimeError);
    EXPECT_EQ(engine.find("Child"), nullptr);
    EXPECT_EQ(count("destroy Child"), afterFrame ? 1 : 0);  // hooks and memory go at the end of the frame
    engine.step();
  }
  // A later object may take the freed slot; the old handle still reaches nothing.
  rt::GameObject& later = engine.createObject("Later");
  // A component of the same type as the old one, so that the probe's handle is tried against a
  // possible reuse as well as the object's.
  later.addComponent<Probe>();
  EXPECT_TRUE(hChild == nullptr);
  EXPECT_TRUE(hProbe == nullptr);
}

TEST_F(ObjectTest, AnObjectTakesItsHandleEntryAtItsFirstHandleAndGivesItBackWhenFreed) {
  rt::IdPool<rt::Object*>& table = engine.world().handles();
  // Entries in use. The table's capacity may grow during the test, so only capacity less free
  // entries can be compared between moments.
  auto entries = [&table] { return table.capacity() - table.freeCount(); };
  const uint32_t before = entries();
  rt::GameObject& named = engine.createObject("Named");
  Probe& probe = named.addComponent<Probe>();
  EXPECT_EQ(entries(), before) << "nothing refers to them by handle yet";
  // Two handles to one component share an entry, giving before + 1. The handle to the object then
  // takes a second, giving before + 2.
  rt::Handle<Probe> first(&probe), second(&probe);
  EXPECT_EQ(entries(), before + 1) << "one entry, taken at the first handle";
  EXPECT_TRUE(first == second);
  EXPECT_EQ(first.get(), &probe);
  rt::Handle<rt::GameObject> object(&named);
  EXPECT_EQ(object->name(), "Named");
  EXPECT_EQ(entries(), before + 2);
  engine.destroy(named);
  // Has to come before the step: until the frame ends the component's memory is still there, so
  // its address may be used although the component is already marked for destruction.
  rt::Handle<Probe> late(&probe);
  EXPECT_TRUE(late == nullptr) << "a handle made while its target is being destroyed reaches nothing";
  engine.step();
  EXPECT_EQ(entries(), before) << "the entries went with the objects";
  EXPECT_TRUE(first == nullptr && object == nullptr);
}

TEST_F(ObjectTest, UsingAnEmptyHandleRaisesNamingWhatIsMissing) {
  rt::Handle<rt::GameObject> object;
  rt::Handle<Probe> component(nullptr);
  EXPECT_TRUE(object == nullptr);
  // Caught by hand instead of with EXPECT_THROW because the wording matters: an empty object
  // handle speaks of a "scene object", an empty component handle of a "component".
  try {
    (void)object->name();
    // Reached only when nothing was thrown. It records the failure and leaves the test.
    FAIL() << "no error raised";
  } catch (const rt::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("scene object"), std::string::npos) << e.what();
  }
  try {
    (void)component->gameObject();
    FAIL() << "no error raised";
  } catch (const rt::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("component"), std::string::npos) << e.what();
  }
  rt::GameObject& go = engine.createObject("Plain");
  // Two ways of asking for a missing component: getComponent answers null, requireComponent
  // raises.
  EXPECT_EQ(go.getComponent<Probe>(), nullptr);
  EXPECT_THROW(go.requireComponent<Probe>(), rt::RuntimeError);
}

TEST_F(ObjectTest, ShowingAndHidingFollowsAncestorsAndRunsEnableAndDisableHooks) {
  rt::GameObject& parent = engine.createObject("P");
  rt::GameObject& child = engine.createObject("C", &parent);
  child.addComponent<Probe>();
  // Lets create, enable and start run before the trace is cleared, so the moves below see only the
  // hooks they cause themselves.
  engine.step();
  trace.clear();
  // The moves form one sequence, each starting from the state the one before left. "show the
  // child" brings an enable hook only because the parent was shown again earlier, so the rows
  // cannot be reordered freely.
  struct Move {
    const char* what;
    std::function<void()> act;
    // Concerns the object, not its component. Disabling the component runs a hook while the object
    // stays active.
    bool childActive;
    std::vector<std::string> hooks;
  };
  const Move moves[] = {
      {"hide the parent", [&] { parent.setActive(false); }, false, {"disable C"}},
      {"hide the child under a hidden parent", [&] { child.setActive(false); }, false, {}},
      {"show the parent, child still hidden", [&] { parent.setActive(true); }, false, {}},
      {"show the child", [&] { child.setActive(true); }, true, {"enable C"}},
      {"show it again", [&] { child.setActive(true); }, true, {}},
      {"disable the component", [&] { child.getComponent<Probe>()->setEnabled(false); }, true, {"disable C"}},
      {"hide while disabled", [&] { child.setActive(false); }, false, {}},
      {"show while disabled", [&] { child.setActive(true); }, true, {}},
      {"enable the component", [&] { child.getComponent<Probe>()->setEnabled(true); }, true, {"enable C"}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    // Cleared for each move, so the comparison also catches a hook that should not have run. An
    // empty list means that none may.
    trace.clear();
    m.act();
    EXPECT_EQ(child.activeInHierarchy(), m.childActive);
    EXPECT_EQ(trace, m.hooks);
  }
  EXPECT_TRUE(parent.activeSelf());
  engine.step();
  EXPECT_EQ(count("start C"), 0);  // start-up ran once, in the first frame
}

TEST_F(ObjectTest, AComponentOnAHiddenObjectIsCreatedAndStartedOnlyOnceShown) {
  rt::GameObject& go = engine.createObject("Hidden");
  go.setActive(false);
  go.addComponent<Probe>();
  // Two whole frames pass without even the create hook, so creation waits for the object to be
  // shown and not merely for a frame.
  engine.run(2);
  EXPECT_TRUE(trace.empty());
  // Runs create and enable within the call itself. Start comes with the next step, which is why it
  // is counted separately below.
  go.setActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"create Hidden", "enable Hidden"}));
  engine.step();
  EXPECT_EQ(count("start Hidden"), 1);
}

TEST_F(ObjectTest, WorldPlacementIsDerivedThroughAParentWithRotationAndScale) {
  rt::GameObject& parent = engine.createObject("P");
  rt::GameObject& child = engine.createObject("C", &parent);
  rt::Transform& p = parent.transform();
  rt::Transform& c = child.transform();
  p.setLocalPosition({1, 2, 3});
  p.setLocalEulerAngles({0, 0, 90});
  p.setLocalScale({2, 3, 1});
  c.setLocalPosition({1, 1, 0});
  c.setLocalEulerAngles({0, 0, 30});
  c.setLocalScale({0.5f, 2, 4});
  // Scale (1,1,0) by (2,3,1): (2,3,0). Turn 90 degrees about z, x to y: (-3,2,0).
  // Add the parent's position: (-2,4,3).
  expectNear(c.position(), {-2, 4, 3});
  // Both turns are about z, so the angles add up: 90 + 30 = 120.
  expectNear(c.eulerAngles(), {0, 0, 120});
  // Multiplied axis by axis, without regard to the turn: 2 × 0.5, 3 × 2 and 1 × 4.
  expectNear(c.lossyScale(), {1, 6, 4});
  // The child's forward is its parent's: z stays z under turns about z.
  expectNear(c.forward(), {0, 0, 1});
  // A quarter turn about y carries z onto x. The child's own 30 degrees about z leave its forward
  // axis alone, so both objects now face the same way.
  p.setLocalEulerAngles({0, 90, 0});
  expectNear(p.forward(), {1, 0, 0});
  expectNear(c.forward(), {1, 0, 0});

  // Setting the world placement writes the local one that gives it.
  c.setPosition({5, -1, 2});
  // The parent is now turned about y. The offset (4,-3,-1) turned back is (1,-3,4), and divided by
  // the scale (2,3,1) it gives a local position of (0.5,-1,4).
  expectNear(c.position(), {5, -1, 2});
  c.setRotation(euler(10, 20, 30));
  expectSameRotation(c.rotation(), euler(10, 20, 30));
  // With an uneven scale the round trip holds only if the inverse undoes the steps in reverse
  // order. Here (1,2,3) scales to (2,6,3), turns to (3,6,-2) and moves to (4,8,1), and then has to
  // come all the way back.
  expectNear(p.inverseTransformPoint(p.transformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(ObjectTest, ReparentingKeepsTheWorldPlacementOrTheLocalOneWhenAsked) {
  rt::GameObject& parent = engine.createObject("P");
  parent.transform().setLocalPosition({1, 2, 3});
  parent.transform().setLocalEulerAngles({0, 0, 90});
  parent.transform().setLocalScale({2, 2, 2});
  rt::GameObject& a = engine.createObject("A");
  rt::GameObject& b = engine.createObject("B");
  // Both start with the same placement, so the second argument of setParent alone accounts for the
  // different outcomes.
  for (rt::GameObject* g : {&a, &b}) {
    g->transform().setLocalPosition({5, 0, 0});
    g->transform().setLocalEulerAngles({0, 0, 45});
  }

  a.transform().setParent(&parent.transform(), true);
  EXPECT_EQ(a.transform().parent(), &parent.transform());
  expectNear(a.transform().position(), {5, 0, 0});
  expectSameRotation(a.transform().rotation(), euler(0, 0, 45));
  expectNear(a.transform().lossyScale(), {1, 1, 1});
  // The parent doubles sizes, so keeping a world scale of 1 takes a local scale of one half.
  expectNear(a.transform().localScale(), {0.5f, 0.5f, 0.5f});
  expectNear(a.transform().localPosition(), {-1, -2, -1.5f});  // (4,-2,-3) turned back 90 degrees, halved

  b.transform().setParent(&parent.transform(), false);
  expectNear(b.transform().localPosition(), {5, 0, 0});
  // The local position stays at (5,0,0) and the world one moves: scaled to (10,0,0), turned to
  // (0,10,0), then shifted by (1,2,3).
  expectNear(b.transform().position(), {1, 12, 3});

  // Leaving the parent with the world placement kept has to undo the halved scale, so local and
  // world values agree again.
  a.transform().setParent(nullptr, true);
  EXPECT_EQ(a.transform().parent(), nullptr);
  expectNear(a.transform().position(), {5, 0, 0});
  expectNear(a.transform().localScale(), {1, 1, 1});
  EXPECT_EQ(engine.find("A"), &a);  // a scene root again
  // Only B is left, because A's departure must also take it off the parent's list.
  ASSERT_EQ(parent.transform().children().size(), 1u);
  EXPECT_EQ(b.path(), "P/B");
}

TEST_F(ObjectTest, ReparentingUnderAHiddenParentRunsTheDisableHook) {
  rt::GameObject& hidden = engine.createObject("Hidden");
  hidden.setActive(false);
  rt::GameObject& go = engine.createObject("G");
  go.addComponent<Probe>();
  // Adding the probe to a visible object has already run its create and enable hooks. Those lines
  // are dropped here.
  trace.clear();
  // The object's own active flag is never touched in this test. The change of ancestors alone
  // decides whether it is shown, and the hook runs inside setParent without waiting for a step.
  go.transform().setParent(&hidden.transform());
  EXPECT_FALSE(go.activeInHierarchy());
  EXPECT_EQ(trace, std::vector<std::string>{"disable G"});
  go.transform().setParent(nullptr);
  EXPECT_EQ(trace, (std::vector<std::string>{"disable G", "enable G"}));
}

TEST_F(ObjectTest, CloningCopiesChildrenAndRegisteredFieldsAtTheGivenPlacement) {
  rt::GameObject& outsider = engine.createObject("Outsider");
  rt::GameObject& orig = engine.createObject("Orig");
  orig.setTag("Tagged");
  rt::GameObject& kid = engine.createObject("Kid", &orig);
  rt::GameObject& grandkid = engine.createObject("Grandkid", &kid);
  // Hidden so that the clone has an active flag other than the usual one to carry over.
  grandkid.setActive(false);
  kid.transform().setLocalPosition({1, 0, 0});
  Probe& kidProbe = kid.addComponent<Probe>();
  Settings& s = orig.addComponent<Settings>();
  s.count = 7;
  s.speed = 2.5f;
  s.label = "hello";
  s.flag = true;
  s.inside = &grandkid;
  s.outside = &outsider;
  s.probe = &kidProbe;
  s.hiddenCount = 3;
  // Set to something other than its default, or the later check for 0 could not tell a skipped
  // field from a copied one.
  s.unregistered = 9;
  orig.addComponent<Other>().setEnabled(false);
  // Drops the hooks of building the original, so that what follows belongs to the clone alone.
  trace.clear();

  rt::GameObject& clone = engine.instantiate(orig, {10, 0, 0}, euler(0, 0, 90));
  EXPECT_NE(&clone, &orig);
  EXPECT_EQ(clone.name(), "Orig");
  EXPECT_EQ(clone.tag(), "Tagged");
  expectNear(clone.transform().position(), {10, 0, 0});
  expectSameRotation(clone.transform().rotation(), euler(0, 0, 90));
  rt::GameObject* cloneKid = clone.findChild("Kid");
  ASSERT_NE(cloneKid, nullptr);
  ASSERT_NE(cloneKid, &kid);
  // The kid's local (1,0,0), turned 90 degrees about z, is (0,1,0). Added to the clone's (10,0,0)
  // it gives (10,1,0).
  expectNear(cloneKid->transform().position(), {10, 1, 0});
  rt::GameObject* cloneGrandkid = cloneKid->findChild("Grandkid");
  ASSERT_NE(cloneGrandkid, nullptr);
  EXPECT_FALSE(cloneGrandkid->activeSelf());

  Settings* cs = clone.getComponent<Settings>();
  ASSERT_NE(cs, nullptr);
  // Rules out finding the original's component, against which every value check below would pass
  // for nothing.
  ASSERT_NE(cs, &s);
  EXPECT_EQ(cs->count, 7);
  EXPECT_EQ(cs->speed, 2.5f);
  EXPECT_EQ(cs->label, "hello");
  EXPECT_TRUE(cs->flag);
  EXPECT_EQ(cs->hiddenCount, 3);
  EXPECT_EQ(cs->unregistered, 0);
  // References into the cloned tree follow the clone; others stay.
  EXPECT_EQ(cs->inside.get(), cloneGrandkid);
  EXPECT_EQ(cs->outside.get(), &outsider);
  // A handle to a component is redirected like one to an object, here to the probe on the clone's
  // own kid.
  EXPECT_EQ(cs->probe.get(), cloneKid->getComponent<Probe>());
  ASSERT_NE(clone.getComponent<Other>(), nullptr);
  EXPECT_FALSE(clone.getComponent<Other>()->enabled());
  // The clone's components ran their own hooks; the original is untouched.
  EXPECT_EQ(trace, (std::vector<std::string>{"create Kid", "enable Kid"}));
  // Redirecting the references must write to the clone only. The original still points into its
  // own tree and has gained no child.
  EXPECT_EQ(s.inside.get(), &grandkid);
  EXPECT_EQ(orig.transform().children().size(), 1u);
  engine.step();
  // No frame has run in this test until the step above, so both probes were still waiting to start
  // and do so in the same frame.
  EXPECT_EQ(count("start Kid"), 2);  // the original's and the clone's

  // Under a parent, the position and rotation are world ones.
  rt::GameObject& holder = engine.createObject("Holder");
  holder.transform().setLocalPosition({0, 5, 0});
  rt::GameObject& underHolder = engine.instantiate(orig, {1, 1, 1}, euler(0, 0, 0), &holder.transform());
  EXPECT_EQ(underHolder.transform().parent(), &holder.transform());
  // The holder sits at (0,5,0), so had the given position been taken as local, the clone would
  // have ended up at (1,6,1).
  expectNear(underHolder.transform().position(), {1, 1, 1});
}

TEST_F(ObjectTest, ATemplateRunsNoHooksButItsClonesDo) {
  rt::GameObject& tmpl = engine.createDormant("Tmpl", nullptr, &engine.scenes().active(), true);
  tmpl.addComponent<Probe>();
  // No template flag is passed for the part. That it answers as a template below comes from the
  // parent it is made under.
  rt::GameObject& part = engine.createDormant("Part", &tmpl.transform(), nullptr);
  part.addComponent<Probe>();
  EXPECT_TRUE(part.isTemplate());
  engine.step();
  EXPECT_TRUE(trace.empty());
  rt::GameObject& clone = engine.instantiate(tmpl, {0, 0, 0}, rt::Quat::identity());
  EXPECT_FALSE(clone.isTemplate());
  ASSERT_NE(clone.findChild("Part"), nullptr);
  EXPECT_FALSE(clone.findChild("Part")->isTemplate());
  engine.step();
  // Create and enable run object by object, parent before child, during instantiate. The starts
  // wait for the step and then follow in the same order.
  EXPECT_EQ(trace, (std::vector<std::string>{"create Tmpl", "enable Tmpl", "create Part", "enable Part", "start Tmpl",
                                             "start Part"}));
}

TEST_F(ObjectTest, ClonesShareTheirOriginalsNameTagAndSortingLayerUntilOneIsChanged) {
  // A grid clones one block thousands of times: each clone holds a pointer to the original's texts, not a copy.
  rt::GameObject& orig = engine.createObject("Block");
  orig.setTag("Grid");
  orig.addComponent<rt::SpriteRenderer>().setSortingLayerName("Transitions");
  engine.createObject("Part", &orig);
  rt::GameObject& a = engine.instantiate(orig, {0, 0, 0}, rt::Quat::identity());
  // Cloned from a clone, so sharing has to reach back to the first original through more than one
  // generation.
  rt::GameObject& b = engine.instantiate(a, {1, 0, 0}, rt::Quat::identity());
  for (rt::GameObject* clone : {&a, &b}) {
    // Addresses are compared, not texts: a separate copy would have an equal text and pass
    // unnoticed.
    EXPECT_EQ(&clone->name(), &orig.name());
    EXPECT_EQ(&clone->tag(), &orig.tag());
    ASSERT_NE(clone->findChild("Part"), nullptr);
    EXPECT_EQ(&clone->findChild("Part")->name(), &orig.findChild("Part")->name());
    EXPECT_EQ(&clone->getComponent<rt::SpriteRenderer>()->sortingLayerName(),
              &orig.getComponent<rt::SpriteRenderer>()->sortingLayerName());
  }
  // The changes are spread over both clones: name and tag on the first, sorting layer on the
  // second. Each altered text thus has two other holders that must keep the old one.
  a.setName("Renamed");
  a.setTag("");
  b.getComponent<rt::SpriteRenderer>()->setSortingLayerName("Default");
  EXPECT_EQ(orig.name(), "Block");
  EXPECT_EQ(b.name(), "Block");
  EXPECT_EQ(a.name(), "Renamed");
  EXPECT_EQ(a.tag(), "");
  EXPECT_EQ(b.tag(), "Grid");
  EXPECT_EQ(orig.getComponent<rt::SpriteRenderer>()->sortingLayerName(), "Transitions");
  EXPECT_EQ(a.getComponent<rt::SpriteRenderer>()->sortingLayerName(), "Transitions");
  EXPECT_EQ(b.getComponent<rt::SpriteRenderer>()->sortingLayerName(), "Default");
  EXPECT_EQ(engine.find("Renamed"), &a);
}

TEST_F(ObjectTest, AddingAComponentAddsTheOneItRequiresFirst) {
  rt::GameObject& go = engine.createObject("G");
  // One call has to leave two components. The trace below shows that the required one had even
  // finished its create hook before the dependant's ran.
  Dependant& d = go.addComponent<Dependant>();
  EXPECT_EQ(go.components().size(), 2u);
  ASSERT_NE(go.getComponent<Needed>(), nullptr);
  EXPECT_EQ(d.getComponent<Needed>(), go.getComponent<Needed>());
  EXPECT_EQ(trace, (std::vector<std::string>{"create needed", "create dependant, needed present"}));

  rt::GameObject& has = engine.createObject("H");
  has.addComponent<Needed>();
  has.addComponent<Dependant>();
  EXPECT_EQ(has.components().size(), 2u);  // not added twice
}

TEST_F(ObjectTest, ComponentsKeepTheirOrderPastTheFirstTwoAndAsSomeAreRemoved) {
  rt::GameObject& go = engine.createObject("G");
  // A braced list is evaluated from left to right, so the vector holds the components in the order
  // they were added. Their addresses must stay valid while further ones are added, since they are
  // compared below.
  std::vector<rt::Component*> added = {&go.addComponent<Probe>(), &go.addComponent<Other>(), &go.addComponent<Probe>(),
                                       &go.addComponent<Other>(), &go.addComponent<Probe>()};
  auto listed = [&go] {
    std::vector<rt::Component*> out;
    for (const auto& c : go.components()) out.push_back(c.get());
    return out;
  };
  EXPECT_EQ(listed(), added);
  // Removed out of list order, at positions 1, 3 and 0, so closing the gaps must not disturb the
  // order of the survivors at 2 and 4. The list is read only after the step that ends the frame.
  engine.destroy(*added[1]);
  engine.destroy(*added[3]);
  engine.destroy(*added[0]);
  engine.step();
  EXPECT_EQ(listed(), (std::vector<rt::Component*>{added[2], added[4]}));
  // Of the three components removed only the first is a Probe, and the others write no line.
  EXPECT_EQ(count("destroy G"), 1) << "the first probe's destroy hook ran once";
  EXPECT_EQ(go.getComponent<Other>(), nullptr);
  // Joins at the end of the list rather than filling a place left by a removed component.
  rt::Component& more = go.addComponent<Other>();
  EXPECT_EQ(listed(), (std::vector<rt::Component*>{added[2], added[4], &more}));
  EXPECT_EQ(go.getComponent<Other>(), &more);
  engine.destroy(go);
  engine.step();
  // The one from before plus the two probes that were still on the object.
  EXPECT_EQ(count("destroy G"), 3);
}

TEST_F(ObjectTest, FindLooksUpObjectsByNameAtAnyDepth) {
  rt::GameObject& root = engine.createObject("Root");
  rt::GameObject& mid = engine.createObject("Mid", &root);
  rt::GameObject& deep = engine.createObject("Deep", &mid);
  deep.setActive(false);
  EXPECT_EQ(engine.find("Root"), &root);
  EXPECT_EQ(engine.find("Deep"), &deep);  // hidden objects are found too
  EXPECT_EQ(engine.find("Nobody"), nullptr);
  EXPECT_EQ(root.findChild("Mid"), &mid);
  EXPECT_EQ(root.findChild("Deep"), nullptr);  // children only
  EXPECT_EQ(deep.path(), "Root/Mid/Deep");
  engine.destroy(mid);
  // No step has run since the destroy call. A marked object and everything below it drop out of
  // lookups at once.
  EXPECT_EQ(engine.find("Deep"), nullptr);
  EXPECT_EQ(root.findChild("Mid"), nullptr);
}

TEST_F(ObjectTest, FindObjectOfTypeSeesOnlyActiveEnabledLiveComponents) {
  struct Case {
    const char* what;
    std::function<void(rt::GameObject&, Other&)> act;
    bool found;
  };
  const Case cases[] = {
      {"active and enabled", [](rt::GameObject&, Other&) {}, true},
      {"object hidden", [](rt::GameObject& g, Other&) { g.setActive(false); }, false},
      {"parent hidden", [](rt::GameObject& g, Other&) { g.transform().parent()->gameObject().setActive(false); }, false},
      {"component disabled", [](rt::GameObject&, Other& o) { o.setEnabled(false); }, false},
      {"object destroyed this frame", [this](rt::GameObject& g, Other&) { engine.destroy(g); }, false},
      {"component destroyed this frame", [this](rt::GameObject&, Other& o) { engine.destroy(o); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::GameObject& parent = engine.createObject("Parent");
    rt::GameObject& go = engine.createObject("G", &parent);
    Other& o = go.addComponent<Other>();
    c.act(go, o);
    // Asked straight after the change without a step between, so hiding, disabling and destroying
    // must each take effect on the search immediately.
    EXPECT_EQ(engine.findObjectOfType<Other>(), c.found ? &o : nullptr);
    // The rows share one engine. Without this removal and the step after it, a component from an
    // earlier row could answer the next row's search.
    engine.destroy(parent);
    engine.step();
  }
}

TEST_F(ObjectTest, DestructionRunsDisableAndDestroyHooksOnceAtTheEndOfTheFrame) {
  struct Case {
    const char* what;
    std::function<void(rt::Engine&, rt::GameObject& parent, rt::GameObject& child)> act;
  };
  const Case cases[] = {
      {"the parent", [](rt::Engine& e, rt::GameObject& p, rt::GameObject&) { e.destroy(p); }},
      {"the parent twice", [](rt::Engine& e, rt::GameObject& p, rt::GameObject&) { e.destroy(p); e.destroy(p); }},
      {"the child, then the parent", [](rt::Engine& e, rt::GameObject& p, rt::GameObject& c) { e.destroy(c); e.destroy(p); }},
      {"the parent, then the child", [](rt::Engine& e, rt::GameObject& p, rt::GameObject& c) { e.destroy(p); e.destroy(c); }},
      {"the components, then the objects",
       [](rt::Engine& e, rt::GameObject& p, rt::GameObject& c) {
         // Afterwards only the parent is destroyed by name, so the child's probe is reached twice:
         // once directly and once through the tree.
         e.destroy(*c.getComponent<Probe>());
         e.destroy(*p.getComponent<Probe>());
         e.destroy(p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::GameObject& parent = engine.createObject("P");
    rt::GameObject& child = engine.createObject("C", &parent);
    parent.addComponent<Probe>();
    child.addComponent<Probe>();
    // Brings both probes through start before the trace is cleared, so that disable and destroy
    // hooks are both due.
    engine.step();
    trace.clear();
    c.act(engine, parent, child);
    // Destroying only marks the objects. A hook run inside the call would show up here.
    EXPECT_TRUE(trace.empty());
    engine.step();
    // Each line exactly once, however often and in whatever order the objects were marked. The
    // order of the hooks among themselves is not checked.
    for (const char* line : {"disable P", "destroy P", "disable C", "destroy C"}) EXPECT_EQ(count(line), 1) << line;
    EXPECT_EQ(engine.find("P"), nullptr);
  }
}

TEST_F(ObjectTest, ObjectsMarkedToSurviveKeepTheirTreeAcrossSceneLoads) {
  engine.scenes().setSource(std::make_unique<TwoScenes>());
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  rt::GameObject& keeper = engine.createObject("Keeper");
  rt::GameObject& keeperKid = engine.createObject("KeeperKid", &keeper);
  keeperKid.addComponent<Probe>();
  rt::GameObject& other = engine.createObject("Other");
  other.addComponent<Probe>();
  rt::GameObject& otherKid = engine.createObject("OtherKid", &other);
  rt::Handle<rt::GameObject> hOther(&other), hOtherKid(&otherKid), hKeeper(&keeper);
  engine.dontDestroyOnLoad(keeperKid);  // marks the whole tree from its root
  int fixedSteps = 0;
  // The counter is passed as a parameter and not captured. A coroutine keeps its parameters in its
  // own frame, while captures would live in the lambda, a temporary that is gone after this
  // statement, long before the routine resumes.
  keeperKid.getComponent<Probe>()->startRoutine([](int* n) -> rt::Routine {
    for (;;) {
      co_await rt::NextFixedStep{};
      // Runs once for each fixed step the routine is resumed in. The loop has no end of its own,
      // so the count goes on as long as the routine is alive.
      ++*n;
    }
  }(&fixedSteps));

  ASSERT_TRUE(engine.scenes().loadScene("B"));
  // The results of loadScene are read only after this step, whereas those of loadSceneNow are read
  // straight after the call.
  engine.step(0.02);
  EXPECT_TRUE(hOther == nullptr);
  EXPECT_TRUE(hOtherKid == nullptr);
  EXPECT_FALSE(hKeeper == nullptr);
  EXPECT_EQ(count("destroy Other"), 1);
  EXPECT_EQ(count("destroy KeeperKid"), 0);
  EXPECT_EQ(count("destroy RootA"), 1);
  EXPECT_EQ(engine.find("KeeperKid"), &keeperKid);
  EXPECT_NE(engine.find("RootB"), nullptr);
  EXPECT_EQ(engine.find("RootA"), nullptr);
  // The routine lives on with its object.
  engine.step(0.02);
  // Two steps of 0.02 with one fixed step each. The load fell in the first, so a routine stopped
  // by the load could not have reached 2.
  EXPECT_EQ(fixedSteps, 2);
  // A second load, so surviving has to last beyond the first change of scene.
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  EXPECT_EQ(engine.find("Keeper"), &keeper);
}

namespace {

// Every write that changes what an object draws leaves a mark a drawer can tell by alone: its world counts the
// changes besides placements (World::drawChanges), its placement advances its version. A path that leaves neither
// would let a drawer that keeps what it drew show a stale frame.
TEST(DrawMarks, EveryWriteThatChangesTheDrawingLeavesAMark) {
  // The kid carries the renderer and hangs under a parent, so changes can also reach it from
  // above. The other object stands apart, to serve as a new parent or take a second renderer.
  struct Board {
    rt::Engine engine;
    rt::GameObject *parent, *kid, *other;
    rt::SpriteRenderer* renderer;
    Board() {
      parent = &engine.createObject("parent");
      kid = &engine.createObject("kid", parent);
      other = &engine.createObject("other");
      renderer = &kid->addComponent<rt::SpriteRenderer>();
      // Gets start-up out of the way, so that its marks fall before the counts a test reads.
      engine.step();
    }
  };
  // World requires the world's count to move and says nothing about the version. Placement
  // requires the kid's version to move and the world's count to stay as it was. Both requires the
  // two to move.
  enum class Mark { World, Placement, Both };
  struct Case {
    const char* what;
    std::function<void(Board&)> change;
    Mark mark;
  };
  const Case cases[] = {
      {"a local position", [](Board& b) { b.kid->transform().setLocalPosition({1, 0, 0}); }, Mark::Placement},
      {"a local rotation", [](Board& b) { b.kid->transform().setLocalRotation(rt::Quat::fromEuler({0, 0, 9})); },
       Mark::Placement},
      {"a local scale", [](Board& b) { b.kid->transform().setLocalScale({2, 2, 2}); }, Mark::Placement},
      {"local Euler angles", [](Board& b) { b.kid->transform().setLocalEulerAngles({0, 0, 9}); }, Mark::Placement},
      {"a world position", [](Board& b) { b.kid->transform().setPosition({1, 2, 3}); }, Mark::Placement},
      {"a world rotation", [](Board& b) { b.kid->transform().setRotation(rt::Quat::fromEuler({0, 0, 9})); },
       Mark::Placement},
      {"a new parent keeping the world placement",
       [](Board& b) {
         // Gives the new parent a scale of 2, so that keeping the world placement forces a new
         // local one. Under an unscaled parent at the origin the local values could stay as they
         // were.
         b.other->transform().setLocalScale({2, 2, 2});
         b.kid->transform().setParent(&b.other->transform());
       },
       Mark::Both},
      {"a new parent keeping the local placement", [](Board& b) { b.kid->transform().setParent(nullptr, false); },
       Mark::World},
      {"hidden", [](Board& b) { b.kid->setActive(false); }, Mark::World},
      {"its parent hidden", [](Board& b) { b.parent->setActive(false); }, Mark::World},
      {"a tag", [](Board& b) { b.kid->setTag("MainCamera"); }, Mark::World},
      {"a renderer switched off", [](Board& b) { b.renderer->setEnabled(false); }, Mark::World},
      {"a sprite", [](Board& b) { b.renderer->setSprite(std::make_shared<rt::Sprite>(rt::Sprite{"a", "a"})); },
       Mark::World},
      {"a sorting order", [](Board& b) { b.renderer->setSortingOrder(3); }, Mark::World},
      {"a sorting layer", [](Board& b) { b.renderer->setSortingLayerName("Front"); }, Mark::World},
      {"a field read as scene data",
       [](Board& b) {
         // Writes through the registered field instead of calling the setter here, the way scene
         // data arrives. The mark is owed on this path too.
         rt::FieldContext context;
         b.renderer->type().field("sortingOrder")->read(*b.renderer, 4, context);
       },
       Mark::World},
      {"a field copied",
       [](Board& b) {
         auto& copy = b.other->addComponent<rt::SpriteRenderer>();
         b.engine.step();
         // Adding the second renderer has already moved the count, which would satisfy the outer
         // check by itself. Reading it again here ties the mark to the copy.
         const uint64_t before = b.engine.world().drawChanges();
         b.renderer->type().field("sortingOrder")->copy(copy, *b.renderer, rt::CloneMap{});
         EXPECT_GT(b.engine.world().drawChanges(), before) << "the copy itself";
       },
       Mark::World},
      {"a component added", [](Board& b) { b.other->addComponent<rt::SpriteRenderer>(); }, Mark::World},
      {"an object made", [](Board& b) { b.engine.createObject("new"); }, Mark::World},
      {"a clone", [](Board& b) { b.engine.instantiate(*b.parent, {}, rt::Quat{}); }, Mark::World},
      {"an object destroyed", [](Board& b) { b.engine.destroy(*b.kid); }, Mark::World},
      {"a component destroyed", [](Board& b) { b.engine.destroy(*b.renderer); }, Mark::World},
      {"an object kept across loads", [](Board& b) { b.engine.dontDestroyOnLoad(*b.other); }, Mark::World},
      {"a scene added", [](Board& b) { b.engine.scenes().createScene("more"); }, Mark::World},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new board for each row, so one change cannot hide behind the marks of another.
    Board b;
    const uint64_t changes = b.engine.world().drawChanges();
    const uint32_t version = b.kid->transform().localStorage().version;
    c.change(b);
    // Compares two truths, so a change to the placement alone fails if it also moves the world's
    // count.
    EXPECT_EQ(b.engine.world().drawChanges() != changes, c.mark != Mark::Placement);
    if (c.mark != Mark::World) {
      EXPECT_NE(b.kid->transform().localStorage().version, version);
    }
  }
  // Frames in which nothing is written leave no mark, and setting the sprite already set is no change.
  Board b;
  b.renderer->setSprite(std::make_shared<rt::Sprite>(rt::Sprite{"a", "a"}));
  b.engine.step();
  const uint64_t changes = b.engine.world().drawChanges();
  const rt::SpriteRef same = b.renderer->sprite();
  // Sets the very reference just read back, not an equal sprite made anew. The steps around it
  // stand for idle frames.
  b.renderer->setSprite(same);
  b.engine.step();
  b.engine.step();
  EXPECT_EQ(b.engine.world().drawChanges(), changes);
}

// A world's counts never repeat those of an earlier world at the same index, so a drawer kept across engines
// cannot mistake one world's records for another's.
TEST(DrawMarks, ALaterWorldCountsFromPastAnEarlierOnesCounts) {
  uint64_t earlier = 0;
  uint32_t index = 0;
  {
    rt::Engine engine;
    engine.createObject("one");
    engine.createObject("two");
    // Read after two objects were made, while the later world makes none. It can be ahead only if
    // its count starts beyond this one.
    earlier = engine.world().drawChanges();
    index = engine.world().index();
  }
  rt::Engine later;
  // An ASSERT, because with a different index the comparison below would say nothing about the
  // case in question. The inner block has to end first, as that is what frees the index.
  ASSERT_EQ(later.world().index(), index) << "the freed index is taken again";
  EXPECT_GT(later.world().drawChanges(), earlier);
}

}  // namespace
