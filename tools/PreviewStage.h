#pragma once
// One transition played headless the way the app plays it: a scene file's
// transition manager (its block template, sprite, colour, times and width)
// and camera, with the order under preview in place of the scene's order
// template (starting from that template's settings when it is the same
// order), stepped by the engine and drawn by the app's drawer on the SDL
// offscreen device over a chequered background, so uncovered cells show.
// Time 0 is the frame the transition starts on; duration() is when its last
// block has finished playing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/draw/DrawList.h"
#include "transitions/TransitionTypes.h"

namespace rt {
class Component;
class Engine;
class SceneDrawer;
class SdlVideoDevice;
}  // namespace rt

namespace transitions {
class Transitioner;
}

namespace preview {

/// What to play and how to frame it.
struct StageConfig {
  std::filesystem::path scene;  // a scene file under an assets folder's scenes/
  std::string order;            // the order's class name
  std::function<void(rt::Component&)> configureOrder;  // applies the designer's settings to the order template
  transitions::TransitionType type = transitions::TransitionType::Out;
  std::optional<uint64_t> seed;  // none: entropy (a stage then picks one so that its replays agree)
  int width = 270, height = 480;  // output pixels
  // Overrides of the scene camera and the manager's width in blocks.
  std::optional<bool> perspective;
  std::optional<float> orthoSize, aspect, fov, nearClip;
  std::optional<int> widthInBlocks;
};

/// The block colour and the two chequer colours, which never equal it.
struct StageColors {
  rt::Rgba8 block, light, dark;
};

/// A transition being played and drawn.
class PreviewStage {
 public:
  /// Loads the scene and prepares the transition; null with error set when the scene or its manager is unusable.
  static std::unique_ptr<PreviewStage> open(const StageConfig& config, std::string& error);
  ~PreviewStage();
  PreviewStage(const PreviewStage&) = delete;
  PreviewStage& operator=(const PreviewStage&) = delete;

  /// Seconds from the start to the end of the last block's animation.
  double duration() const { return duration_; }
  /// Runs the transition on to time t (seconds from its start; earlier times are not revisited).
  void advanceTo(double t);
  /// Draws the current state; its pixels are then readable.
  void draw();
  /// The last drawing as width*height RGBA8 pixels, rows top to bottom.
  const std::vector<uint8_t>& pixels();
  /// Writes the last drawing as a PNG file; false with error set.
  bool savePng(const std::filesystem::path& file, std::string& error);
  /// The order's direction settings as resolved for this play (value names).
  const nlohmann::ordered_json& settings() const { return settings_; }
  /// The colours drawn.
  StageColors colors() const { return colors_; }
  /// Output size.
  int width() const { return config_.width; }
  /// Output size.
  int height() const { return config_.height; }

 private:
  PreviewStage() = default;
  bool build(std::string& error);
  void start();

  StageConfig config_;
  std::unique_ptr<rt::Engine> engine_;
  std::unique_ptr<rt::SdlVideoDevice> device_;
  std::unique_ptr<rt::SceneDrawer> drawer_;
  transitions::Transitioner* manager_ = nullptr;
  rt::DrawList list_;
  std::vector<uint8_t> pixels_;
  bool pixelsValid_ = false;
  double time_ = 0, duration_ = 0;
  nlohmann::ordered_json settings_ = nlohmann::ordered_json::object();
  StageColors colors_;
};

}  // namespace preview
