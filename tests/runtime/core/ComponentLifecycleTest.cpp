// Calls of the engine's public functions from inside every kind of hook: each is
// carried out at once, deferred to its step of the frame, or refused, as Engine.h
// lists them, and none reaches freed memory or a walked list out of step (the
// sanitizer build runs these too). Also the teardown of many roots at once.
#include "runtime/core/ComponentLifecycle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/Renderer.h"

namespace {

// Counts its hooks; one of the components the walks go over.
struct Ticker : rt::Component {
  // The operation name registered here is the string that invoke("Tick", 0) and callOperation look
  // for in the cases below.
  static void Reflect(rt::TypeBuilder<Ticker>& t) {
    t.name("LifecycleTestTicker");
    t.op("Tick", &Ticker::Tick);
  }
  // updates carries most of the checks: it grows by one per frame, so a component skipped or
  // visited twice shows as a difference other than the number of steps taken.
  int updates = 0, fixedSteps = 0, quits = 0, destroys = 0, ticks = 0;
  void Tick() { ++ticks; }

 protected:
  void onUpdate() override { ++updates; }
  void onFixedUpdate() override { ++fixedSteps; }
  void onApplicationQuit() override { ++quits; }
  void onDestroy() override { ++destroys; }
};

// The places from which the action can run. The first eight are Actor's overrides; the others
// reach fire through a subscription, a routine, a delayed call, the renderer or a walk. A new
// value needs a call of fire, an entry in kHooks, a name in hookName and, unless plain frames
// bring it about, a case in World::trigger.
enum class Hook {
  Creation, Enable, StartUp, FixedStep, Frame, Disable, Destroy, Quit,
  Tap, RoutineStep, RoutineCondition, DelayedCall, Drawing, ForEachObject, SceneLoaded,
};
constexpr Hook kHooks[] = {Hook::Creation, Hook::Enable,        Hook::StartUp,          Hook::FixedStep,
                           Hook::Frame,    Hook::Disable,       Hook::Destroy,          Hook::Quit,
                           Hook::Tap,      Hook::RoutineStep,   Hook::RoutineCondition, Hook::DelayedCall,
                           Hook::Drawing,  Hook::ForEachObject, Hook::SceneLoaded};

const char* hookName(Hook h) {
  switch (h) {
    case Hook::Creation: return "creation hook";
    case Hook::Enable: return "enable hook";
    case Hook::StartUp: return "start-up";
    case Hook::FixedStep: return "fixed-step hook";
    case Hook::Frame: return "frame hook";
    case Hook::Disable: return "disable hook";
    case Hook::Destroy: return "destroy hook";
    case Hook::Quit: return "application-quit hook";
    case Hook::Tap: return "tap";
    case Hook::RoutineStep: return "routine step";
    case Hook::RoutineCondition: return "routine condition";
    case Hook::DelayedCall: return "delayed call";
    case Hook::Drawing: return "drawing";
    case Hook::ForEachObject: return "forEachObject callback";
    case Hook::SceneLoaded: return "scene-loaded notification";
  }
  // The switch has no default, so a compiler can warn about a hook without a name; this return
  // serves values outside the enum.
  return "?";
}

struct World;
// Routines and hooks have no parameter through which to receive the world, so fire finds it here.
// One World may exist at a time: the constructor sets the pointer and the destructor clears it.
World* g_world = nullptr;
void fire(Hook from);

// Runs the action under test from the one hook it is told to.
struct Actor : rt::Component {
  static void Reflect(rt::TypeBuilder<Actor>& t) {
    t.name("LifecycleTestActor");
    t.op("Act", &Actor::Act);
  }
  void Act() { fire(Hook::DelayedCall); }

 protected:
  // Actor passes its hooks on without looking at which one is under test; fire compares the kind
  // with World::where and ignores the rest.
  void onCreate() override { fire(Hook::Creation); }
  void onEnable() override { fire(Hook::Enable); }
  void onStart() override { fire(Hook::StartUp); }
  void onFixedUpdate() override { fire(Hook::FixedStep); }
  void onUpdate() override { fire(Hook::Frame); }
  void onDisable() override { fire(Hook::Disable); }
  void onDestroy() override { fire(Hook::Destroy); }
  void onApplicationQuit() override { fire(Hook::Quit); }
};

rt::Routine fireAfterAFrame() {
  // The wait stands before fire so that the action runs when the engine resumes the routine, not
  // when the routine is started.
  co_await rt::WaitSeconds{0};
  fire(Hook::RoutineStep);
}

rt::Routine fireInACondition() {
  co_await rt::WaitUntil{[] {
    fire(Hook::RoutineCondition);
    // True ends the wait at the check that ran the action, so the routine finishes instead of
    // being polled further.
    return true;
  }};
}

rt::Routine flagAfterAFrame(bool* flag) {
  co_await rt::WaitSeconds{0};
  *flag = true;
}

rt::Routine waitForever() {
  // Never ends by itself, so when longRoutine is found not running, something must have stopped
  // it.
  for (;;) co_await rt::WaitSeconds{1000};
}

// The scene "Next" holds one object, "FromNext".
class NextSource : public rt::SceneSource {
 public:
  int count() const override { return 1; }
  std::string name(int index) const override { return index == 0 ? "Next" : ""; }
  // One scene at index 0; -1 answers a name this source does not know.
  int indexOf(std::string_view n) const override { return n == "Next" ? 0 : -1; }
  bool build(rt::Engine& engine, int, rt::Scene& scene) override {
    // Unlike the World's roots, this object is not marked to survive. It carries a Ticker, so a
    // loaded scene adds to the walks as well.
    engine.createDormant("FromNext", nullptr, &scene).addComponent<Ticker>();
    return true;
  }
};

struct FireRenderer : rt::Renderer {
  void draw(rt::Stage&) override { fire(Hook::Drawing); }
};

// A few objects whose components the walks go over, an actor among them, and a dormant tree; every root is marked
// to survive, so that a scene load leaves them.
struct World {
  rt::Engine engine;
  // where, action and fired arm the world together: fire runs action at the first hook of kind
  // where and sets fired. Putting fired back to false arms it again, which the test of two calls
  // in a row does with a new where and action.
  Hook where;
  std::function<void(World&)> action;
  bool fired = false;
  rt::Handle<Ticker> before, victimTicker, after;
  rt::Handle<rt::GameObject> victim, victimChild, actorObject, spare, dormant, dormantChild;
  rt::Handle<Actor> actor;
  // Kept beside the handle because the handle reads none once destruction has begun, while a call
  // from the destroy hook still needs the object.
  rt::GameObject* actorRaw = nullptr;
  FireRenderer renderer;
  bool flag = false;
  rt::RoutineRef longRoutine;

  explicit World(Hook h) : where(h) {
    // Set before any component is added, so that hooks run from here on can find their world.
    g_world = this;
    engine.scenes().setSource(std::make_unique<NextSource>());
    before = &root("Before").addComponent<Ticker>();
    rt::GameObject& v = root("Victim");
    victim = &v;
    victimTicker = &v.addComponent<Ticker>();
    rt::GameObject& vc = engine.createObject("VictimChild", &v);
    victimChild = &vc;
    vc.addComponent<Ticker>();
    actorRaw = &root("Actor");
    actorObject = actorRaw;
    // Adding the component is what brings about its creation and enable hooks. For those two the
    // actor is left to trigger, because the test assigns action only after this constructor has
    // returned.
    if (where != Hook::Creation && where != Hook::Enable) actor = &actorObject->addComponent<Actor>();
    // The dormant tree's components come between the actor's and the last ticker's in the walks: freeing them from
    // a hook at once would shift the last ticker under the walk's cached length (it would run twice).
    rt::GameObject& d = engine.createDormant("Dormant", nullptr, &engine.scenes().active());
    d.addComponent<Ticker>();
    rt::GameObject& dc = engine.createDormant("DormantChild", &d.transform(), nullptr);
    dc.addComponent<Ticker>();
    engine.dontDestroyOnLoad(d);
    dormant = &d;
    dormantChild = &dc;
    after = &root("After").addComponent<Ticker>();
    spare = &root("Spare");
    longRoutine = before->startRoutine(waitForever());
  }
  // The body of the destructor runs before the members are destroyed. The disable and destroy
  // hooks that the engine runs while shutting down therefore find no world in fire and do nothing.
  ~World() { g_world = nullptr; }

  rt::GameObject& root(const std::string& name) {
    rt::GameObject& g = engine.createObject(name);
    engine.dontDestroyOnLoad(g);
    return g;
  }

  // Brings about the hook under test, which runs the action once.
  void trigger() {
    // Some cases reach the hook within the call made here, as forEachObject does; others only
    // prepare it for a coming frame. An actor hook such as the frame hook needs no preparation,
    // since the constructor has already added the actor.
    switch (where) {
      case Hook::Creation:
      case Hook::Enable: actor = &actorObject->addComponent<Actor>(); break;
      case Hook::Disable: actorObject->setActive(false); break;
      case Hook::Destroy: engine.destroy(*actorObject); break;
      case Hook::Quit: engine.quit(); break;
      case Hook::Tap:
        // Subscribed before the tap is sent, so that a listener is there when it is delivered.
        engine.taps().subscribe([](float, float) { fire(Hook::Tap); });
        engine.input().tap(1, 1);
        break;
      case Hook::RoutineStep: actor->startRoutine(fireAfterAFrame()); break;
      case Hook::RoutineCondition: actor->startRoutine(fireInACondition()); break;
      case Hook::DelayedCall: actor->invoke("Act", 0); break;
      case Hook::Drawing: engine.setRenderer(&renderer); break;
      // The callback runs for object after object, but fired lets the action run at the first one
      // only.
      case Hook::ForEachObject: engine.forEachObject([](rt::GameObject&) { fire(Hook::ForEachObject); }); break;
      case Hook::SceneLoaded:
        engine.scenes().sceneLoaded().subscribe([](const rt::Scene&, rt::LoadMode) { fire(Hook::SceneLoaded); });
        // Called from outside any hook, where loading at once is allowed. The World's roots are
        // marked to survive and stay through it.
        engine.scenes().loadSceneNow(0);
        break;
      default: break;  // start-ups, fixed steps and frames come with the frames
    }
    // Steps until the action has run, five frames at most, so that a hook that never comes ends in
    // a failed check of fired and not in an endless loop. A frame as long as the fixed step gives
    // fixed steps their turn as well.
    for (int i = 0; i < 5 && !fired; ++i) engine.step(engine.fixedDeltaTime());
  }
};

void fire(Hook from) {
  World* w = g_world;
  if (!w || w->fired || w->where != from) return;
  // Set before the action runs: an action may bring about the same kind of hook again, and must
  // not be entered a second time from inside itself.
  w->fired = true;
  // The engine must know that it is inside a hook at this point, since deferring or refusing a
  // call rests on that.
  ASSERT_TRUE(w->engine.inHook());
  w->action(*w);
}

// One public call under test. act runs inside the hook and checks what must hold there and then;
// expect runs outside, once deferred work has had its frames. The test of two calls uses act
// alone, since a second call may undo what the first did.
struct Case {
  const char* name;
  std::function<void(World&)> act;     // from inside the hook; may check what holds at once
  std::function<void(World&)> expect;  // two frames later
};

rt::GameObject* childNamed(rt::GameObject& g, const std::string& name) { return g.findChild(name); }

const std::vector<Case>& cases() {
  // Built once and used for a great many worlds, so the entries capture nothing and keep their
  // state in the World passed in, as the routine case does with flag.
  static const std::vector<Case> table = {
      {"destroy an object",
       [](World& w) {
         w.engine.destroy(*w.victim);
         EXPECT_TRUE(w.victim == nullptr) << "handles are none at once";
         EXPECT_TRUE(w.victimChild == nullptr);
       },
       [](World& w) { EXPECT_TRUE(w.victim == nullptr && w.victimChild == nullptr); }},
      {"destroy its own object",
       [](World& w) {
         w.engine.destroy(*w.actorRaw);  // in its destroy hook, its handle is none already
         EXPECT_TRUE(w.actorObject == nullptr);
       },
       [](World& w) { EXPECT_TRUE(w.actor == nullptr); }},
      {"destroy a component",
       [](World& w) { w.engine.destroy(*w.victimTicker); },
       [](World& w) {
         // Destroying the component takes its handle alone; the object that held it stays.
         EXPECT_TRUE(w.victimTicker == nullptr);
         EXPECT_TRUE(w.victim != nullptr);
       }},
      {"discard a dormant tree",
       [](World& w) {
         w.engine.discardDormant(*w.dormant);
         EXPECT_TRUE(w.dormant == nullptr && w.dormantChild == nullptr);
       },
       [](World& w) { EXPECT_TRUE(w.dormant == nullptr && w.dormantChild == nullptr); }},
      {"request a scene load",
       [](World& w) { EXPECT_TRUE(w.engine.scenes().loadScene("Next")); },
       [](World& w) {
         // The call in the hook only requested the load, so the object of the new scene is looked
         // for after the frames that carry it out.
         ASSERT_NE(w.engine.find("FromNext"), nullptr);
         EXPECT_TRUE(w.victim != nullptr) << "the world survives loads";
       }},
      {"create an object with a component",
       [](World& w) { w.engine.createObject("Made").addComponent<Ticker>(); },
       [](World& w) {
         rt::GameObject* made = w.engine.find("Made");
         ASSERT_NE(made, nullptr);
         EXPECT_GT(made->getComponent<Ticker>()->updates, 0);
       }},
      {"clone an object",
       [](World& w) { w.engine.instantiate(*w.victim, {1, 0, 0}, rt::Quat::identity(), &w.spare->transform()); },
       [](World& w) {
         // The clone has the same name as its original. Looking under spare, where it was
         // attached, tells the two apart, which a search of the whole engine by name would not.
         rt::GameObject* clone = childNamed(*w.spare, "Victim");
         ASSERT_NE(clone, nullptr);
         EXPECT_GT(clone->getComponent<Ticker>()->updates, 0);
         EXPECT_NE(childNamed(*clone, "VictimChild"), nullptr);
       }},
      {"hide an object",
       [](World& w) { w.victim->setActive(false); },
       [](World& w) { EXPECT_FALSE(w.victimTicker->isActiveAndEnabled()); }},
      {"switch a component off",
       [](World& w) { w.victimTicker->setEnabled(false); },
       [](World& w) { EXPECT_FALSE(w.victimTicker->isActiveAndEnabled()); }},
      {"wake a dormant tree",
       [](World& w) { w.engine.activate(*w.dormant); },
       [](World& w) { EXPECT_GT(w.dormantChild->getComponent<Ticker>()->updates, 0); }},
      {"start a routine",
       [](World& w) { w.after->startRoutine(flagAfterAFrame(&w.flag)); },
       [](World& w) { EXPECT_TRUE(w.flag); }},
      {"stop routines",
       [](World& w) { w.before->stopAllRoutines(); },
       [](World& w) { EXPECT_FALSE(w.longRoutine.running()); }},
      {"schedule a delayed call",
       [](World& w) { w.after->invoke("Tick", 0); },
       [](World& w) { EXPECT_EQ(w.after->ticks, 1); }},
      {"mark an object to survive",
       [](World& w) { w.engine.dontDestroyOnLoad(w.engine.createObject("Keeper")); },
       [](World& w) {
         // The name alone would not prove the mark: the object has to be among the roots that are
         // kept through a scene load.
         auto& roots = w.engine.scenes().survivors().roots;
         EXPECT_TRUE(std::find(roots.begin(), roots.end(), w.engine.find("Keeper")) != roots.end());
       }},
      {"walk the objects, making and destroying some",
       [](World& w) {
         EXPECT_EQ(w.engine.find("Victim"), w.victim.get());
         int seen = 0;
         w.engine.forEachObject([&](rt::GameObject& g) {
           ++seen;
           // Adds a child to the object being visited, while the next branch destroys the one
           // being visited: both change the lists the walk is going over.
           if (g.name() == "Before") w.engine.createObject("MadeInWalk", &g);
           if (g.name() == "Victim") w.engine.destroy(g);
         });
         // A floor, not an exact count, because the live objects differ with the hook: in its
         // destroy hook, for one, the actor is already destroyed.
         EXPECT_GE(seen, 6);
       },
       [](World& w) {
         EXPECT_TRUE(w.victim == nullptr);
         EXPECT_NE(w.engine.find("MadeInWalk"), nullptr);
       }},
      {"make an object or a component under one being destroyed",
       [](World& w) {
         // The reference is taken first because the handle reads none after destroy. The object
         // itself is still there to be named as a parent for the rest of the action.
         rt::GameObject& v = *w.victim;
         w.engine.destroy(v);
         rt::Handle<rt::GameObject> orphan = &w.engine.createObject("Orphan", &v);
         rt::Handle<Ticker> late = &v.addComponent<Ticker>();
         rt::Handle<rt::GameObject> clone = &w.engine.instantiate(*w.spare, {}, rt::Quat::identity(), &v.transform());
         EXPECT_TRUE(orphan == nullptr && late == nullptr && clone == nullptr) << "destroyed with their parent";
       },
       [](World& w) {
         EXPECT_TRUE(w.victim == nullptr);
         EXPECT_EQ(w.engine.find("Orphan"), nullptr);
       }},
      {"reparent a live object",
       [](World& w) { w.spare->transform().setParent(&w.victim->transform()); },
       [](World& w) { EXPECT_EQ(w.spare->transform().parent(), &w.victim->transform()); }},
      {"quit",
       [](World& w) { w.engine.quit(); },
       [](World& w) { EXPECT_EQ(w.before->quits, 1); }},
      {"stop one routine",
       [](World& w) { w.longRoutine.stop(); },
       [](World& w) { EXPECT_FALSE(w.engine.routines().running(w.longRoutine)); }},
      {"call an operation",
       [](World& w) { EXPECT_TRUE(w.engine.callOperation(*w.after, "Tick")); },
       [](World& w) { EXPECT_EQ(w.after->ticks, 1); }},
      {"build a scene of its own and wake it",
       [](World& w) {
         rt::Scene& scene = w.engine.scenes().createScene("Built");
         // The component is added while the tree is dormant and activate comes last, so the object
         // wakes complete.
         rt::GameObject& g = w.engine.createDormant("BuiltRoot", nullptr, &scene);
         g.addComponent<Ticker>();
         w.engine.activate(g);
       },
       [](World& w) {
         rt::GameObject* g = w.engine.find("BuiltRoot");
         ASSERT_NE(g, nullptr);
         EXPECT_GT(g->getComponent<Ticker>()->updates, 0);
       }},
      {"change the clock and the settings",
       [](World& w) {
         // The test's later frames ask for fixedDeltaTime again, so they run with the step set
         // here, and the tickers must still count one update per frame.
         w.engine.setFixedDeltaTime(0.01f);
         w.engine.setTimeScale(0.5f);
         w.engine.settings().setInt("fromHook", 7);
       },
       [](World& w) {
         EXPECT_EQ(w.engine.fixedDeltaTime(), 0.01f);
         EXPECT_EQ(w.engine.settings().getInt("fromHook"), 7);
       }},
  };
  return table;
}

}  // namespace

TEST(ComponentLifecycleTest, EveryAllowedCallFromEveryKindOfHookTakesItsDocumentedEffect) {
  // Counts the pairs that reached their end. With 15 hooks and 22 cases the total must be 330, so
  // a loop cut short cannot pass unnoticed.
  size_t ran = 0;
  for (Hook hook : kHooks) {
    for (const Case& c : cases()) {
      SCOPED_TRACE(std::string(c.name) + " from a " + hookName(hook));
      // A fresh engine for each pair, so that what one call destroys or reschedules cannot reach
      // the next.
      World w(hook);
      w.action = c.act;
      w.trigger();
      ASSERT_TRUE(w.fired);
      // The baseline is taken after trigger because the number of frames it needs depends on the
      // hook. Where the constructor added the actor, before comes ahead of it in the walk and
      // after behind it, so a walk that is cut short or repeats an entry shows in one of the two.
      int beforeUpdates = w.before->updates, afterUpdates = w.after->updates;
      w.engine.step(w.engine.fixedDeltaTime());
      w.engine.step(w.engine.fixedDeltaTime());
      EXPECT_FALSE(w.engine.inHook());
      EXPECT_EQ(w.before->updates, beforeUpdates + 2) << "the frames go on";
      EXPECT_EQ(w.after->updates, afterUpdates + 2);
      c.expect(w);
      ++ran;
    }
  }
  EXPECT_EQ(ran, std::size(kHooks) * cases().size());
}

TEST(ComponentLifecycleDeathTest, LoadingAtOnceOrRunningAFrameFromAnyKindOfHookIsRefused) {
  struct Refused {
    const char* name;
    std::function<void(World&)> act;
    const char* message;
  };
  const Refused refused[] = {
      {"load a scene at once", [](World& w) { w.engine.scenes().loadSceneNow(0); }, "cannot be loaded at once inside a hook"},
      {"carry out a requested load",
       [](World& w) {
         // loadScene only puts the request down, which a hook may do; it is performing the request
         // on the spot that must be refused.
         w.engine.scenes().loadScene(0);
         w.engine.scenes().performRequestedLoad();
       },
       "cannot be loaded at once inside a hook"},
      {"run a frame", [](World& w) { w.engine.step(); }, "frames do not nest"},
  };
  for (Hook hook : kHooks)
    for (const Refused& r : refused) {
      SCOPED_TRACE(std::string(r.name) + " from a " + hookName(hook));
      // EXPECT_DEATH runs the block in a child process, so the World is built and lost there and
      // the loop goes on in a process that never had one.
      EXPECT_DEATH(
          {
            World w(hook);
            w.action = r.act;
            w.trigger();
          },
          r.message);
    }
}

TEST(ComponentLifecycleDeathTest, ReparentingIntoOrOutOfATreeBeingDestroyedIsRefused) {
  // Either would free a live object without its final hooks, or keep a destroyed one past the frame.
  EXPECT_DEATH(
      {
        World w(Hook::Frame);
        rt::GameObject& victim = *w.victim;
        w.engine.destroy(victim);
        w.spare->transform().setParent(&victim.transform());
      },
      "cannot parent an object under one that is being destroyed");
  // No trigger here: the calls are made from outside a hook, so the refusal does not depend on
  // being in one. child is taken as a reference before the destroy, after which its handle would
  // read none.
  EXPECT_DEATH(
      {
        World w(Hook::Frame);
        rt::GameObject& child = *w.victimChild;
        w.engine.destroy(*w.victim);
        child.transform().setParent(nullptr);
      },
      "cannot reparent an object that is being destroyed");
}

namespace {
// The names of the live objects in scene order, depth first.
std::vector<std::string> objectNames(rt::Engine& e) {
  std::vector<std::string> out;
  // The walk visits a parent before its children, so the list shows both which objects are left
  // and their order.
  e.forEachObject([&](rt::GameObject& g) { out.push_back(g.name()); });
  return out;
}

// Counts destroy hooks across objects.
struct Counted : rt::Component {
  static void Reflect(rt::TypeBuilder<Counted>& t) { t.name("LifecycleTestCounted"); }
  // Shared by all instances and kept for the whole run of the program, so a test that reads it
  // must first set it to 0.
  static inline int destroyed = 0;

 protected:
  void onDestroy() override { ++destroyed; }
};
}  // namespace

TEST(ComponentLifecycleTest, TearingDownManyRootsAndChildrenAtOnceKeepsTheRestInOrder) {
  constexpr int kRoots = 2000;
  rt::Engine engine;
  Counted::destroyed = 0;
  std::vector<rt::GameObject*> roots, children;
  for (int i = 0; i < kRoots; ++i) {
    roots.push_back(&engine.createObject("R" + std::to_string(i)));
    roots.back()->addComponent<Counted>();
  }
  rt::GameObject& parent = *roots[0];
  for (int i = 0; i < kRoots; ++i) {
    // These are made after all the roots, yet belong to the first one, so the expected order
    // cannot simply be the order of creation.
    children.push_back(&engine.createObject("C" + std::to_string(i), &parent));
    children.back()->addComponent<Counted>();
  }
  // Every odd root and every odd child; a child of root 2 first, then root 2 itself (the child goes with it).
  rt::GameObject& grandchild = engine.createObject("G", roots[2]);
  grandchild.addComponent<Counted>();
  // The child is destroyed ahead of its parent, so tearing down root 2 comes upon an object
  // already destroyed, whose hook must not run again.
  engine.destroy(grandchild);
  engine.destroy(*roots[2]);
  for (int i = 1; i < kRoots; i += 2) {
    engine.destroy(*roots[i]);
    engine.destroy(*children[i]);
  }
  engine.step();

  // Depth first: R0, then its remaining children C0, C2 and so on, then the even roots from R4,
  // since R2 was destroyed.
  std::vector<std::string> expected{"R0"};
  for (int i = 0; i < kRoots; i += 2) expected.push_back("C" + std::to_string(i));
  for (int i = 4; i < kRoots; i += 2) expected.push_back("R" + std::to_string(i));
  EXPECT_EQ(objectNames(engine), expected);
  // 1000 even roots less R2 leaves 999; R0 keeps its 1000 even children.
  EXPECT_EQ(engine.scenes().active().roots.size(), static_cast<size_t>(kRoots / 2 - 1));
  EXPECT_EQ(parent.transform().children().size(), static_cast<size_t>(kRoots / 2));
  // 1000 odd roots, 1000 odd children, R2 and its child G: 2002 hooks.
  EXPECT_EQ(Counted::destroyed, kRoots + 2) << "each destroyed component's hook ran once";
}

TEST(ComponentLifecycleTest, DiscardingADormantTreeInAFrameHookKeepsThatFramesWalkWhole) {
  // The dormant tree's components sit in the frame walk between the actor and the last ticker (see World).
  World w(Hook::Frame);
  w.action = [](World& w) {
    w.engine.discardDormant(*w.dormant);
    w.engine.createObject("Late").addComponent<Ticker>();
  };
  w.trigger();
  ASSERT_TRUE(w.fired);
  // The frame hook comes in the first frame, so trigger took one step and the counts below belong
  // to the very frame in which the tree was discarded.
  ASSERT_EQ(w.engine.frameCount(), 1u);
  EXPECT_EQ(w.after->updates, 1) << "the ticker after the actor ran once in that frame";
  EXPECT_EQ(w.engine.find("Late")->getComponent<Ticker>()->updates, 0) << "a component added during a walk joins the next";
  EXPECT_TRUE(w.dormant == nullptr);
}

TEST(ComponentLifecycleTest, TwoCallsInARowFromDifferentHooksLeaveTheFramesGoingOn) {
  // Each pair of calls: the first from every kind of hook, the second from the next frame or fixed-step hook of the
  // actor, so that the second finds the world as the first left it. A second call that uses what the first
  // destroyed ends with the runtime's error, logged.
  rt::LogCapture quiet;
  size_t ran = 0;
  for (Hook hook : kHooks)
    for (const Case& first : cases())
      for (const Case& second : cases())
        for (Hook then : {Hook::Frame, Hook::FixedStep}) {
          if (std::string(first.name) == "wake a dormant tree" && std::string(second.name) == "discard a dormant tree") {
            // Counted although skipped, so that the total at the end stays the plain product of
            // the loops.
            ++ran;  // a woken tree is no longer dormant: discarding it is a programmer error
            continue;
          }
          SCOPED_TRACE(std::string(first.name) + " from a " + hookName(hook) + ", then " + second.name + " from a " +
                       hookName(then));
          World w(hook);
          w.action = [&](World& w) {
            first.act(w);
            // Armed again only after first.act has returned: hooks that the first call brings
            // about on the spot still find fired set and cannot start the second.
            w.where = then;
            w.fired = false;
            // This assignment replaces the closure that is running, together with its captured
            // references, so it comes last and nothing captured is read after it.
            w.action = second.act;
          };
          w.trigger();
          // Frames in which the second call can happen. Whether it did is not asked, because after
          // a first call that destroys the actor none is left to make it. The check is that the
          // last ticker still gets exactly one update in the frame that follows.
          for (int i = 0; i < 3; ++i) w.engine.step(w.engine.fixedDeltaTime());
          int afterUpdates = w.after->updates;
          w.engine.step(w.engine.fixedDeltaTime());
          EXPECT_EQ(w.after->updates, afterUpdates + 1);
          quiet.clear();
          ++ran;
        }
  // 15 hooks, 22 first calls, 22 second calls and 2 later hooks make 14520 rounds.
  EXPECT_EQ(ran, std::size(kHooks) * cases().size() * cases().size() * 2);
}

TEST(ComponentLifecycleTest, ACloneMadeUnderAPartOfItsOriginalCopiesTheOriginalAsItWas) {
  // The clone is attached once whole, so it does not copy itself.
  rt::Engine engine;
  rt::GameObject& original = engine.createObject("Original");
  rt::GameObject& child = engine.createObject("Child", &original);
  child.addComponent<Ticker>();
  // The result is Original, Child, the clone, and the clone's own Child, one under the other. Had
  // the clone been attached while the copying went on, the walk over the original would have met
  // it under Child and copied it too.
  rt::GameObject& clone = engine.instantiate(original, {}, rt::Quat::identity(), &child.transform());
  EXPECT_EQ(clone.transform().parent(), &child.transform());
  ASSERT_EQ(clone.transform().children().size(), 1u);
  rt::GameObject& cloneChild = clone.transform().children()[0]->gameObject();
  EXPECT_EQ(cloneChild.name(), "Child");
  EXPECT_TRUE(cloneChild.transform().children().empty()) << "the original's child had no children when cloned";
  EXPECT_NE(cloneChild.getComponent<Ticker>(), nullptr);
  EXPECT_EQ(child.transform().children().size(), 1u);
}

namespace {
// Where Noted writes its lines; null turns the noting off, so a test can choose which hooks are
// recorded.
std::vector<std::string>* g_hookTrace = nullptr;

// Notes its disable and destroy hooks as "<hook> <object>.<label>".
struct Noted : rt::Component {
  static void Reflect(rt::TypeBuilder<Noted>& t) { t.name("LifecycleTestNoted"); }
  std::string label;

 protected:
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const char* hook) {
    if (g_hookTrace) g_hookTrace->push_back(std::string(hook) + " " + gameObject().name() + "." + label);
  }
};
}  // namespace

TEST(ComponentLifecycleTest, ATreesDisableAndDestroyHooksRunParentFirstThenChildrenInOrder) {
  // P{p1, p2} with children A{a} (itself with child A1{a1}) and B{b}: every walk goes depth first, an object's
  // components in order before its children, the children in order; each component's disable hook comes just
  // before its own destroy hook.
  const std::vector<std::string> hidden{"disable P.p1", "disable P.p2", "disable A.a", "disable A1.a1", "disable B.b"};
  const std::vector<std::string> destroyed{"disable P.p1", "destroy P.p1", "disable P.p2", "destroy P.p2",
                                           "disable A.a",  "destroy A.a",  "disable A1.a1", "destroy A1.a1",
                                           "disable B.b",  "destroy B.b"};
  struct Case {
    const char* name;
    std::function<void(rt::Engine&, rt::GameObject&)> act;  // null: the engine's shutdown destroys the tree
    // A reference to one of the two lists above, which live in the same test and so outlast the
    // table.
    const std::vector<std::string>& expected;
  };
  const Case table[] = {
      {"hide the parent", [](rt::Engine&, rt::GameObject& p) { p.setActive(false); }, hidden},
      {"destroy the parent",
       [](rt::Engine& e, rt::GameObject& p) {
         e.destroy(p);
         // The frame after the destroy gives any part of it that is left to the frame time to
         // happen before the trace is compared.
         e.step();
       },
       destroyed},
      {"shut the engine down", nullptr, destroyed},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> trace;
    {
      // The engine lives in an inner block, so its shutdown, which is the act of the last case,
      // comes before the trace is compared and while the trace still exists.
      rt::Engine engine;
      auto add = [](rt::GameObject& g, const char* label) { g.addComponent<Noted>().label = label; };
      rt::GameObject& p = engine.createObject("P");
      add(p, "p1");
      add(p, "p2");
      rt::GameObject& a = engine.createObject("A", &p);
      add(a, "a");
      add(engine.createObject("A1", &a), "a1");
      add(engine.createObject("B", &p), "b");
      // One frame runs before the noting begins, so the trace starts from a tree that is already
      // up and running.
      engine.step();
      g_hookTrace = &trace;
      if (c.act) {
        c.act(engine, p);
        // Stops the noting before the engine goes. After hiding the parent the whole tree is still
        // there, and its destroy hooks at shutdown would otherwise be added to the trace.
        g_hookTrace = nullptr;
      }
    }
    // For the shutdown case the noting had to stay on through the end of the block; cleared here
    // so that the pointer does not outlive this round's trace.
    g_hookTrace = nullptr;
    EXPECT_EQ(trace, c.expected);
  }
}
