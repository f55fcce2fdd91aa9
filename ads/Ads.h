#pragma once
// Where the app's ad service is installed: each engine has its own, which the
// ad manager reaches through its engine, and the app (or a test) installs the
// one it wants. The one process-wide piece is a hand-off: a service installed
// while no engine lives waits for the next engine that asks for its own, so a
// test can install one before it makes its engine.
#include <memory>

#include "runtime/ads/AdService.h"

namespace rt {

class Engine;

/// The installed ad service.
struct Ads {
  /// The engine's service; on its first use the waiting one, else a LocalAdService, is installed.
  static AdService& service(Engine& engine);
  /// Installs a service for the engine in place of its current one (null: a fresh LocalAdService on next use).
  static void setService(Engine& engine, std::unique_ptr<AdService> service);
  /// The current engine's service (Engine::current()); while no engine lives, the waiting one (made when none).
  static AdService& service();
  /// Installs a service for the current engine; while no engine lives, as the waiting one (null: none waits).
  static void setService(std::unique_ptr<AdService> service);
};

}  // namespace rt
