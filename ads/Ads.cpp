#include "ads/Ads.h"

#include "ads/LocalAdService.h"
#include "runtime/Engine.h"

namespace rt {

namespace {
// One engine's service.
struct Installed {
  std::unique_ptr<AdService> service;
};

std::unique_ptr<AdService>& waiting() {
  static std::unique_ptr<AdService> service;
  return service;
}

// The old service is destroyed before the new one takes its place, so it cannot reach the new one.
void replace(std::unique_ptr<AdService>& slot, std::unique_ptr<AdService> service) {
  slot.reset();
  slot = std::move(service);
}
}  // namespace

AdService& Ads::service(Engine& engine) {
  auto& s = engine.local<Installed>().service;
  if (!s) s = waiting() ? std::move(waiting()) : std::make_unique<LocalAdService>();
  return *s;
}

void Ads::setService(Engine& engine, std::unique_ptr<AdService> service) {
  replace(engine.local<Installed>().service, std::move(service));
}

AdService& Ads::service() {
  if (Engine* e = Engine::currentOrNull()) return service(*e);
  if (!waiting()) waiting() = std::make_unique<LocalAdService>();
  return *waiting();
}

void Ads::setService(std::unique_ptr<AdService> service) {
  if (Engine* e = Engine::currentOrNull()) return setService(*e, std::move(service));
  replace(waiting(), std::move(service));
}

}  // namespace rt
