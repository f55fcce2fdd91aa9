#pragma once
// The ad service SDK: the operations an app uses to show full-screen and
// banner ads by placement, and the four callbacks through which a service
// reports back. The app installs one (ads/Ads.h); it outlives the scenes,
// while its listeners are components that come and go with their scenes. A listener is reached only through a handle
// to its component, so a destroyed listener is never called.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"

namespace rt {

/// How a full-screen show ended.
enum class ShowResult { Failed, Skipped, Finished };

/// Where a banner is placed on the screen.
enum class BannerPosition { TopLeft, TopCenter, TopRight, Center, BottomLeft, BottomCenter, BottomRight };

/// Receives an ad service's callbacks. Implemented by components only: the service holds the component by handle.
class AdListener {
 public:
  virtual ~AdListener() = default;
  /// An ad of the placement has loaded and can be shown.
  virtual void onPlacementReady(const std::string& placementId) = 0;
  /// The service met a problem (an unknown placement, a call before initialise, ...).
  virtual void onAdError(const std::string& message) = 0;
  /// A full-screen ad of the placement has started showing.
  virtual void onShowStarted(const std::string& placementId) = 0;
  /// A full-screen show of the placement has ended.
  virtual void onShowFinished(const std::string& placementId, ShowResult result) = 0;
};

/// The operations of an ad service.
class AdService {
 public:
  virtual ~AdService() = default;
  /// Adds a listener (a component implementing AdListener); adding it twice has no further effect.
  virtual void addListener(AdListener& listener) = 0;
  /// Starts the service for a game id, in test mode or not; placements are reported ready as they load.
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  /// True when an ad of the placement can be shown now.
  virtual bool isReady(const std::string& placementId) const = 0;
  /// Shows a full-screen ad of the placement over the app; the outcome arrives through the listeners.
  virtual void show(const std::string& placementId) = 0;
  /// Sets where the next banner shows.
  virtual void bannerSetPosition(BannerPosition position) = 0;
  /// Shows the banner of the placement.
  virtual void bannerShow(const std::string& placementId) = 0;
  /// Takes the banner off the screen; with destroy it is also unloaded, otherwise it stays loaded for a later show.
  virtual void bannerHide(bool destroy) = 0;
  /// Removes a listener; no callback reaches it afterwards.
  virtual void removeListener(AdListener& listener) = 0;
};

/// The listeners of a service, held by handle so that a destroyed listener is skipped and forgotten.
class AdListenerList {
 public:
  /// Adds a listener; asserts that it is a component. A listener already present is not added again.
  void add(AdListener& listener);
  /// Removes a listener (also while its component is being destroyed); no effect when absent.
  void remove(AdListener& listener);
  /// Number of listeners whose components still live.
  size_t liveCount() const;
  /// Calls fn on every live listener of the list as it stood when the call began, skipping any removed meanwhile;
  /// each call is its own error boundary, named by what.
  void notify(const char* what, const std::function<void(AdListener&)>& fn);

 private:
  std::vector<Handle<Component>> entries_;
  void prune();
};

}  // namespace rt
