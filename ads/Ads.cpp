#include "ads/Ads.h"

#include "ads/LocalAdService.h"
#include "runtime/Engine.h"

namespace rt {

namespace {
// One engine's service.
struct Installed {
  std::unique_ptr<AdService> service;
};
}  // namespace

AdService& Ads::service(Engine& engine) {
  auto& s = engine.local<Installed>().service;
  if (!s) s = std::make_unique<LocalAdService>(engine);
  return *s;
}

void Ads::setService(Engine& engine, std::unique_ptr<AdService> service) {
  // The old service is destroyed before the new one takes its place, so it cannot reach the new one.
  auto& slot = engine.local<Installed>().service;
  slot.reset();
  slot = std::move(service);
}

}  // namespace rt
