// The frame loop: the order of one frame's steps, the game clock (fixed-step
// catch-up, the delta cap, time scale) and the error boundary around hooks.
#include "runtime/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <functional>
#include <string>
#include <vector>

#include "runtime/base/Log.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/Renderer.h"
#include "tests/support/EngineTrace.h"

using rt::LogCapture;
using rt::LogLevel;
using testsupport::note;

namespace {

// Records its lifecycle hooks as "<hook> <object name>"; with `ticks` set also
// its fixed-step and frame hooks. Tests hang extra work on the hooks.
struct Probe : rt::Component {
  static void Reflect(rt::TypeBuilder<Probe>& t) {
    t.name("EngineTestProbe");
    t.op("Ping", &Probe::Ping);
  }
  bool ticks = false;
  std::function<void()> atStart, atFixed, atFrame;
  std::vector<float> fixedDeltas, frameDeltas;

  void Ping() { note("call Ping " + gameObject().name()); }

 protected:
  void onCreate() override { note("create " + gameObject().name()); }
  void onEnable() override { note("enable " + gameObject().name()); }
  void onDisable() override { note("disable " + gameObject().name()); }
  void onDestroy() override { note("destroy " + gameObject().name()); }
  void onStart() override {
    note("start " + gameObject().name());
    if (atStart) atStart();
  }
  void onFixedUpdate() override {
    fixedDeltas.push_back(rt::Time::deltaTime());
    if (ticks) note("fixed " + gameObject().name());
    if (atFixed) atFixed();
  }
  void onUpdate() override {
    frameDeltas.push_back(rt::Time::deltaTime());
    if (ticks) note("update " + gameObject().name());
    if (atFrame) atFrame();
  }
};

// Raises the runtime's error (a use of an empty handle) in the hook it is told to.
struct Thrower : rt::Component {
  static void Reflect(rt::TypeBuilder<Thrower>& t) {
    t.name("EngineTestThrower");
    t.op("Boom", &Thrower::Boom);
  }
  std::string where;
  int reachedEnd = 0;

  void Boom() { fail("call"); }
  void fail(const std::string& hook) {
    if (where != hook) return;
    rt::Handle<rt::GameObject> none;
    note("before " + hook);
    (void)none->name();
    ++reachedEnd;
  }

 protected:
  void onStart() override { fail("start"); }
  void onFixedUpdate() override { fail("fixed"); }
  void onUpdate() override { fail("frame"); }
};

rt::Routine loopOnFixedSteps() {
  for (;;) {
    co_await rt::NextFixedStep{};
    note("routine after fixed step");
  }
}

rt::Routine noteAfterSeconds(float seconds, std::string line) {
  co_await rt::WaitSeconds{seconds};
  note(std::move(line));
}

rt::Routine noteWhenTrue(std::string line) {
  co_await rt::WaitUntil{[] { return true; }};
  note(std::move(line));
}

rt::Routine throwAfterFixedStep() {
  co_await rt::NextFixedStep{};
  rt::Handle<rt::GameObject> none;
  note("before routine");
  (void)none->name();
}

// One scene named "Next" whose content the test builds.
class OneSceneSource : public rt::SceneSource {
 public:
  explicit OneSceneSource(std::function<void(rt::Engine&, rt::Scene&)> fill) : fill_(std::move(fill)) {}
  int count() const override { return 1; }
  std::string name(int index) const override { return index == 0 ? "Next" : ""; }
  int indexOf(std::string_view n) const override { return n == "Next" ? 0 : -1; }
  bool build(rt::Engine& engine, int, rt::Scene& scene) override {
    fill_(engine, scene);
    return true;
  }

 private:
  std::function<void(rt::Engine&, rt::Scene&)> fill_;
};

// Sets a setting from its application-quit and destroy hooks, after the last frame's flush.
struct LateWriter : rt::Component {
  static void Reflect(rt::TypeBuilder<LateWriter>& t) { t.name("EngineTestLateWriter"); }

 protected:
  void onApplicationQuit() override { rt::Engine::current().settings().setInt("atQuit", 1); }
  void onDestroy() override { rt::Engine::current().settings().setInt("atDestroy", 2); }
};

struct TraceRenderer : rt::Renderer {
  void draw(rt::Stage& e) override { note(std::string("draw, settings ") + (e.settings().dirty() ? "unsaved" : "saved")); }
};

class EngineTest : public testsupport::TraceTest {};

Probe& addProbe(rt::Engine& e, const std::string& name, bool survive = false) {
  rt::GameObject& go = e.createObject(name);
  if (survive) e.dontDestroyOnLoad(go);
  return go.addComponent<Probe>();
}

}  // namespace

TEST_F(EngineTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
  rt::EngineConfig config;
  config.frameDelta = 0.02;
  rt::Engine e(config);
  TraceRenderer renderer;
  e.setRenderer(&renderer);
  e.scenes().setSource(std::make_unique<OneSceneSource>([](rt::Engine& engine, rt::Scene& scene) {
    note(std::string("scene build, settings ") + (engine.settings().dirty() ? "unsaved" : "saved"));
    engine.createDormant("S", nullptr, &scene).addComponent<Probe>();
  }));
  e.scenes().sceneLoaded().subscribe([](const rt::Scene& s, rt::LoadMode) { note("scene loaded " + s.name); });
  e.taps().subscribe([](float, float) { note("tap"); });

  Probe& r = addProbe(e, "R", true);
  r.ticks = true;
  rt::GameObject& victim = addProbe(e, "V").gameObject();
  addProbe(e, "O");  // left in the old scene: the scene load destroys it
  r.atStart = [&] {
    r.startRoutine(loopOnFixedSteps());
    r.startRoutine(noteAfterSeconds(0.01f, "timed routine"));
    r.startRoutine(noteWhenTrue("condition routine"));
    r.invoke("Ping", 0.01f);
  };
  e.step();  // frame 1: R starts; its waits fall due in frame 2

  // Frame 2 is twice as long: two fixed steps. The first creates F, which must
  // start before the second; the frame hook creates N, which must start before drawing.
  bool madeF = false;
  r.atFixed = [&] {
    if (madeF) return;
    madeF = true;
    addProbe(e, "F", true).ticks = true;
  };
  r.atFrame = [&] {
    e.destroy(victim);
    ASSERT_TRUE(e.scenes().loadScene("Next"));
    e.settings().setInt("k", e.settings().getInt("k") + 1);
    addProbe(e, "N", true);
  };
  addProbe(e, "B", true);  // added between frames: starts in the frame's first start-up pass
  e.input().tap(10, 20);
  trace.clear();
  e.step(0.04);

  const std::vector<std::string> expected{
      "tap",                                                    // 1. input and taps
      "start B",                                                // 2. pending start-ups
      "fixed R", "create F", "enable F", "routine after fixed step",  // 3. fixed step 1
      "start F", "fixed R", "fixed F", "routine after fixed step",    //    fixed step 2
      "update R", "create N", "enable N", "update F",           // 4. frame hooks
      "timed routine", "condition routine", "call Ping R",      // 5. timed work, delayed calls
      "disable V", "destroy V",                                 // 6. destruction
      "scene build, settings unsaved", "disable O", "destroy O", "create S", "enable S",
      "scene loaded Next",                                      // 7. scene load
      "start N", "start S",                                     // 8. flush, 9. start-ups
      "draw, settings saved",                                   //    then drawing
  };
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(e.fixedStepCount(), 3u);
}

TEST_F(EngineTest, FixedStepsCatchUpInLongFramesAndNoneRunInShortOnes) {
  struct Case {
    const char* what;
    double frameSeconds;
    int frames;
    uint64_t fixedSteps;
    float frameDelta;  // what deltaTime reads in the last frame's frame hooks
  };
  const Case cases[] = {
      {"a long frame catches up", 0.1, 1, 5, 0.1f},
      {"a short frame runs none", 0.005, 1, 0, 0.005f},
      {"short frames add up", 0.005, 4, 1, 0.005f},
      {"a second at 60 frames per second", 1.0 / 60, 60, 50, 1.0f / 60},
      {"a stall is capped at a third of a second", 5.0, 1, 16, 1.0f / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::Engine e;
    Probe& p = addProbe(e, "P");
    for (int i = 0; i < c.frames; ++i) e.step(c.frameSeconds);
    EXPECT_EQ(e.fixedStepCount(), c.fixedSteps);
    EXPECT_EQ(p.fixedDeltas.size(), c.fixedSteps);
    for (float d : p.fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
    ASSERT_EQ(p.frameDeltas.size(), static_cast<size_t>(c.frames));
    EXPECT_FLOAT_EQ(p.frameDeltas.back(), c.frameDelta);
  }
}

TEST_F(EngineTest, TimeScaleStopsOrSlowsGameTimeFixedStepsAndTimedWork) {
  struct Case {
    float scale;
    uint64_t fixedSteps;  // after 40 frames of 1/60 s
    bool timedDone;       // a 0.099 s wait and a 0.099 s delayed call
  };
  const Case cases[] = {{0.0f, 0, false}, {0.3f, 10, true}, {1.0f, 33, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("time scale " + std::to_string(c.scale));
    trace.clear();
    rt::Engine e;
    e.setTimeScale(c.scale);
    Probe& p = addProbe(e, "P");
    p.startRoutine(noteAfterSeconds(0.099f, "timed routine"));
    p.startRoutine(noteWhenTrue("condition routine"));
    p.invoke("Ping", 0.099f);
    for (int i = 0; i < 40; ++i) e.step();
    EXPECT_EQ(e.fixedStepCount(), c.fixedSteps);
    EXPECT_EQ(p.frameDeltas.size(), 40u);  // frame hooks run whatever the scale
    EXPECT_FLOAT_EQ(p.frameDeltas.back(), c.scale / 60);
    for (float d : p.fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
    // Conditions are tested per frame, so they go on even when game time stands still.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "condition routine"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "timed routine"), c.timedDone ? 1 : 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "call Ping P"), c.timedDone ? 1 : 0);
  }
}

TEST_F(EngineTest, TimedWaitsResumeInTheFrameThatReachesTheirScaledTime) {
  // 0.099 s of game time is 5.94 frames at full speed and 19.8 frames at 0.3.
  for (auto [scale, frame] : {std::pair{1.0f, 6}, std::pair{0.3f, 20}}) {
    SCOPED_TRACE("time scale " + std::to_string(scale));
    rt::Engine e;
    e.setTimeScale(scale);
    Probe& p = addProbe(e, "P");
    int resumedAt = 0;
    p.atFrame = [&] {
      if (e.frameCount() == 1)
        p.startRoutine([](int* out) -> rt::Routine {
          co_await rt::WaitSeconds{0.099f};
          *out = static_cast<int>(rt::Engine::current().frameCount());
        }(&resumedAt));
    };
    for (int i = 0; i < 40; ++i) e.step();
    // Started in frame 1's frame hooks, when game time was already one frame in.
    EXPECT_EQ(resumedAt, frame + 1);
  }
}

TEST_F(EngineTest, AComponentCreatedInAFixedStepStartsBeforeTheNextStep) {
  rt::Engine e;
  Probe& host = addProbe(e, "Host");
  Probe* made = nullptr;
  host.atFixed = [&] {
    if (!made) {
      made = &addProbe(e, "Made");
      made->ticks = true;
    }
  };
  e.step(0.1);  // five fixed steps in one frame
  auto at = [&](const std::string& s) { return std::find(trace.begin(), trace.end(), s) - trace.begin(); };
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->fixedDeltas.size(), 4u);
  EXPECT_LT(at("start Made"), at("fixed Made"));
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "start Made"), 1);
}

TEST_F(EngineTest, ARuntimeErrorEndsOnlyItsOwnHookAndNamesIt) {
  struct Case {
    const char* where;
    const char* hookText;  // how the error line names the hook
  };
  const Case cases[] = {
      {"start", "in start-up"}, {"fixed", "in fixed step"}, {"frame", "in frame"},
      {"routine", "in routine"}, {"call", "in Boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    trace.clear();
    LogCapture log;
    rt::Engine e;
    rt::GameObject& parent = e.createObject("Parent");
    rt::GameObject& child = e.createObject("Child", &parent);
    Thrower& t = child.addComponent<Thrower>();
    t.where = c.where;
    if (std::string(c.where) == "routine") t.startRoutine(throwAfterFixedStep());
    if (std::string(c.where) == "call") t.invoke("Boom", 0);
    Probe& after = addProbe(e, "After");  // later in every list than the thrower
    after.ticks = true;
    TraceRenderer renderer;
    e.setRenderer(&renderer);

    e.step(0.02);
    EXPECT_EQ(t.reachedEnd, 0);
    ASSERT_EQ(log.count(LogLevel::Error), 1) << (log.lines().empty() ? "" : log.lines().front().text);
    std::string line = log.at(LogLevel::Error).front();
    EXPECT_NE(line.find("EngineTestThrower"), std::string::npos) << line;
    EXPECT_NE(line.find("'Parent/Child'"), std::string::npos) << line;
    EXPECT_NE(line.find(c.hookText), std::string::npos) << line;
    EXPECT_NE(line.find("missing reference"), std::string::npos) << line;
    // The rest of the frame went on: the later component's hooks and the drawing.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "before " + std::string(c.where)), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "fixed After"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "update After"), 1);
    EXPECT_EQ(trace.back(), "draw, settings saved");
    // The component itself goes on taking part in later frames.
    e.step(0.02);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "update After"), 2);
  }
}

TEST_F(EngineTest, AnErrorInATapIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  rt::Engine e;
  Probe& p = addProbe(e, "P");
  p.ticks = true;
  e.taps().subscribe([](float, float) { rt::Handle<rt::GameObject>()->name(); });
  e.taps().subscribe([](float x, float y) { note("tap " + std::to_string(int(x)) + "," + std::to_string(int(y))); });
  e.input().tap(3, 4);
  e.step();
  EXPECT_EQ(log.count(LogLevel::Error, "in tap"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "tap 3,4"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "update P"), 1);
}

TEST_F(EngineTest, TheHeadlessLoopIsDeterministicGivenASeed) {
  auto run = [](uint64_t seed) {
    rt::EngineConfig config;
    config.seed = seed;
    rt::Engine e(config);
    std::vector<int> seen;
    Probe& p = addProbe(e, "P");
    p.atFrame = [&] { seen.push_back(rt::Random::range(0, 1000)); };
    e.run(20);
    seen.push_back(static_cast<int>(e.fixedStepCount()));
    return seen;
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43));
}

TEST_F(EngineTest, ValuesSetAfterTheLastFlushReachTheFileAtShutdown) {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("engine-late-settings-" + std::to_string(rd()));
  const auto file = dir / "settings.json";
  std::filesystem::create_directories(dir);
  {
    rt::EngineConfig config;
    config.settingsFile = file;
    rt::Engine engine(config);
    engine.createObject("Writer").addComponent<LateWriter>();
    engine.settings().setInt("inFrame", 4);
    engine.step();
    ASSERT_FALSE(engine.settings().dirty()) << "the frame flushed";
    engine.settings().setInt("afterLastStep", 3);
  }
  rt::SettingsStore reread(file);
  EXPECT_EQ(reread.getInt("inFrame"), 4);
  EXPECT_EQ(reread.getInt("afterLastStep"), 3);
  EXPECT_EQ(reread.getInt("atQuit"), 1);
  EXPECT_EQ(reread.getInt("atDestroy"), 2);
  std::filesystem::remove_all(dir);
}
