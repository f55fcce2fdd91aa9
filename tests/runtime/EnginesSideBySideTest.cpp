// Two engines in one process: each has its own world (objects, handles,
// routines, arenas), its own taps, log lines and state of the layers above,
// and neither sees the other's, nor reaches them after the other has ended.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/ui/UIControl.h"
#include "runtime/ui/UIRect.h"

namespace {

// Counts its frames and notes which engine the convenience and its own object name while it runs.
struct Counter : rt::Component {
  static void Reflect(rt::TypeBuilder<Counter>& t) { t.name("SideBySideCounter"); }
  int frames = 0;
  rt::Engine* currentSeen = nullptr;
  rt::Engine* ownSeen = nullptr;

 protected:
  void onUpdate() override {
    ++frames;
    currentSeen = &rt::Engine::current();
    ownSeen = &engine();
  }
};

// A control over the whole screen that counts the taps reaching it.
struct TapCounter : rt::UIControl {
  static void Reflect(rt::TypeBuilder<TapCounter>& t) { t.name("SideBySideTapCounter").requires_<rt::UIRect>(); }
  bool catchesTaps() const override { return true; }
  int taps = 0;

 protected:
  void tapped(float, float, const rt::ScreenRect&) override { ++taps; }
};

TapCounter& fullScreenControl(rt::Engine& e) {
  rt::GameObject& g = e.createObject("Control");
  auto& control = g.addComponent<TapCounter>();
  g.getComponent<rt::UIRect>()->setAnchors({0, 0}, {1, 1});
  return control;
}

// Logs one line from each of its frame hooks.
struct Talker : rt::Component {
  static void Reflect(rt::TypeBuilder<Talker>& t) { t.name("SideBySideTalker"); }

 protected:
  void onUpdate() override { rt::Log::info("a frame of " + gameObject().name()); }
};

// Collects the lines an engine's log sink receives.
std::vector<std::string>& follow(rt::Engine& e, std::vector<std::string>& seen) {
  e.log().setObserver([&seen](rt::LogLevel, std::string_view text) { seen.emplace_back(text); });
  return seen;
}

rt::Routine waitLong() {
  co_await rt::WaitSeconds{1000};
}

std::vector<rt::GameObject*> objectsOf(rt::Engine& e) {
  std::vector<rt::GameObject*> out;
  e.forEachObject([&](rt::GameObject& g) { out.push_back(&g); });
  return out;
}

bool objectsFromArena() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#endif
#endif
  return true;
}

}  // namespace

TEST(EnginesSideBySideTest, EachEngineSeesOnlyItsOwnObjectsHandlesRoutinesAndFrames) {
  rt::Engine a, b;
  ASSERT_NE(a.world().index(), b.world().index());
  const size_t bArenaBefore = b.world().objects().liveBytes();
  rt::GameObject& inA = a.createObject("Player");
  Counter& counterA = inA.addComponent<Counter>();
  rt::GameObject& inB = b.createObject("Player");
  Counter& counterB = inB.addComponent<Counter>();

  // Objects: each engine finds and walks its own.
  EXPECT_EQ(a.find("Player"), &inA);
  EXPECT_EQ(b.find("Player"), &inB);
  EXPECT_EQ(objectsOf(a), std::vector<rt::GameObject*>{&inA});
  EXPECT_EQ(objectsOf(b), std::vector<rt::GameObject*>{&inB});
  EXPECT_EQ(a.findObjectOfType<Counter>(), &counterA);
  EXPECT_EQ(&inA.world(), &a.world());
  EXPECT_EQ(&inB.world(), &b.world());

  // Handles: each reaches its own object, and a destruction in one engine leaves the other's handles live.
  rt::Handle<rt::GameObject> handleA(&inA), handleB(&inB);
  EXPECT_EQ(handleA.get(), &inA);
  EXPECT_EQ(handleB.get(), &inB);
  EXPECT_FALSE(handleA == handleB);
  rt::GameObject& doomed = a.createObject("Doomed");
  rt::Handle<rt::GameObject> doomedHandle(&doomed);
  const uint64_t bDepartures = b.world().departures();
  a.destroy(doomed);
  a.step();
  EXPECT_TRUE(doomedHandle == nullptr);
  EXPECT_EQ(handleB.get(), &inB);
  EXPECT_EQ(b.world().departures(), bDepartures) << "a destruction in one engine is none of the other's";

  // Arenas: the objects made in one engine take no memory from the other's.
  if (objectsFromArena()) {
    EXPECT_GT(a.world().objects().liveBytes(), 0u);
    EXPECT_GT(b.world().objects().liveBytes(), bArenaBefore);
    const size_t aBytes = a.world().objects().liveBytes();
    for (int i = 0; i < 10; ++i) b.createObject("More").addComponent<Counter>();
    EXPECT_EQ(a.world().objects().liveBytes(), aBytes);
  }

  // Routines: each engine's table holds its own.
  rt::RoutineRef routineA = counterA.startRoutine(waitLong());
  EXPECT_TRUE(routineA.running());
  EXPECT_EQ(a.routines().liveCount(), 1u);
  EXPECT_EQ(b.routines().liveCount(), 0u);
  b.step();
  EXPECT_TRUE(routineA.running());

  // Frames: a frame of one runs none of the other's hooks; inside it, the current engine is the one stepping.
  const int framesA = counterA.frames, framesB = counterB.frames;
  b.step();
  EXPECT_EQ(counterA.frames, framesA);
  EXPECT_EQ(counterB.frames, framesB + 1);
  EXPECT_EQ(counterB.currentSeen, &b);
  EXPECT_EQ(counterB.ownSeen, &b);
  a.step();
  EXPECT_EQ(counterA.frames, framesA + 1);
  EXPECT_EQ(counterA.currentSeen, &a);
  EXPECT_EQ(counterA.ownSeen, &a);
}

TEST(EnginesSideBySideTest, IdsOfAnEngineThatEndedReachNothingEvenInALaterEngineAtItsPlace) {
  rt::Engine b;
  rt::GameObject& inB = b.createObject("Stays");
  rt::Handle<rt::GameObject> handleB(&inB);
  rt::Handle<rt::GameObject> handleA;
  rt::RoutineRef routineA;
  uint32_t indexA = 0;
  {
    rt::Engine a;
    indexA = a.world().index();
    rt::GameObject& inA = a.createObject("Goes");
    handleA = &inA;
    routineA = inA.addComponent<Counter>().startRoutine(waitLong());
    ASSERT_TRUE(handleA);
    ASSERT_TRUE(routineA.running());
  }
  EXPECT_TRUE(handleA == nullptr) << "its world has ended";
  EXPECT_FALSE(routineA.running());
  routineA.stop();  // harmless
  EXPECT_EQ(handleB.get(), &inB);

  // A later engine takes the ended one's place in the table; the old ids still reach nothing, its own resolve.
  rt::Engine c;
  EXPECT_EQ(c.world().index(), indexA);
  std::vector<rt::Handle<rt::GameObject>> made;
  for (int i = 0; i < 8; ++i) made.emplace_back(&c.createObject("New " + std::to_string(i)));
  EXPECT_TRUE(handleA == nullptr);
  EXPECT_FALSE(routineA.running());
  for (const auto& h : made) EXPECT_NE(h.get(), nullptr);
  EXPECT_EQ(c.find("Stays"), nullptr);
  EXPECT_EQ(b.find("New 0"), nullptr);
}

TEST(EnginesSideBySideTest, EachEngineDeliversItsOwnTapsToItsOwnControls) {
  rt::Engine a, b;
  TapCounter& inA = fullScreenControl(a);
  TapCounter& inB = fullScreenControl(b);
  a.input().tap(100, 100);
  a.step();
  EXPECT_EQ(inA.taps, 1) << "the first engine's controls hear its taps, though a second engine lives";
  EXPECT_EQ(inB.taps, 0);
  b.input().tap(100, 100);
  b.step();
  EXPECT_EQ(inA.taps, 1);
  EXPECT_EQ(inB.taps, 1);
  // Each engine listens once, however many controls it has.
  TapCounter& secondInA = fullScreenControl(a);
  a.input().tap(100, 100);
  a.step();
  EXPECT_EQ(inA.taps + secondInA.taps, 2) << "one tap reaches the topmost control alone";
  EXPECT_EQ(a.taps().size(), 1u);
}

TEST(EnginesSideBySideTest, EachEngineHasItsOwnLogLinesAndItsOwnStateOfTheLayersAbove) {
  rt::LogCapture quiet;
  rt::Engine a, b;
  std::vector<std::string> seenA, seenB;
  follow(a, seenA);
  follow(b, seenB);
  a.createObject("A").addComponent<Talker>();
  b.createObject("B").addComponent<Talker>();
  a.step();
  EXPECT_EQ(seenA, std::vector<std::string>{"a frame of A"});
  EXPECT_TRUE(seenB.empty()) << "a line of one engine's frame is none of the other's";
  b.step();
  EXPECT_EQ(seenB, std::vector<std::string>{"a frame of B"});
  EXPECT_EQ(seenA.size(), 1u);
  // What a host writes for one engine reaches that engine's sink alone; a line written for none is every engine's.
  {
    rt::LogSink::Scope forB(b.log());
    rt::Log::warning("the host, for B");
  }
  EXPECT_EQ(seenB, (std::vector<std::string>{"a frame of B", "the host, for B"}));
  EXPECT_EQ(seenA.size(), 1u);
  rt::Log::warning("the host, for no engine");
  EXPECT_EQ(seenA.back(), "the host, for no engine");
  EXPECT_EQ(seenB.back(), "the host, for no engine");
  EXPECT_EQ(quiet.count(rt::LogLevel::Warning, "the host"), 2) << "the log itself still has every line";

  // What a layer above keeps per engine is that engine's alone.
  a.local<std::vector<int>>().push_back(7);
  EXPECT_TRUE(b.local<std::vector<int>>().empty());
  EXPECT_EQ(a.local<std::vector<int>>(), std::vector<int>{7});
}

namespace {

// What a layer above keeps for one engine: the notes its objects' destroy hooks leave, and a handle it holds.
struct Notes {
  std::vector<std::string> lines;
  rt::Handle<rt::GameObject> kept;
  std::function<void(const Notes&)> onEnd;
  ~Notes() {
    if (onEnd) onEnd(*this);
  }
};

struct NoteOnDestroy : rt::Component {
  static void Reflect(rt::TypeBuilder<NoteOnDestroy>& t) { t.name("SideBySideNoteOnDestroy"); }

 protected:
  void onDestroy() override { engine().local<Notes>().lines.push_back("destroyed " + gameObject().name()); }
};

}  // namespace

TEST(EnginesSideBySideTest, WhatALayerKeepsForAnEngineOutlivesItsObjectsAndNotItsWorld) {
  std::vector<std::string> linesOfA, linesOfB;
  bool keptResolvedToNone = false;
  {
    rt::Engine a, b;
    rt::GameObject& noted = a.createObject("Noted");
    noted.addComponent<NoteOnDestroy>();
    Notes& notesOfA = a.local<Notes>();
    notesOfA.kept = &noted;
    notesOfA.onEnd = [&](const Notes& n) {
      linesOfA = n.lines;
      keptResolvedToNone = n.kept.get() == nullptr;  // the world still stands to say so
    };
    b.createObject("Other").addComponent<NoteOnDestroy>();
    b.local<Notes>().onEnd = [&](const Notes& n) { linesOfB = n.lines; };
    EXPECT_NE(&a.local<Notes>(), &b.local<Notes>());
  }
  EXPECT_EQ(linesOfA, std::vector<std::string>{"destroyed Noted"}) << "the destroy hooks at shutdown still reach it";
  EXPECT_EQ(linesOfB, std::vector<std::string>{"destroyed Other"});
  EXPECT_TRUE(keptResolvedToNone);
}
