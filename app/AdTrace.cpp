/*
 * Turns ad traffic into trace events at two points: TracingAdService reports the calls going into
 * the service it wraps, and AdTraceProbe reports the callbacks coming out. Each traced call is
 * reported before it is forwarded, so a callback raised inside it appears in the trace after the
 * call that caused it.
 */
#include "app/AdTrace.h"

#include "runtime/core/Reflection.h"

namespace app {

using nlohmann::ordered_json;

namespace {
const char* positionName(rt::BannerPosition p) {
  static constexpr const char* names[] = {"TopLeft", "TopCenter", "TopRight", "Center",
                                          "BottomLeft", "BottomCenter", "BottomRight"};
  // The enum value serves as the index, so the names must stand in the enum's own order; a value
  // of 7 or more lies past the table and gives "unknown".
  auto i = static_cast<size_t>(p);
  return i < std::size(names) ? names[i] : "unknown";
}

const char* resultName(rt::ShowResult r) {
  switch (r) {
    case rt::ShowResult::Failed: return "Failed";
    case rt::ShowResult::Skipped: return "Skipped";
    case rt::ShowResult::Finished: return "Finished";
  }
  // Reached only by a value outside the three cases, which the trace then shows as such.
  return "unknown";
}
}  // namespace

void TracingAdService::initialize(const std::string& gameId, bool testMode) {
  sink_({{"action", "initialise"}, {"game", gameId}, {"test", testMode}});
  inner_->initialize(gameId, testMode);
}

void TracingAdService::show(const std::string& placementId) {
  sink_({{"action", "show"}, {"placement", placementId}});
  inner_->show(placementId);
}

void TracingAdService::bannerSetPosition(rt::BannerPosition position) {
  sink_({{"action", "banner_position"}, {"position", positionName(position)}});
  inner_->bannerSetPosition(position);
}

void TracingAdService::bannerShow(const std::string& placementId) {
  sink_({{"action", "banner_show"}, {"placement", placementId}});
  inner_->bannerShow(placementId);
}

void TracingAdService::bannerHide(bool destroy) {
  sink_({{"action", "banner_hide"}, {"destroy", destroy}});
  inner_->bannerHide(destroy);
}

void AdTraceProbe::Reflect(rt::TypeBuilder<AdTraceProbe>& t) {
  t.name("AdTraceProbe").describe("Reports the ad service's callbacks to the automation trace.");
}

void AdTraceProbe::onPlacementReady(const std::string& placementId) {
  // The sink arrives separately through setSink, so callbacks heard before that are dropped.
  if (sink_) sink_({{"action", "ready"}, {"placement", placementId}});
}

void AdTraceProbe::onAdError(const std::string& message) {
  if (sink_) sink_({{"action", "error"}, {"message", message}});
}

void AdTraceProbe::onShowStarted(const std::string& placementId) {
  if (sink_) sink_({{"action", "show_started"}, {"placement", placementId}});
}

void AdTraceProbe::onShowFinished(const std::string& placementId, rt::ShowResult result) {
  if (sink_) sink_({{"action", "show_finished"}, {"placement", placementId}, {"result", resultName(result)}});
}

}  // namespace app
