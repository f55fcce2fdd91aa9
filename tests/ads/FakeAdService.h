#pragma once
// An ad service for tests: records every call as a line of text, answers
// is-ready from a set the test controls, and lets the test report callbacks
// to the listeners. Installed into one engine by installFakeAds.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/ads/AdService.h"
#include "ads/Ads.h"

namespace adtest {

/// Text of a banner position, for the call log.
inline std::string positionName(rt::BannerPosition p) {
  static const char* names[] = {"TopLeft", "TopCenter", "TopRight", "Center", "BottomLeft", "BottomCenter", "BottomRight"};
  return names[static_cast<int>(p)];
}

/// A recording ad service.
class FakeAdService : public rt::AdService {
 public:
  /// Every call, in order, e.g. "initialize(game,test)", "isReady(video)", "bannerHide(keep)".
  mutable std::vector<std::string> calls;
  /// The placements that report ready.
  std::set<std::string> ready;
  /// Runs at each call with its text, before it is recorded (tests take snapshots there).
  std::function<void(const std::string&)> onCall;

  void addListener(rt::AdListener& l) override {
    record("addListener");
    listeners.add(l);
  }
  void initialize(const std::string& gameId, bool testMode) override {
    record("initialize(" + gameId + "," + (testMode ? "test" : "live") + ")");
  }
  bool isReady(const std::string& id) const override {
    record("isReady(" + id + ")");
    return ready.count(id) != 0;
  }
  void show(const std::string& id) override { record("show(" + id + ")"); }
  void bannerSetPosition(rt::BannerPosition p) override { record("bannerSetPosition(" + positionName(p) + ")"); }
  void bannerShow(const std::string& id) override { record("bannerShow(" + id + ")"); }
  void bannerHide(bool destroy) override { record(std::string("bannerHide(") + (destroy ? "destroy" : "keep") + ")"); }
  void removeListener(rt::AdListener& l) override {
    record("removeListener");
    listeners.remove(l);
  }

  /// Reports a placement ready to the listeners.
  void reportReady(const std::string& id) {
    listeners.notify("test ready", [&](rt::AdListener& l) { l.onPlacementReady(id); });
  }
  /// Reports the other three callbacks to the listeners.
  void reportOthers(const std::string& id) {
    listeners.notify("test error", [&](rt::AdListener& l) { l.onAdError("boom"); });
    listeners.notify("test start", [&](rt::AdListener& l) { l.onShowStarted(id); });
    listeners.notify("test finish", [&](rt::AdListener& l) { l.onShowFinished(id, rt::ShowResult::Finished); });
  }
  /// Number of calls whose text starts with prefix.
  int count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  rt::AdListenerList listeners;

 private:
  void record(const std::string& call) const {
    if (onCall) onCall(call);
    calls.push_back(call);
  }
};

/// Installs a FakeAdService as the engine's service before its first frame; the engine owns it, and destroys it
/// after its last object, so a manager's clean-up step still reaches it.
inline FakeAdService* installFakeAds(rt::Engine& engine) {
  auto f = std::make_unique<FakeAdService>();
  FakeAdService* fake = f.get();
  rt::Ads::setService(engine, std::move(f));
  return fake;
}

}  // namespace adtest
