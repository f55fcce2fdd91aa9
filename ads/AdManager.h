#pragma once
// The app's connection to the ad service: initialises the service when its
// scene starts, shows the banner at the bottom centre on every ready report of
// the banner placement, and paces interstitials to every second call of
// TryShowInterstitial. The pacing value lives in the settings store, so the
// calls of every scene and of every run count into one alternation.
#include <string>

#include "runtime/ads/AdService.h"
#include "runtime/core/Component.h"
#include "runtime/core/ReflectFwd.h"

namespace ads {

/// Interstitial pacing and the banner; sits on the scene's system object.
class AdManager : public rt::Component, public rt::AdListener {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<AdManager>& t);

  /// The app's identifier at the ad service.
  static constexpr const char* kGameId = "soundboard-house";
  /// The banner's placement.
  static constexpr const char* kBannerPlacement = "banner";
  /// The interstitial's placement.
  static constexpr const char* kInterstitialPlacement = "interstitial";
  /// Settings key of the pacing value (alternates 0, 1).
  static constexpr const char* kPacingKey = "ad_pacing";

  /// Initialise the service in test mode.
  bool IsTest = false;
  /// The pacing value read by the last TryShowInterstitial call (after any repair).
  int ad = 0;

  /// One step of the pacing: every second call shows the interstitial if it is ready. A stored value other than 0 or 1 is first repaired to the nearer of them, with one warning.
  void TryShowInterstitial();
  /// Takes the banner off the screen, keeping it loaded.
  void HideBanner();

  /// Banner placement ready: positions the banner at the bottom centre and shows it; other placements are ignored.
  void onPlacementReady(const std::string& placementId) override;
  /// Ignored.
  void onAdError(const std::string& message) override;
  /// Ignored.
  void onShowStarted(const std::string& placementId) override;
  /// Ignored.
  void onShowFinished(const std::string& placementId, rt::ShowResult result) override;

 protected:
  void onStart() override;
  void onDestroy() override;

 private:
  std::string GameID = kGameId;
  std::string BannerPlacementID = kBannerPlacement;
  std::string InterstitialPlacementID = kInterstitialPlacement;
};

}  // namespace ads
