#pragma once
// Ad traffic for the trace: a service that passes every call on to the real
// one and reports it, and a listener component that reports the callbacks.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/ads/AdService.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Receives one ad event's fields ("action" first).
using AdEventSink = std::function<void(const nlohmann::ordered_json&)>;

/// An ad service that reports the calls made to it and forwards them.
class TracingAdService : public rt::AdService {
 public:
  /// Wraps inner; each call goes to sink, then to inner.
  TracingAdService(std::unique_ptr<rt::AdService> inner, AdEventSink sink)
      : inner_(std::move(inner)), sink_(std::move(sink)) {}
  void addListener(rt::AdListener& listener) override { inner_->addListener(listener); }
  void initialize(const std::string& gameId, bool testMode) override;
  bool isReady(const std::string& placementId) const override { return inner_->isReady(placementId); }
  void show(const std::string& placementId) override;
  void bannerSetPosition(rt::BannerPosition position) override;
  void bannerShow(const std::string& placementId) override;
  void bannerHide(bool destroy) override;
  void removeListener(rt::AdListener& listener) override { inner_->removeListener(listener); }

 private:
  std::unique_ptr<rt::AdService> inner_;
  AdEventSink sink_;
};

/// A listener that reports the service's callbacks to a sink.
class AdTraceProbe : public rt::Component, public rt::AdListener {
 public:
  static void Reflect(rt::TypeBuilder<AdTraceProbe>& t);
  /// Where the callbacks are reported.
  void setSink(AdEventSink sink) { sink_ = std::move(sink); }
  void onPlacementReady(const std::string& placementId) override;
  void onAdError(const std::string& message) override;
  void onShowStarted(const std::string& placementId) override;
  void onShowFinished(const std::string& placementId, rt::ShowResult result) override;

 private:
  AdEventSink sink_;
};

}  // namespace app
