#pragma once
// Where the app's ad service is installed: each engine has its own, kept with
// the engine and destroyed after its last object, which the ad manager reaches
// through its engine; the app (or a test) installs the one it wants.
#include <memory>

#include "runtime/ads/AdService.h"

namespace rt {

class Engine;

/// The installed ad service.
struct Ads {
  /// The engine's service; on its first use a LocalAdService of the engine's is installed.
  static AdService& service(Engine& engine);
  /// Installs a service for the engine in place of its current one (null: a fresh LocalAdService on next use).
  static void setService(Engine& engine, std::unique_ptr<AdService> service);
};

}  // namespace rt
