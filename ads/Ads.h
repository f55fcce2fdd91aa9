#pragma once
// Where the app's ad service is installed: the ad manager reaches the service
// through here, and the app (or a test) installs the one it wants.
#include <memory>

#include "runtime/ads/AdService.h"

namespace rt {

/// The installed ad service.
struct Ads {
  /// The installed service; a LocalAdService is installed on first use when none is.
  static AdService& service();
  /// Installs a service in place of the current one (null: a fresh LocalAdService on next use).
  static void setService(std::unique_ptr<AdService> service);
};

}  // namespace rt
