#pragma once
// The run's pictures: screenshots of drawn frames and the script's animations
// (every second frame at half the view's size, so 30 a second).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class SceneDrawer;
class VideoDevice;
}  // namespace rt

namespace app {

/// An animation file being written, frame by frame.
class AnimationSink {
 public:
  virtual ~AnimationSink() = default;
  /// Appends a frame of the size the sink was opened for, RGBA8 rows top to bottom; false with error set.
  virtual bool addFrame(const uint8_t* rgba, std::string& error) = 0;
  /// Finishes the file; false with error set when it failed.
  virtual bool close(std::string& error) = 0;
};

/// Opens an animation file of width x height pixels shown at fps; null with error set.
using OpenAnimation = std::function<std::unique_ptr<AnimationSink>(const std::filesystem::path& file, int width,
                                                                   int height, double fps, std::string& error)>;

/// Screenshots and animations of one run.
class Capture {
 public:
  /// Reads frames from video (null: none) and writes animations through open (empty: none); a view of
  /// viewWidth x viewHeight is assumed before the first frame is drawn.
  Capture(rt::VideoDevice* video, OpenAnimation open, int viewWidth, int viewHeight)
      : video_(video), openAnimation_(std::move(open)), viewWidth_(viewWidth), viewHeight_(viewHeight) {}
  /// The drawer whose frames are captured (null: nothing is drawn, and every capture fails with an error).
  void setDrawer(const rt::SceneDrawer* drawer) { drawer_ = drawer; }
  /// Writes the last drawn frame now; false, after an error line, when it failed.
  bool screenshot(const std::filesystem::path& file);
  /// Writes the frame now running once it is drawn.
  void screenshotAfterFrame(const std::filesystem::path& file) { screenshots_.push_back(file); }
  /// Starts an animation of the frames from the one that starts at now on, for seconds; one started before ends.
  void startGif(const std::filesystem::path& file, double seconds, double now);
  /// After the frame that started at now is drawn: its screenshots, then its animation frame.
  void afterFrame(double now);
  /// True while an animation is being written.
  bool busy() const { return gif_.has_value(); }
  /// Ends the animation being written; false when any screenshot or animation of the run failed (what a failed
  /// animation left is removed).
  bool finish();

 private:
  struct Gif {
    std::unique_ptr<AnimationSink> sink;
    std::filesystem::path file;
    double end = 0;       // unscaled time of the first frame start past the animation
    uint64_t frames = 0;  // engine frames seen since it started
  };
  void gifFrame();
  bool endGif();

  rt::VideoDevice* video_;
  OpenAnimation openAnimation_;
  int viewWidth_, viewHeight_;
  const rt::SceneDrawer* drawer_ = nullptr;
  std::vector<std::filesystem::path> screenshots_;  // asked for this frame
  std::optional<Gif> gif_;
  bool failed_ = false;
};

}  // namespace app
