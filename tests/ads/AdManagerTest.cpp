/*
 * Checks the ad manager through the calls it makes on a recording fake service and the pacing
 * value it leaves in the engine's settings. The fixture installs the fake before creating a
 * manager, and an engine step then runs the manager's start-up. Tests that call start() begin with
 * an empty call list, so they can compare the whole list with what they expect. The last test runs
 * two engines next to each other to show that their services stay separate.
 */
#include "ads/AdManager.h"

#include <gtest/gtest.h>

#include "runtime/core/Reflection.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "ads/Ads.h"
#include "ads/LocalAdService.h"
#include "tests/ads/FakeAdService.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"

namespace {

using testsupport::seeded;

using Calls = std::vector<std::string>;

const std::string kInterstitial = ads::AdManager::kInterstitialPlacement;
const std::string kBanner = ads::AdManager::kBannerPlacement;

class AdManagerTest : public ::testing::Test {
 protected:
  AdManagerTest() {
    ads::AdManager& m = engine.createObject("System").addComponent<ads::AdManager>();
    manager = &m;
  }
  /// Runs start-up, then forgets the calls it made.
  void start() {
    engine.step();
    fake->calls.clear();
  }
  // An absent key comes back as nullopt, so a fresh install can be told from a stored 0.
  std::optional<int> pacing() {
    auto& s = engine.settings();
    if (!s.hasKey(ads::AdManager::kPacingKey)) return std::nullopt;
    return s.getInt(ads::AdManager::kPacingKey);
  }

  // Member order matters: the log capture exists before the engine and outlives it, and the fake
  // is installed into a built engine before the constructor body adds the manager. The fake
  // pointer does not own; the engine does.
  rt::LogCapture log;
  rt::Engine engine{seeded(1)};
  adtest::FakeAdService* fake = adtest::installFakeAds(engine);
  rt::Handle<ads::AdManager> manager;
};

TEST_F(AdManagerTest, StartUpRegistersThenInitialisesInTheSceneTestMode) {
  for (bool isTest : {false, true}) {
    SCOPED_TRACE(isTest);
    fake->calls.clear();
    ads::AdManager& m = engine.createObject("Other").addComponent<ads::AdManager>();
    // Must be set before the step, since start-up is where the mode is passed to initialize.
    m.IsTest = isTest;
    engine.step();
    std::string mode = isTest ? "test" : "live";
    // The fixture's own manager starts too on the first pass; look at the last two calls.
    ASSERT_GE(fake->calls.size(), 2u);
    // The size check above must be fatal, as stepping back two from the end of a shorter list
    // would be undefined. On the second pass the earlier managers have already started, so only
    // the new one adds calls.
    Calls tail(fake->calls.end() - 2, fake->calls.end());
    EXPECT_EQ(tail, (Calls{"addListener", "initialize(" + std::string(ads::AdManager::kGameId) + "," + mode + ")"}));
  }
}

TEST_F(AdManagerTest, PacingAlternatesFromAFreshInstallAndAMissedTurnIsNotKept) {
  start();
  // Each row: is the interstitial ready at this call, then the pacing value read, the value stored, and shown?
  struct Row {
    bool ready;
    int read;
    int stored;
    bool shown;
  };
  // The rows form one sequence: the value stored by a row is the value read by the next, so they
  // cannot be reordered or run alone.
  const std::vector<Row> rows = {
      {true, 0, 1, false},   // fresh install: only advances
      {true, 1, 0, true},    // second call shows
      {true, 0, 1, false},   // third advances again
      {false, 1, 0, false},  // a missed turn is used up
      {true, 0, 1, false},   // so the next chance is two calls later
      {true, 1, 0, true},
  };
  EXPECT_EQ(pacing(), std::nullopt);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    fake->calls.clear();
    fake->ready.clear();
    if (rows[i].ready) fake->ready.insert(kInterstitial);
    manager->TryShowInterstitial();
    // The manager's ad field keeps the value read at the start of the call, while the settings
    // already hold the flipped one.
    EXPECT_EQ(manager->ad, rows[i].read);
    EXPECT_EQ(pacing(), rows[i].stored);
    Calls expected;
    // Readiness is asked only on a showing turn. Row four reads 1 with nothing ready, so it
    // expects an isReady call, no show, and a stored 0.
    if (rows[i].read == 1) expected.push_back("isReady(" + kInterstitial + ")");
    if (rows[i].shown) expected.push_back("show(" + kInterstitial + ")");
    EXPECT_EQ(fake->calls, expected);
  }
}

// A stored value outside 0 and 1 is repaired once to the nearer of them, with one warning, and the pacing then
// alternates as usual: later calls warn no more.
TEST_F(AdManagerTest, PacingValueOutsideZeroAndOneIsRepairedOnceWithOneWarning) {
  start();
  struct Case {
    int stored;
    std::vector<int> after;  // the pacing stored by each of four calls
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {5, {0, 1, 0, 1}, {true, false, true, false}},          // repaired to 1: this call's turn shows
      {INT_MAX, {0, 1, 0, 1}, {true, false, true, false}},
      {-3, {1, 0, 1, 0}, {false, true, false, true}},         // repaired to 0: this call only advances
      {INT_MIN, {1, 0, 1, 0}, {false, true, false, true}},
  };
  fake->ready.insert(kInterstitial);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    log.clear();
    // Overwrites what the previous case left. For 5, the first call repairs it to 1, shows and
    // stores 0; the second reads 0 and stores 1; the third shows again.
    engine.settings().setInt(ads::AdManager::kPacingKey, c.stored);
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      fake->calls.clear();
      manager->TryShowInterstitial();
      EXPECT_EQ(pacing(), c.after[i]) << "call " << i + 1;
      EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "show(" + kInterstitial + ")"), c.shown[i] ? 1 : 0)
          << "call " << i + 1;
    }
    // The log is cleared once per case, not per call, so these three checks together demand a
    // single line over all four calls: a warning holding both the key and the bad value.
    EXPECT_EQ(log.count(rt::LogLevel::Warning, ads::AdManager::kPacingKey), 1);
    EXPECT_EQ(log.count(rt::LogLevel::Warning, std::to_string(c.stored)), 1) << "the warning names the value found";
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

TEST_F(AdManagerTest, EveryBannerReadyReportPositionsAndShowsTheBanner) {
  start();
  // The order is part of the expectation: the position is set before the banner is shown.
  const Calls banner = {"bannerSetPosition(BottomCenter)", "bannerShow(" + kBanner + ")"};
  fake->reportReady(kBanner);
  EXPECT_EQ(fake->calls, banner);
  fake->reportReady(kInterstitial);  // any other placement: nothing
  fake->reportReady("elsewhere");
  EXPECT_EQ(fake->calls, banner);
  fake->reportReady(kBanner);
  // A second report repeats both calls, so the manager must not remember that the banner is
  // already showing.
  Calls twice = banner;
  twice.insert(twice.end(), banner.begin(), banner.end());
  EXPECT_EQ(fake->calls, twice);
}

TEST_F(AdManagerTest, ErrorAndShowCallbacksChangeNothing) {
  start();
  // Starting from 1 makes a stray turn visible: TryShowInterstitial would store 0 and leave a call
  // in the list.
  engine.settings().setInt(ads::AdManager::kPacingKey, 1);
  fake->reportOthers(kInterstitial);
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_EQ(pacing(), 1);
}

TEST_F(AdManagerTest, HideBannerKeepsItLoaded) {
  start();
  // Calls the operation by its reflected name, so this also fails if HideBanner is no longer
  // registered.
  EXPECT_TRUE(engine.callOperation(*manager, "HideBanner"));
  EXPECT_EQ(fake->calls, Calls{"bannerHide(keep)"});
}

TEST_F(AdManagerTest, DestroyedManagerDeregistersAndHearsNoMore) {
  start();
  // Shows that the manager was registered, so the zero count further down means it was removed.
  EXPECT_EQ(fake->listeners.liveCount(), 1u);
  engine.destroy(manager->gameObject());
  // The removal is checked only after a step has followed destroy.
  engine.step();
  EXPECT_EQ(fake->calls, Calls{"removeListener"});
  EXPECT_EQ(fake->listeners.liveCount(), 0u);
  // A listener still registered would answer this report with the two banner calls, and the list
  // would grow.
  fake->reportReady(kBanner);
  EXPECT_EQ(fake->calls, Calls{"removeListener"});
}

TEST_F(AdManagerTest, ReflectionOffersThePublicFieldsAndTheOperations) {
  const rt::TypeInfo& t = rt::typeOf<ads::AdManager>();
  EXPECT_EQ(t.name, "AdManager");
  std::vector<std::string> fields;
  for (const auto& f : t.fields) fields.push_back(f->name);
  // Comparing the whole list pins names and order, so adding, renaming or moving a reflected field
  // needs a change here.
  EXPECT_EQ(fields, (std::vector<std::string>{"IsTest", "ad"}));
  EXPECT_NE(t.op("TryShowInterstitial"), nullptr);
  EXPECT_NE(t.op("HideBanner"), nullptr);
}

}  // namespace

namespace {

TEST(AdsSideBySideTest, EachEngineHasItsOwnServiceAndItsManagerReachesThatOne) {
  rt::Engine a{seeded(1)}, b{seeded(2)};
  auto fake = std::make_unique<adtest::FakeAdService>();
  // Taken before the move below, which leaves the unique_ptr empty and hands ownership to the
  // engine.
  adtest::FakeAdService* fakeOfA = fake.get();
  rt::Ads::setService(a, std::move(fake));
  EXPECT_EQ(&rt::Ads::service(a), fakeOfA);
  EXPECT_NE(dynamic_cast<rt::LocalAdService*>(&rt::Ads::service(b)), nullptr) << "the other engine keeps its own";
  a.createObject("System").addComponent<ads::AdManager>();
  b.createObject("System").addComponent<ads::AdManager>();
  a.step();
  b.step();
  // Both engines have stepped, so both managers have started; a service shared between them would
  // have recorded two registrations.
  EXPECT_EQ(std::count(fakeOfA->calls.begin(), fakeOfA->calls.end(), "addListener"), 1)
      << "only the first engine's manager reached the first engine's service";
}

}  // namespace
