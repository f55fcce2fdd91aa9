// Readable on every background and skin: the shipped board and each sub-menu of its panel are drawn offscreen
// twice in the same frame, once as shown and once with every label switched off. The pixels that differ are
// the labels' glyphs; each glyph pixel's label colour is held against what is drawn beneath it there.
// And every control is big enough for a finger on a phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/Register.h"
#include "app/GameSystem.h"
#include "app/Names.h"
#include "app/Register.h"
#include "app/camColor.h"
#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/platform/SdlVideoDevice.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/ui/Accessibility.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIControl.h"
#include "transitions/Register.h"
#include "transitions/Transitioner.h"

namespace {

namespace fs = std::filesystem;

// WCAG's relative luminance of an 8-bit sRGB colour, and the contrast ratio of two.
double luminance(double r, double g, double b) {
  auto lin = [](double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double contrast(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

class Board {
 public:
  explicit Board(const fs::path& settings) : engine_(config(settings)) {
    rt::registerRuntimeTypes();
    transitions::registerTransitionTypes();
    ads::registerAdTypes();
    app::registerAppTypes();
    std::string error;
    video_ = rt::SdlVideoDevice::openOffscreen(540, 960, error);
    if (!video_) throw std::runtime_error(error);
    drawer_ = std::make_unique<rt::SceneDrawer>(*video_);
    engine_.setRenderer(drawer_.get());
    auto scenes = rt::SceneLoader::open(SOUNDBOARD_ASSETS_DIR, error);
    if (!scenes) throw std::runtime_error(error);
    engine_.scenes().setSource(std::move(scenes));
    if (!engine_.scenes().loadSceneNow(0)) throw std::runtime_error("the first scene was refused");
    for (int i = 0; i < 600 && !ready(); ++i) engine_.step();
    if (!ready()) throw std::runtime_error("the opening transition never cleared");
  }
  rt::Engine& engine() { return engine_; }
  bool ready() {
    auto* m = engine_.findObjectOfType<transitions::Transitioner>();
    return m && m->CanTransition() && !m->CurrentTransition();
  }
  app::GameSystem& game() { return engine_.find(app::names::kSystemObject)->requireComponent<app::GameSystem>(); }

  // The frame as drawn now, and again with every label off; glyph pixels are where the two differ.
  struct Label {
    std::string path, text;
    rt::Color color;
    rt::ScreenRect rect;
  };
  struct Drawn {
    std::vector<uint8_t> shown, bare;
    std::vector<Label> labels;
  };
  Drawn draw() {
    Drawn d;
    std::vector<rt::Text*> texts;
    for (const auto& e : rt::UI::drawList(engine_))
      if (auto* t = e.object->getComponent<rt::Text>(); t && t->isActiveAndEnabled()) {
        texts.push_back(t);
        // A label under another canvas's panel (the board beneath the open settings) is out of use, and
        // dimmed on purpose: only the labels a tap at their centre would reach, or pass through, are judged.
        rt::GameObject* hit = rt::UI::hitTest(engine_, e.rect.x + e.rect.width / 2, e.rect.y + e.rect.height / 2);
        bool onTop = !hit;
        for (const rt::Transform* p = &e.object->transform(); p && !onTop; p = p->parent()) onTop = &p->gameObject() == hit;
        if (onTop) d.labels.push_back({e.object->path(), t->text(), t->color(), e.rect});
      }
    read(d.shown);
    for (auto* t : texts) t->setEnabled(false);
    read(d.bare);
    for (auto* t : texts) t->setEnabled(true);
    return d;
  }

 private:
  void read(std::vector<uint8_t>& out) {
    drawer_->draw(engine_);
    std::string error;
    if (!video_->readPixels(drawer_->list().view(), out, error)) throw std::runtime_error(error);
  }
  static rt::EngineConfig config(const fs::path& settings) {
    rt::EngineConfig c;
    c.assetsDir = SOUNDBOARD_ASSETS_DIR;
    c.settingsFile = settings;
    c.seed = 17;
    return c;
  }
  rt::Engine engine_;
  std::unique_ptr<rt::SdlVideoDevice> video_;
  std::unique_ptr<rt::SceneDrawer> drawer_;
};

// The lowest contrast of each label's glyph pixels against the pixels beneath them; labels with visible text
// must leave glyphs, or they are drawn in the colour of what is beneath.
void checkLabels(const Board::Drawn& d, const std::string& where, double& lowest) {
  const int w = 540, h = 960;
  for (const auto& label : d.labels) {
    if (label.text.find_first_not_of(' ') == std::string::npos) continue;
    const double text = luminance(label.color.r * 255, label.color.g * 255, label.color.b * 255);
    double worst = 1e9;
    int glyphs = 0;
    const int x0 = std::max(0, static_cast<int>(label.rect.x)), y0 = std::max(0, static_cast<int>(label.rect.y));
    const int x1 = std::min(w, static_cast<int>(std::ceil(label.rect.x + label.rect.width)));
    const int y1 = std::min(h, static_cast<int>(std::ceil(label.rect.y + label.rect.height)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        size_t i = (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4;
        if (d.shown[i] == d.bare[i] && d.shown[i + 1] == d.bare[i + 1] && d.shown[i + 2] == d.bare[i + 2]) continue;
        ++glyphs;
        worst = std::min(worst, contrast(text, luminance(d.bare[i], d.bare[i + 1], d.bare[i + 2])));
      }
    EXPECT_GT(glyphs, 0) << where << ": '" << label.text << "' (" << label.path << ") leaves no visible glyph";
    if (glyphs == 0) continue;
    EXPECT_GE(worst, 4.5) << where << ": '" << label.text << "' (" << label.path << ")";
    lowest = std::min(lowest, worst);
  }
}

fs::path scratch() {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("readable-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

TEST(Readable, EveryLabelKeepsAContrastOfFourAndAHalfOnEveryBackgroundAndSkin) {
  const fs::path dir = scratch();
  Board b(dir / "settings.json");
  rt::SettingsStore& store = b.engine().settings();
  double lowest = 1e9;
  int pictures = 0;
  for (int skin = 0; skin < 3; ++skin)
    for (int background = 0; background < app::kBackgroundChoices; ++background) {
      store.setInt(app::names::kSkinKey, skin);
      store.setInt(app::names::kBackgroundKey, background);
      b.engine().step();  // the camera's colour and the character's skin follow the settings
      const std::string where = "skin " + std::to_string(skin) + ", background " + std::to_string(background);
      rt::GameObject& panel = *b.game().UI_2.get();
      panel.setActive(false);
      checkLabels(b.draw(), where + ", board", lowest);
      // The panel in each of its sub-menus, over the same board.
      panel.setActive(true);
      checkLabels(b.draw(), where + ", sound menu", lowest);
      b.game().OnBGButton();
      checkLabels(b.draw(), where + ", background menu", lowest);
      b.game().OnSkinButton();
      checkLabels(b.draw(), where + ", skin menu", lowest);
      b.game().OnSkinButton();  // back to the sound menu
      panel.setActive(false);
      pictures += 4;
    }
  EXPECT_EQ(pictures, 3 * 13 * 4);
  std::printf("lowest label contrast over %d pictures: %.2f:1\n", pictures, lowest);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(Readable, EveryControlIsAtLeastFortyFourPointsSquareOnAPhone) {
  // A 360 x 740 point phone shows the 540 x 960 view letterboxed at two thirds of its pixels.
  const double scale = std::min(360.0 / 540.0, 740.0 / 960.0);
  const fs::path dir = scratch();
  Board b(dir / "settings.json");
  int checked = 0;
  auto check = [&](const std::string& where) {
    for (const auto& n : rt::Accessibility::nodes(b.engine())) {
      if (!n.focusable()) continue;
      ++checked;
      EXPECT_GE(n.rect.width * scale, 44.0) << where << ": " << n.spokenName;
      EXPECT_GE(n.rect.height * scale, 44.0) << where << ": " << n.spokenName;
    }
  };
  check("board");
  rt::GameObject& panel = *b.game().UI_2.get();
  panel.setActive(true);
  b.engine().step();
  check("sound menu");
  b.game().OnBGButton();
  check("background menu");
  b.game().OnSkinButton();
  check("skin menu");
  EXPECT_EQ(checked, 11 + (2 + 2 + 5 + 2) + (2 + 2 + 2) + (2 + 2 + 3));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
