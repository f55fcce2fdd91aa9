/*
 * Ties a scene to the engine's ad service: starting registers this object as a listener and
 * initialises the service, and destruction takes the listener off again. The banner follows the
 * service's ready reports, while interstitials move on only through TryShowInterstitial, whose
 * outcome depends on the number the previous call stored.
 */
#include "ads/AdManager.h"

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "ads/Ads.h"

namespace ads {

void AdManager::Reflect(rt::TypeBuilder<AdManager>& t) {
  t.name("AdManager").describe("Initialises the ad service, shows the banner and paces interstitials.");
  t.field("IsTest", &AdManager::IsTest).describe("Initialise the ad service in test mode");
  t.field("ad", &AdManager::ad).describe("Pacing value read by the last interstitial step (written at run time)");
  t.op("TryShowInterstitial", &AdManager::TryShowInterstitial);
  t.op("HideBanner", &AdManager::HideBanner);
}

void AdManager::onStart() {
  rt::AdService& service = rt::Ads::service(engine());
  // Registered before initialise, so a report made inside that call would reach this object too.
  service.addListener(*this);
  service.initialize(GameID, IsTest);
}

void AdManager::onDestroy() { rt::Ads::service(engine()).removeListener(*this); }

void AdManager::TryShowInterstitial() {
  rt::SettingsStore& settings = engine().settings();
  // A missing key reads as 0, so the first call only stores 1; the second reads 1, stores 0 and
  // tries to show. The field keeps the value read, not the one stored for next time.
  ad = settings.getInt(kPacingKey, 0);
  if (ad != 0 && ad != 1) {
    // A value only a hand edit or an older file can hold: put right once, so later steps find it valid.
    const int repaired = ad > 1 ? 1 : 0;
    // The repaired value takes effect in this same call: 7 becomes 1 and uses the ad turn.
    rt::Log::warning(describe() + ": the ad pacing value under '" + kPacingKey + "' is " + std::to_string(ad) +
                     ", neither 0 nor 1; repaired it to " + std::to_string(repaired));
    settings.setInt(kPacingKey, repaired);
    ad = repaired;
  }
  if (ad == 1) {
    // The turn is used up whether or not an ad is ready.
    settings.setInt(kPacingKey, 0);
    rt::AdService& service = rt::Ads::service(engine());
    if (service.isReady(InterstitialPlacementID)) service.show(InterstitialPlacementID);
  } else {
    settings.setInt(kPacingKey, 1);
  }
}

void AdManager::HideBanner() { rt::Ads::service(engine()).bannerHide(false); }

void AdManager::onPlacementReady(const std::string& placementId) {
  if (placementId != BannerPlacementID) return;
  rt::AdService& service = rt::Ads::service(engine());
  service.bannerSetPosition(rt::BannerPosition::BottomCenter);
  service.bannerShow(BannerPlacementID);
}

void AdManager::onAdError(const std::string&) {}

void AdManager::onShowStarted(const std::string&) {}

void AdManager::onShowFinished(const std::string&, rt::ShowResult) {}

}  // namespace ads
