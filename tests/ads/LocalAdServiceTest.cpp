/*
 * Drives the local ad service through game frames and checks what it reports back. A recording
 * listener turns each callback into a short line of text, so a whole sequence can be compared in
 * order. The fixture makes a seeded engine with two scenes, a listener in the first one and a
 * service with short load and show times. Most tests add the listener, call initialize, step
 * frames past the load time and then show or hide ads. The last tests do without the fixture: they
 * run two engines side by side and swap the service an engine has installed.
 */
#include "ads/LocalAdService.h"

#include <gtest/gtest.h>

#include "runtime/core/Reflection.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Scene.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIControl.h"
#include "runtime/ui/UIRect.h"
#include "ads/Ads.h"

namespace {

using testsupport::seeded;

using Events = std::vector<std::string>;

/// A listener component that writes down every callback.
class RecordingListener : public rt::Component, public rt::AdListener {
 public:
  static void Reflect(rt::TypeBuilder<RecordingListener>& t) { t.name("TestRecordingAdListener"); }
  Events events;
  void onPlacementReady(const std::string& id) override { events.push_back("ready " + id); }
  // The message is dropped, so the tests see only that an error came and where it fell in the
  // order.
  void onAdError(const std::string&) override { events.push_back("error"); }
  void onShowStarted(const std::string& id) override { events.push_back("started " + id); }
  void onShowFinished(const std::string& id, rt::ShowResult r) override {
    // Indexed by the enum's number, so the order here has to match rt::ShowResult; a value above 2
    // would read past the end.
    static const char* names[] = {"Failed", "Skipped", "Finished"};
    events.push_back("finished " + id + " " + names[static_cast<int>(r)]);
  }
};

/// Two empty scenes, so that a test can leave its first scene.
class TwoScenes : public rt::SceneSource {
 public:
  int count() const override { return 2; }
  std::string name(int i) const override { return i == 0 ? "A" : i == 1 ? "B" : ""; }
  int indexOf(std::string_view n) const override { return n == "A" ? 0 : n == "B" ? 1 : -1; }
  // The index is not looked at: both scenes get the same single root object, made without a parent
  // and handed to the scene being loaded.
  bool build(rt::Engine& e, int, rt::Scene& s) override {
    e.createDormant("Root", nullptr, &s);
    return true;
  }
};

// Short times keep the frame counts low. The tests' waits are chosen against them: 0.6 seconds is
// just past the half-second load, 1.05 just past the one-second show.
rt::LocalAdConfig quickConfig() {
  rt::LocalAdConfig c;
  c.loadSeconds = 0.5f;
  c.interstitialSeconds = 1.0f;
  return c;
}

class LocalAdServiceTest : public ::testing::Test {
 protected:
  LocalAdServiceTest() {
    engine.emplace(seeded(1));
    engine->scenes().setSource(std::make_unique<TwoScenes>());
    // Needs the scene source set above. It also comes before the listener is created, which makes
    // the listener part of scene 0 and lets a later test lose it by loading scene 1.
    engine->scenes().loadSceneNow(0);
    service.emplace(*engine, quickConfig());
    listener = &engine->createObject("Listener").addComponent<RecordingListener>();
  }
  ~LocalAdServiceTest() override {
    service.reset();  // while the engine runs: it takes its driver object away
    engine.reset();
  }
  /// Initialises the service and runs frames until both placements have loaded.
  void initAndLoad(bool testMode = false) {
    service->addListener(*listener);
    service->initialize("game", testMode);
    runFor(0.6);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would run
    // on with nothing loaded.
    ASSERT_TRUE(service->isReady("interstitial"));
    // Drops the ready reports, so that a test's expected list starts with its own first action.
    listener->events.clear();
  }
  /// Runs frames for at least the given game seconds.
  void runFor(double seconds) {
    double end = engine->time() + seconds;
    while (engine->time() < end) engine->step();
  }
  // Works for the overlay and the banner ad alike, as long as the object has a child named "Mark"
  // with a Text on it; neither lookup is checked for null.
  std::string markOf(const rt::Handle<rt::GameObject>& parent) {
    return parent->findChild("Mark")->getComponent<rt::Text>()->text();
  }

  // Declared before the engine, so it is there before the engine is made and until after it is
  // gone.
  rt::LogCapture log;
  std::optional<rt::Engine> engine;
  std::optional<rt::LocalAdService> service;
  // A handle rather than a pointer: it turns false once the listener has gone with its scene,
  // which a test relies on.
  rt::Handle<RecordingListener> listener;
};

// Steps one frame at a time and keeps the time on both sides of the frame that brought the
// reports; the load time has to lie between the two.
TEST_F(LocalAdServiceTest, PlacementsReportReadyOnceAfterTheLoadTimeOfGameFrames) {
  service->addListener(*listener);
  EXPECT_FALSE(service->isReady("interstitial"));
  service->initialize("game", false);
  double readyAt = -1, frameBefore = 0;
  // The cap of 120 frames ends the loop if no report ever comes; readyAt then stays at -1 and the
  // checks below fail.
  for (int i = 0; i < 120 && readyAt < 0; ++i) {
    frameBefore = engine->time();
    engine->step();
    if (!listener->events.empty()) readyAt = engine->time();
  }
  EXPECT_EQ(listener->events, (Events{"ready interstitial", "ready banner"}));
  EXPECT_LT(frameBefore, 0.5);
  // The small allowance is for rounding in the summed frame times, which could put the reporting
  // frame a hair under 0.5.
  EXPECT_GE(readyAt + 1e-6, 0.5);
  EXPECT_TRUE(service->isReady("interstitial"));
  EXPECT_TRUE(service->isReady("banner"));
  EXPECT_FALSE(service->isReady("nowhere"));
  // Twice the load time again, enough for a wrongly repeated load to show up as a third event.
  runFor(1);
  EXPECT_EQ(listener->events.size(), 2u);
}

TEST_F(LocalAdServiceTest, InterstitialShowsAsAnOverlayAndEndsSkippedOrFinishedByItsClose) {
  initAndLoad();
  // The overlay already exists once the service is initialised and loaded; it is merely inactive
  // until a show.
  rt::Handle<rt::GameObject> overlay = service->overlayObject();
  ASSERT_TRUE(overlay);
  EXPECT_FALSE(overlay->activeInHierarchy());

  service->show("interstitial");
  // No frame has run since show, so the start is reported from within the call itself.
  EXPECT_EQ(listener->events, Events{"started interstitial"});
  EXPECT_TRUE(service->interstitialShowing());
  EXPECT_TRUE(overlay->activeInHierarchy());
  // Showing uses up the load: the placement is not ready again until it has been closed and loaded
  // anew.
  EXPECT_FALSE(service->isReady("interstitial"));
  // The overlay covers the screen: a tap anywhere reaches it, and its close control at the top right.
  EXPECT_EQ(rt::UI::hitTest(*engine, 10, 900), overlay.get());
  rt::ScreenRect close = service->closeObject()->getComponent<rt::UIRect>()->screenRect();
  EXPECT_EQ(close.x + close.width, static_cast<float>(engine->screenWidth()));
  EXPECT_EQ(close.y, 0);

  // Closed early through its close control: skipped.
  engine->input().tap(close.x + close.width / 2, close.y + close.height / 2);
  engine->step();
  EXPECT_EQ(listener->events, (Events{"started interstitial", "finished interstitial Skipped"}));
  EXPECT_FALSE(service->interstitialShowing());
  EXPECT_FALSE(overlay->activeInHierarchy());

  // It loads again, and a show that runs its length ends finished.
  listener->events.clear();
  // No second initialize is needed: closing the ad is enough to start the next load, which takes
  // the same half second.
  runFor(0.6);
  EXPECT_EQ(listener->events, Events{"ready interstitial"});
  service->show("interstitial");
  runFor(1.05);
  // The show has now lasted 1.05 of its 1 second, so it counts as Finished, where the early close
  // above counted as Skipped.
  service->closeInterstitial();
  EXPECT_EQ(listener->events,
            (Events{"ready interstitial", "started interstitial", "finished interstitial Finished"}));
}

// Two kinds of refusal are told apart. A show before initialise, of an unknown placement or of one
// that is not full-screen gives an error; a show of the interstitial while it is not loaded or
// already on screen gives a finish with Failed.
TEST_F(LocalAdServiceTest, ShowsThatCannotHappenFailOrReportAnError) {
  service->addListener(*listener);
  service->show("interstitial");  // before initialise
  EXPECT_EQ(listener->events, Events{"error"});
  listener->events.clear();
  service->initialize("game", false);
  service->show("interstitial");  // not loaded yet
  runFor(0.6);
  // Throws away the early show's Failed along with the ready reports; the next test checks that
  // early show by itself.
  listener->events.clear();
  service->show("nowhere");        // not served
  service->show("banner");         // not a full-screen placement
  service->show("interstitial");   // shows
  service->show("interstitial");   // one is on screen already
  // The last show fails without a start of its own, so "started" appears once for two calls.
  EXPECT_EQ(listener->events, (Events{"error", "error", "started interstitial", "finished interstitial Failed"}));
  EXPECT_EQ(log.count(rt::LogLevel::Warning, "nowhere"), 1);
}

TEST_F(LocalAdServiceTest, ShowBeforeLoadFails) {
  service->addListener(*listener);
  service->initialize("game", false);
  service->show("interstitial");
  EXPECT_EQ(listener->events, Events{"finished interstitial Failed"});
}

TEST_F(LocalAdServiceTest, BannerShowsWherePlacedAndHidingKeepsItLoadedUnlessDestroyed) {
  service->addListener(*listener);
  service->initialize("game", false);
  service->bannerShow("banner");  // not loaded yet
  // A banner that is not loaded gives an error, not the Failed finish an interstitial gives, since
  // a banner has no show to finish.
  EXPECT_EQ(listener->events, Events{"error"});
  EXPECT_FALSE(service->bannerVisible());
  runFor(0.6);
  listener->events.clear();

  service->bannerSetPosition(rt::BannerPosition::BottomCenter);
  service->bannerShow("banner");
  EXPECT_TRUE(service->bannerVisible());
  EXPECT_TRUE(service->bannerObject()->activeInHierarchy());
  rt::ScreenRect r = service->bannerAdObject()->getComponent<rt::UIRect>()->screenRect();
  const float w = static_cast<float>(engine->screenWidth()), h = static_cast<float>(engine->screenHeight());
  // Centred across the screen, with its lower edge on the screen's: y counts down from the top, so
  // the banner starts one banner height above the bottom.
  EXPECT_EQ(r, (rt::ScreenRect{(w - rt::LocalAdService::kBannerWidth) / 2, h - rt::LocalAdService::kBannerHeight,
                               rt::LocalAdService::kBannerWidth, rt::LocalAdService::kBannerHeight}));

  service->bannerHide(false);
  EXPECT_FALSE(service->bannerVisible());
  EXPECT_FALSE(service->bannerObject()->activeInHierarchy());
  EXPECT_TRUE(service->bannerLoaded());
  // No frame has run since the hide, so the banner can only come back because its load was kept.
  service->bannerShow("banner");
  EXPECT_TRUE(service->bannerVisible());

  // Hiding with true gives up the load as well, so the show that follows is refused.
  service->bannerHide(true);
  EXPECT_FALSE(service->bannerLoaded());
  service->bannerShow("banner");
  EXPECT_FALSE(service->bannerVisible());
  // A single error since the list was cleared: the shows and hides that worked reported nothing to
  // the listener.
  EXPECT_EQ(listener->events, Events{"error"});
  service->bannerShow("interstitial");
  EXPECT_EQ(listener->events, (Events{"error", "error"}));

  // Initialising again loads the destroyed banner.
  listener->events.clear();
  service->initialize("game", false);
  runFor(0.6);
  EXPECT_TRUE(service->bannerLoaded());
  // The interstitial was never unloaded, yet it is reported too: initialising again announces what
  // is already loaded as well as what loads anew.
  EXPECT_EQ(listener->events, (Events{"ready interstitial", "ready banner"}));
}

TEST_F(LocalAdServiceTest, TestModeMarksEveryAd) {
  for (bool testMode : {false, true}) {
    SCOPED_TRACE(testMode);
    // The old service is destroyed before the new one is built, and initAndLoad then adds the
    // listener to the new one.
    service.emplace(*engine, quickConfig());
    initAndLoad(testMode);
    service->show("interstitial");
    service->bannerShow("banner");
    std::string mark = testMode ? "Test ad" : "";
    EXPECT_EQ(service->mark(), mark);
    EXPECT_EQ(markOf(service->overlayObject()), mark);
    EXPECT_EQ(markOf(service->bannerAdObject()), mark);
  }
}

TEST_F(LocalAdServiceTest, RemovedAndDestroyedListenersAreNeverCalled) {
  auto& other = engine->createObject("Other").addComponent<RecordingListener>();
  rt::Handle<RecordingListener> second = &other;
  service->addListener(*listener);
  service->addListener(*listener);  // once only
  service->addListener(other);
  EXPECT_EQ(service->listenerCount(), 2u);
  service->initialize("game", false);
  // Both listeners go after initialize but before the loads are done, one by removal and one by
  // destruction without removal, so neither may hear of the loads.
  service->removeListener(*listener);
  engine->destroy(other.gameObject());
  runFor(0.6);
  EXPECT_TRUE(listener->events.empty());
  EXPECT_FALSE(second);
  // The destroyed listener has been dropped from the list too, though nobody removed it.
  EXPECT_EQ(service->listenerCount(), 0u);
  EXPECT_TRUE(service->isReady("banner"));
}

TEST_F(LocalAdServiceTest, InitialisingAgainInALaterSceneKeepsTheLoadsAndReportsThemAgain) {
  initAndLoad();
  rt::Handle<rt::GameObject> driver = service->driverObject();
  engine->scenes().loadSceneNow(1);
  EXPECT_FALSE(listener);  // went with its scene
  EXPECT_TRUE(driver);     // survives scene loads
  auto& next = engine->createObject("Listener").addComponent<RecordingListener>();
  service->addListener(next);
  // Both arguments differ from the first call, and the game id checked below is still the first
  // one.
  service->initialize("other game", true);
  EXPECT_TRUE(service->isReady("interstitial"));
  EXPECT_EQ(service->gameId(), "game");
  // One frame is far short of the half-second load, so these reports can only come from loads that
  // were kept.
  engine->step();
  EXPECT_EQ(next.events, (Events{"ready interstitial", "ready banner"}));
  EXPECT_TRUE(service->driverObject() == driver);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 0);
}

// Two engines in one process: each has its own service, whose driver, loads, game id and log lines are that
// engine's alone, and an engine that ends takes only its own service with it.
TEST(AdsSideBySideTest, EachEngineServesItsOwnHouseAdsOnItsOwnFrames) {
  rt::LogCapture quiet;
  // Held in an optional so that this engine can be ended in the middle of the test while b runs
  // on.
  std::optional<rt::Engine> a{std::in_place, seeded(1)};
  rt::Engine b{seeded(2)};
  auto install = [](rt::Engine& e) {
    auto service = std::make_unique<rt::LocalAdService>(e, quickConfig());
    // Taken before ownership moves to Ads; the pointer is good only while that engine keeps this
    // service installed.
    rt::LocalAdService* installed = service.get();
    rt::Ads::setService(e, std::move(service));
    return installed;
  };
  rt::LocalAdService* adsA = install(*a);
  rt::LocalAdService* adsB = install(b);
  ASSERT_EQ(&rt::Ads::service(*a), adsA);
  ASSERT_EQ(&rt::Ads::service(b), adsB);
  auto& inA = a->createObject("Listener").addComponent<RecordingListener>();
  auto& inB = b.createObject("Listener").addComponent<RecordingListener>();
  std::vector<std::string> linesA, linesB;
  a->log().setObserver([&](rt::LogLevel, std::string_view text) { linesA.emplace_back(text); });
  b.log().setObserver([&](rt::LogLevel, std::string_view text) { linesB.emplace_back(text); });
  adsA->addListener(inA);
  adsB->addListener(inB);
  auto runFor = [](rt::Engine& e, double seconds) {
    for (double end = e.time() + seconds; e.time() < end;) e.step();
  };

  adsA->initialize("game A", false);
  ASSERT_TRUE(adsA->driverObject());
  EXPECT_EQ(a->find(rt::LocalAdService::kDriverObjectName), adsA->driverObject().get());
  EXPECT_EQ(b.find(rt::LocalAdService::kDriverObjectName), nullptr) << "the driver lives in its own engine";
  // Longer than the load time, but only b's clock moves; a's load must not get any further.
  runFor(b, 0.6);
  EXPECT_FALSE(adsA->isReady("interstitial")) << "the other engine's frames load nothing of this one's";
  EXPECT_FALSE(adsB->initialized());
  runFor(*a, 0.6);
  EXPECT_EQ(inA.events, (Events{"ready interstitial", "ready banner"}));
  EXPECT_TRUE(inB.events.empty());
  EXPECT_FALSE(adsB->isReady("interstitial"));

  adsB->initialize("game B", true);
  EXPECT_EQ(adsA->gameId(), "game A");
  EXPECT_EQ(adsB->gameId(), "game B");
  EXPECT_EQ(adsA->mark(), "");
  EXPECT_EQ(adsB->mark(), rt::LocalAdService::kTestMark);

  // A service's warnings are lines of its own engine's log, even when written between frames.
  adsB->show("nowhere");
  EXPECT_EQ(linesB, std::vector<std::string>{"ad service: no placement 'nowhere' is served"});
  EXPECT_TRUE(linesA.empty());

  // The first engine ends with its service; the second's goes on from where it was.
  a.reset();
  // From here adsA and inA refer to objects that ended with their engine and must not be used.
  runFor(b, 0.6);
  // The error is from the show of "nowhere"; the loads asked for before the first engine ended
  // still complete.
  EXPECT_EQ(inB.events, (Events{"error", "ready interstitial", "ready banner"}));
  EXPECT_TRUE(adsB->isReady("interstitial"));
}

TEST(AdsTest, TheInstalledServiceCanBeSwappedAndDefaultsToTheLocalOne) {
  rt::Engine e{seeded(3)};
  EXPECT_NE(dynamic_cast<rt::LocalAdService*>(&rt::Ads::service(e)), nullptr);
  rt::Ads::setService(e, std::make_unique<rt::LocalAdService>(e, quickConfig()));
  auto* installed = dynamic_cast<rt::LocalAdService*>(&rt::Ads::service(e));
  ASSERT_NE(installed, nullptr);
  // Half a second is quickConfig's load time, which identifies the service as the one handed in.
  EXPECT_EQ(installed->config().loadSeconds, 0.5f);
  // Null takes the installed service away, and the next call to service makes one with the default
  // settings.
  rt::Ads::setService(e, nullptr);
  auto* fresh = dynamic_cast<rt::LocalAdService*>(&rt::Ads::service(e));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->config().loadSeconds, rt::LocalAdConfig{}.loadSeconds);
}

}  // namespace
