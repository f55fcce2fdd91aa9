#pragma once
// The shipped ad service: house ads served from the assets, with no network.
// After initialise every placement loads for a configured number of game
// seconds and is then reported ready. A full-screen show puts an overlay with
// a close control over the app; closing it before the ad has run its length
// counts as skipped, after as finished. The banner keeps its loaded state
// across hides unless it is destroyed. In test mode every ad carries the mark
// "Test ad".
//
// A service belongs to the one engine it is made for, and lives no longer than
// it (Ads keeps it with the engine). Game time reaches it through a small
// driver component on an object of that engine's that survives scene loads,
// created at initialise; its objects, its pictures and its log lines are that
// engine's alone, so two engines side by side serve their own ads.
#include <string>
#include <vector>

#include "runtime/ads/AdService.h"
#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/ReflectFwd.h"

namespace rt {

class Engine;
class LocalAdService;

/// What kind of ad a placement serves.
enum class AdKind { Interstitial, Banner };

/// One placement the local service serves.
struct LocalPlacement {
  std::string id;
  AdKind kind = AdKind::Interstitial;
  std::string image;  // asset path of the house ad's picture; empty, or an engine without assets: a plain panel
};

/// Settings of the local service.
struct LocalAdConfig {
  /// Game seconds from the start of a load to the ready report.
  float loadSeconds = 1.0f;
  /// Game seconds an interstitial runs; closing it earlier skips it.
  float interstitialSeconds = 5.0f;
  /// The placements served, with the shipped house-ad pictures.
  std::vector<LocalPlacement> placements{{"interstitial", AdKind::Interstitial, "sprites/ads/interstitial.png"},
                                         {"banner", AdKind::Banner, "sprites/ads/banner.png"}};
};

/// Drives the local service with the engine's frames and carries its overlay's close operation.
class AdServiceDriver : public Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(TypeBuilder<AdServiceDriver>& t);
  /// The close control of the full-screen overlay: ends the show that is on screen.
  void CloseAd();

 protected:
  void onUpdate() override;

 private:
  friend class LocalAdService;
  LocalAdService* service_ = nullptr;  // cleared by the service before it goes
};

/// The house-ad service.
class LocalAdService : public AdService {
 public:
  /// The mark every ad carries in test mode.
  static constexpr const char* kTestMark = "Test ad";
  /// The name of the object that carries the driver.
  static constexpr const char* kDriverObjectName = "(ad service)";
  /// Canvas sorting order of the overlay; the banner draws just beneath it, both above the app's UI.
  static constexpr int kOverlayOrder = 30000;
  /// Banner size in screen pixels.
  static constexpr float kBannerWidth = 480, kBannerHeight = 75;
  /// Side of the overlay's square close control, in screen pixels, at the top-right corner.
  static constexpr float kCloseSize = 96;

  /// A service of engine's, with the given settings; nothing loads before initialise.
  explicit LocalAdService(Engine& engine, LocalAdConfig config = {});
  /// Removes the driver object, unless the engine's shutdown has taken it already.
  ~LocalAdService() override;
  LocalAdService(const LocalAdService&) = delete;
  LocalAdService& operator=(const LocalAdService&) = delete;

  // The AdService operations, as documented there.
  void addListener(AdListener& listener) override;
  void initialize(const std::string& gameId, bool testMode) override;
  bool isReady(const std::string& placementId) const override;
  void show(const std::string& placementId) override;
  void bannerSetPosition(BannerPosition position) override;
  void bannerShow(const std::string& placementId) override;
  void bannerHide(bool destroy) override;
  void removeListener(AdListener& listener) override;

  /// Advances loads and the shown ad by seconds of game time; the driver calls it once per frame.
  void advance(float seconds);
  /// Ends the full-screen show on screen (the overlay's close control); no effect when none is shown.
  void closeInterstitial();

  // --- state, as the overlay and tests read it ---
  /// The settings.
  const LocalAdConfig& config() const { return config_; }
  /// True once initialise has been called.
  bool initialized() const { return initialized_; }
  /// The game id of the first initialise.
  const std::string& gameId() const { return gameId_; }
  /// True when initialised in test mode.
  bool testMode() const { return testMode_; }
  /// The mark shown on every ad: "Test ad" in test mode, else empty.
  std::string mark() const { return testMode_ ? kTestMark : ""; }
  /// Number of live listeners.
  size_t listenerCount() const { return listeners_.liveCount(); }
  /// True while a full-screen ad is on screen.
  bool interstitialShowing() const { return !showing_.empty(); }
  /// The placement on screen full-screen ("" when none).
  const std::string& showingPlacement() const { return showing_; }
  /// Game seconds the full-screen ad has been on screen.
  float shownSeconds() const { return shownSeconds_; }
  /// True while the banner is loaded.
  bool bannerLoaded() const;
  /// True while the banner is on screen.
  bool bannerVisible() const { return bannerVisible_; }
  /// The placement of the banner on screen ("" when none).
  const std::string& bannerPlacement() const { return bannerShown_; }
  /// Where the banner shows.
  BannerPosition bannerPosition() const { return bannerPosition_; }
  /// The object carrying the driver (and the overlay and banner controls), or none.
  Handle<GameObject> driverObject() const { return driver_; }
  /// The full-screen overlay's object (active while an interstitial shows), or none.
  Handle<GameObject> overlayObject() const { return overlay_; }
  /// The overlay's close control, or none.
  Handle<GameObject> closeObject() const { return close_; }
  /// The banner's object (active while the banner shows), or none.
  Handle<GameObject> bannerObject() const { return banner_; }
  /// The banner's rectangle object, placed by the banner position, or none.
  Handle<GameObject> bannerAdObject() const { return bannerAd_; }

 private:
  struct Slot {
    LocalPlacement placement;
    bool loaded = false;
    bool loading = false;
    float loadLeft = 0;
  };
  Slot* find(const std::string& id);
  const Slot* find(const std::string& id) const;
  void startLoad(Slot& s);
  void ensureDriver();
  void buildVisuals(GameObject& root);
  void refreshVisuals();
  SpriteRef pictureOf(const std::string& placementId);  // none: a plain panel
  void warn(const std::string& message);  // a line of the engine's log
  void error(const std::string& message);

  Engine& engine_;
  LocalAdConfig config_;
  std::vector<Slot> slots_;
  AdListenerList listeners_;
  Handle<GameObject> driver_;
  Handle<GameObject> overlay_, picture_, close_, banner_, bannerAd_;
  std::vector<Handle<GameObject>> marks_;  // the "Test ad" labels
  bool initialized_ = false;
  bool testMode_ = false;
  bool announce_ = false;  // report the loaded placements again at the next advance
  std::string gameId_;
  std::string showing_;
  float shownSeconds_ = 0;
  bool bannerVisible_ = false;
  std::string bannerShown_;
  BannerPosition bannerPosition_ = BannerPosition::TopCenter;
};

}  // namespace rt
