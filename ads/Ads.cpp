#include "ads/Ads.h"

#include "ads/LocalAdService.h"

namespace rt {

namespace {
std::unique_ptr<AdService>& installed() {
  static std::unique_ptr<AdService> service;
  return service;
}
}  // namespace

AdService& Ads::service() {
  auto& s = installed();
  if (!s) s = std::make_unique<LocalAdService>();
  return *s;
}

void Ads::setService(std::unique_ptr<AdService> service) {
  // The old service is destroyed before the new one takes its place, so it cannot reach the new one.
  installed().reset();
  installed() = std::move(service);
}

}  // namespace rt
