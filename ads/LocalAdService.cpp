/*
 * Simulates an ad network inside the engine: each placement has a slot that goes from idle to
 * loading to loaded. initialize creates the driver object and starts the loads; the driver then
 * feeds frame time into advance, which counts them down and sends the ready reports. show uses up
 * a loaded interstitial, and closeInterstitial ends it and starts the next load. These calls
 * change the state fields first, redraw the overlay and banner from them through refreshVisuals,
 * and tell the listeners last.
 */
#include "ads/LocalAdService.h"

#include "runtime/assets/Assets.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/ui/Accessible.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIRect.h"

namespace rt {

void AdServiceDriver::Reflect(TypeBuilder<AdServiceDriver>& t) {
  t.name("AdServiceDriver").describe("Advances the local ad service every frame; created by the service itself.");
  t.op("CloseAd", &AdServiceDriver::CloseAd);
}

void AdServiceDriver::CloseAd() {
  if (service_) service_->closeInterstitial();
}

void AdServiceDriver::onUpdate() {
  if (service_) service_->advance(engine().deltaTime());
}

// The settings are moved into config_ before the body runs, so the checks and the slots read the
// member. The slot vector does not grow after this, which keeps the pointers returned by find
// valid.
LocalAdService::LocalAdService(Engine& engine, LocalAdConfig config) : engine_(engine), config_(std::move(config)) {
  RT_ASSERT(config_.loadSeconds >= 0, "the ad load time must not be negative");
  RT_ASSERT(config_.interstitialSeconds >= 0, "the interstitial length must not be negative");
  for (const auto& p : config_.placements) {
    RT_ASSERT(!p.id.empty(), "a served placement needs an id");
    slots_.push_back({p});
  }
}

LocalAdService::~LocalAdService() {
  if (GameObject* go = driver_.get()) {
    // The driver's link is cut before its object is destroyed, so an update or a press that still
    // reaches it finds null and does nothing.
    if (auto* d = go->getComponent<AdServiceDriver>()) d->service_ = nullptr;
    engine_.destroy(*go);
  }
}

LocalAdService::Slot* LocalAdService::find(const std::string& id) {
  for (auto& s : slots_)
    if (s.placement.id == id) return &s;
  return nullptr;
}

const LocalAdService::Slot* LocalAdService::find(const std::string& id) const {
  for (const auto& s : slots_)
    if (s.placement.id == id) return &s;
  return nullptr;
}

// Builds the driver and its visuals once, and again if the object has gone. driver_ is set before
// the refresh because refreshVisuals returns at once without it.
void LocalAdService::ensureDriver() {
  if (driver_.get()) return;
  GameObject& go = engine_.createObject(kDriverObjectName);
  engine_.dontDestroyOnLoad(go);
  go.addComponent<AdServiceDriver>().service_ = this;
  driver_ = &go;
  buildVisuals(go);
  refreshVisuals();
}

void LocalAdService::buildVisuals(GameObject& root) {
  Engine& e = engine_;
  marks_.clear();
  // Each label spans its parent's width and is kept in marks_ for refreshVisuals to fill in. On
  // the first build the text is still empty, as initialize stores the test mode only after
  // ensureDriver; the refresh in show or bannerShow then writes it.
  auto addMark = [&](GameObject& parent) {
    GameObject& m = e.createObject("Mark", &parent);
    m.addComponent<UIRect>().setAnchors({0, 0}, {1, 0});
    m.getComponent<UIRect>()->setPivot({0.5f, 0});
    m.getComponent<UIRect>()->setSize({0, 40});
    auto& t = m.addComponent<Text>();
    t.setColor({1, 1, 0, 1});
    marks_.emplace_back(&m);
  };

  // The overlay: a full-screen panel that stops every tap, a picture, the mark and the close control.
  GameObject& overlay = e.createObject("Interstitial", &root);
  auto& overlayCanvas = overlay.addComponent<Canvas>();
  overlayCanvas.setSortingOrder(kOverlayOrder);
  overlayCanvas.setOverlay(true);  // a native ad view covers everything, transitions included
  overlay.addComponent<Panel>().setColor({0, 0, 0, 0.9f});
  GameObject& picture = e.createObject("Picture", &overlay);
  auto& pictureRect = picture.addComponent<UIRect>();
  pictureRect.setAnchors({0.1f, 0.15f}, {0.9f, 0.85f});
  pictureRect.setSize({0, 0});
  picture.addComponent<Image>().setCatchesTaps(false);
  addMark(overlay);
  GameObject& close = e.createObject("Close", &overlay);
  auto& closeRect = close.addComponent<UIRect>();
  closeRect.setAnchors({1, 0}, {1, 0});
  closeRect.setPivot({1, 0});
  closeRect.setSize({kCloseSize, kCloseSize});
  close.addComponent<Image>().setColor({0.85f, 0.85f, 0.85f, 1});
  close.addComponent<Text>().setText("X");
  // The press is bound by name, so both strings must match what AdServiceDriver::Reflect
  // registers; root is the object that carries that component.
  close.addComponent<Button>().addBinding(root, "AdServiceDriver", "CloseAd");
  close.addComponent<Accessible>().setLabel("Close ad");
  overlay.setActive(false);

  // The banner: a strip placed by the banner position.
  GameObject& banner = e.createObject("Banner", &root);
  auto& bannerCanvas = banner.addComponent<Canvas>();
  bannerCanvas.setSortingOrder(kOverlayOrder - 1);
  bannerCanvas.setOverlay(true);
  GameObject& strip = e.createObject("BannerAd", &banner);
  strip.addComponent<UIRect>().setSize({kBannerWidth, kBannerHeight});
  strip.addComponent<Panel>().setColor({0.95f, 0.95f, 0.95f, 1});
  addMark(strip);
  banner.setActive(false);

  overlay_ = &overlay;
  picture_ = &picture;
  close_ = &close;
  banner_ = &banner;
  bannerAd_ = &strip;
}

void LocalAdService::startLoad(Slot& s) {
  s.loaded = false;
  s.loading = true;
  s.loadLeft = config_.loadSeconds;
}

void LocalAdService::warn(const std::string& message) {
  LogSink::Scope ofEngine(engine_.log());
  Log::warning("ad service: " + message);
}

void LocalAdService::error(const std::string& message) {
  warn(message);
  listeners_.notify("ad error callback", [&](AdListener& l) { l.onAdError(message); });
}

void LocalAdService::addListener(AdListener& listener) {
  listeners_.add(listener);
}

void LocalAdService::removeListener(AdListener& listener) { listeners_.remove(listener); }

void LocalAdService::initialize(const std::string& gameId, bool testMode) {
  ensureDriver();
  if (!initialized_) {
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    for (auto& s : slots_) startLoad(s);
    return;
  }
  // Again (a later scene): what is loaded or loading stays; a destroyed banner loads again, and the
  // loaded placements are reported again so that new listeners hear of them.
  for (auto& s : slots_)
    if (!s.loaded && !s.loading && s.placement.id != showing_) startLoad(s);
  // Only a flag is set here, so these reports come from advance, as those of a finished load do.
  // An interstitial on screen is neither loaded nor loading, so the loop above leaves it out by
  // id: closeInterstitial starts its reload.
  announce_ = true;
}

bool LocalAdService::isReady(const std::string& placementId) const {
  if (!initialized_) return false;
  const Slot* s = find(placementId);
  return s && s->loaded;
}

void LocalAdService::show(const std::string& placementId) {
  const std::string id = placementId;  // the caller's string may go with a listener
  if (!initialized_) return error("show of '" + id + "' before initialise");
  Slot* s = find(id);
  if (!s) return error("no placement '" + id + "' is served");
  if (s->placement.kind != AdKind::Interstitial) return error("'" + id + "' is a banner placement");
  // A placement still loading, or a second show while an ad is on screen, is answered with Failed
  // alone, without an error callback or a log line.
  if (!s->loaded || interstitialShowing()) {
    listeners_.notify("ad show finished callback", [&](AdListener& l) { l.onShowFinished(id, ShowResult::Failed); });
    return;
  }
  // The loaded ad is used up here, so isReady stays false until it has been closed and loaded
  // again.
  s->loaded = false;
  showing_ = id;
  shownSeconds_ = 0;
  refreshVisuals();
  listeners_.notify("ad show started callback", [&](AdListener& l) { l.onShowStarted(id); });
}

void LocalAdService::closeInterstitial() {
  if (showing_.empty()) return;
  const std::string id = showing_;
  // Worked out before the counter is reset. With a length of 5, closing at 3.2 seconds gives
  // Skipped and at 5.0 gives Finished.
  ShowResult result = shownSeconds_ >= config_.interstitialSeconds ? ShowResult::Finished : ShowResult::Skipped;
  showing_.clear();
  shownSeconds_ = 0;
  // The reload and redraw come before the callback, so a listener that calls show from it finds
  // the screen free. This placement is loading again and would answer Failed, but another loaded
  // one can start.
  if (Slot* s = find(id)) startLoad(*s);
  refreshVisuals();
  listeners_.notify("ad show finished callback", [&](AdListener& l) { l.onShowFinished(id, result); });
}

void LocalAdService::bannerSetPosition(BannerPosition position) {
  bannerPosition_ = position;
  refreshVisuals();
}

void LocalAdService::bannerShow(const std::string& placementId) {
  const std::string id = placementId;
  if (!initialized_) return error("banner show of '" + id + "' before initialise");
  Slot* s = find(id);
  if (!s) return error("no placement '" + id + "' is served");
  if (s->placement.kind != AdKind::Banner) return error("'" + id + "' is not a banner placement");
  if (!s->loaded) return error("banner '" + id + "' is not loaded yet");
  bannerVisible_ = true;
  bannerShown_ = id;
  refreshVisuals();
}

// A plain hide leaves the slot loaded, so bannerShow works again at once. Destroying sets the
// banner slots back to neither loaded nor loading, even in mid-load, and they stay so until
// initialize is called again.
void LocalAdService::bannerHide(bool destroy) {
  bannerVisible_ = false;
  bannerShown_.clear();
  if (destroy)
    for (auto& s : slots_)
      if (s.placement.kind == AdKind::Banner) s = Slot{s.placement};
  refreshVisuals();
}

bool LocalAdService::bannerLoaded() const {
  for (const auto& s : slots_)
    if (s.placement.kind == AdKind::Banner && s.loaded) return true;
  return false;
}

void LocalAdService::advance(float seconds) {
  if (!initialized_) return;
  if (!showing_.empty()) shownSeconds_ += seconds;
  if (announce_) {
    // Cleared first, so an initialize made from a callback can ask for another round. Running
    // before the countdowns keeps a placement that finishes loading in this frame from being
    // reported twice.
    announce_ = false;
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].loaded) {
        const std::string id = slots_[i].placement.id;
        listeners_.notify("ad ready callback", [&](AdListener& l) { l.onPlacementReady(id); });
      }
  }
  // A callback may show or hide ads: slots are walked by index and re-read after each report.
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.loading) continue;
    // With a load time of 1 and frames of 0.4, the remainder goes 0.6, 0.2, -0.2, and the report
    // comes in the third frame. A load time of 0 still needs one advance.
    s.loadLeft -= seconds;
    if (s.loadLeft > 0) continue;
    s.loading = false;
    s.loaded = true;
    const std::string id = s.placement.id;
    listeners_.notify("ad ready callback", [&](AdListener& l) { l.onPlacementReady(id); });
  }
}

SpriteRef LocalAdService::pictureOf(const std::string& placementId) {
  const Slot* s = find(placementId);
  Assets& assets = engine_.assets();
  // These cases give no picture and no warning; an image that is named but fails to load also
  // gives null, with a line in the log.
  if (!s || s->placement.image.empty() || assets.root().empty()) return nullptr;
  std::string err;
  SpriteRef sprite = assets.sprite(s->placement.image, err);
  if (!sprite) warn("placement '" + placementId + "': " + err);
  return sprite;
}

void LocalAdService::refreshVisuals() {
  if (!driver_.get()) return;
  for (const auto& m : marks_)
    if (GameObject* g = m.get())
      if (auto* t = g->getComponent<Text>()) t->setText(mark());

  if (GameObject* overlay = overlay_.get()) {
    if (!showing_.empty())
      if (GameObject* picture = picture_.get())
        if (auto* image = picture->getComponent<Image>()) image->setSprite(pictureOf(showing_));
    overlay->setActive(!showing_.empty());
  }

  if (GameObject* banner = banner_.get()) {
    if (GameObject* strip = bannerAd_.get())
      if (auto* rect = strip->getComponent<UIRect>()) {
        Float2 at{0.5f, 0};
        switch (bannerPosition_) {
          case BannerPosition::TopLeft: at = {0, 0}; break;
          case BannerPosition::TopCenter: at = {0.5f, 0}; break;
          case BannerPosition::TopRight: at = {1, 0}; break;
          case BannerPosition::Center: at = {0.5f, 0.5f}; break;
          case BannerPosition::BottomLeft: at = {0, 1}; break;
          case BannerPosition::BottomCenter: at = {0.5f, 1}; break;
          case BannerPosition::BottomRight: at = {1, 1}; break;
        }
        // Anchor and pivot share one point, with y growing downwards: BottomCenter gives (0.5, 1)
        // for both, so at offset 0 the strip's bottom edge lies centred on the screen's bottom
        // edge.
        rect->setAnchors(at, at);
        rect->setPivot(at);
        rect->setPosition({0, 0});
      }
    if (GameObject* strip = bannerAd_.get())
      if (auto* panel = strip->getComponent<Panel>(); panel && !bannerShown_.empty()) {
        panel->setSprite(pictureOf(bannerShown_));
        // A picture brings its own colours; the plain strip stays light grey.
        panel->setColor(panel->sprite() ? Color{1, 1, 1, 1} : Color{0.95f, 0.95f, 0.95f, 1});
      }
    banner->setActive(bannerVisible_);
  }
}

}  // namespace rt
