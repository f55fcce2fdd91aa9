/*
 * Writes a run's still pictures, and one animation at a time, from what the drawer last drew.
 * Requests made before a frame wait for its end: screenshots are queued and startGif() opens a
 * sink, then afterFrame() writes the queue and feeds the sink until its end time. Failures of both
 * gather in failed_, which finish() reports after closing an animation that is still open.
 */
#include "app/Capture.h"

#include <algorithm>

#include "runtime/base/Log.h"
#include "runtime/base/OutputFile.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/draw/VideoDevice.h"

namespace app {

namespace {
constexpr double kFrame = 1.0 / 60.0;
// Absorbs rounding in added frame times, so an end that falls on the next frame's start does not
// let one more frame in.
constexpr double kTimeSlack = 1e-6;
constexpr double kGifFps = 30;  // every second headless frame

// Halves an RGBA8 image by averaging 2x2 blocks (an odd last row or column repeats its edge).
std::vector<uint8_t> halve(const std::vector<uint8_t>& rgba, int w, int h, int& outW, int& outH) {
  outW = std::max(1, w / 2);
  outH = std::max(1, h / 2);
  std::vector<uint8_t> out(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
  for (int y = 0; y < outH; ++y)
    for (int x = 0; x < outW; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            int sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
            sum += rgba[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4 + static_cast<size_t>(c)];
          }
        // Adding 2 before dividing by 4 rounds to the nearest value: samples 10, 10, 11 and 11 sum
        // to 42 and give 11.
        out[(static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
            static_cast<uint8_t>((sum + 2) / 4);
      }
  return out;
}
}  // namespace

// Leaves failed_ alone: a direct caller gets the result, and afterFrame() records it for queued
// files.
bool Capture::screenshot(const std::filesystem::path& file) {
  std::string error;
  if (!video_ || !drawer_) error = "no video device draws in this run";
  else if (video_->screenshot(file, drawer_->list().view(), error)) return true;
  rt::Log::error("screenshot '" + file.string() + "' failed: " + error);
  return false;
}

void Capture::startGif(const std::filesystem::path& file, double seconds, double now) {
  if (gif_) endGif();  // one animation at a time: a new one ends the last
  std::string error;
  if (!video_ || !drawer_) error = "no video device draws in this run";
  else if (!openAnimation_) error = "this program writes no animations";
  Gif g;
  g.file = file;
  g.end = now + seconds;
  if (error.empty()) {
    rt::PixelRect view = drawer_->list().view();
    if (view.width <= 0 || view.height <= 0) {
      view.width = viewWidth_;  // nothing drawn yet: the first frame has the view's size
      view.height = viewHeight_;
    }
    // Halves with the same minimum of 1 as halve(), so frames fit the sink while the view keeps
    // its size.
    g.sink = openAnimation_(file, std::max(1, view.width / 2), std::max(1, view.height / 2), kGifFps, error);
  }
  if (!g.sink) {
    rt::Log::error("gif '" + file.string() + "' failed: " + error);
    failed_ = true;
    return;
  }
  gif_ = std::move(g);
}

void Capture::afterFrame(double now) {
  // The call stands left of ||, so an earlier failure does not skip the remaining files.
  for (const auto& file : screenshots_) failed_ = !screenshot(file) || failed_;
  screenshots_.clear();
  if (gif_) {
    gifFrame();
    // Tested again because gifFrame() drops the animation on failure. With a start at 0 and 0.1
    // seconds, the frame at 5/60 is the last: 5/60 + 1/60 reaches the end.
    if (gif_ && now + kFrame + kTimeSlack >= gif_->end) endGif();
  }
}

void Capture::gifFrame() {
  Gif& g = *gif_;
  if (g.frames++ % 2 != 0) return;  // 60 engine frames a second, 30 GIF frames
  std::string error;
  std::vector<uint8_t> rgba;
  rt::PixelRect view = drawer_->list().view();
  if (video_->readPixels(view, rgba, error)) {
    int w = 0, h = 0;
    std::vector<uint8_t> small = halve(rgba, view.width, view.height, w, h);
    if (g.sink->addFrame(small.data(), error)) return;
  }
  rt::Log::error("gif '" + g.file.string() + "' failed: " + error);
  failed_ = true;
  // Copied first, as g refers into gif_ and dies with the reset.
  std::filesystem::path file = g.file;
  gif_.reset();
  rt::removePartialFile(file);
}

bool Capture::endGif() {
  std::string error;
  bool ok = gif_->sink->close(error);
  if (ok) rt::Log::info("gif '" + gif_->file.string() + "' written");
  else rt::Log::error("gif '" + gif_->file.string() + "' failed: " + error);
  failed_ = failed_ || !ok;
  std::filesystem::path file = gif_->file;
  gif_.reset();
  if (!ok) rt::removePartialFile(file);
  return ok;
}

bool Capture::finish() {
  if (gif_) endGif();
  return !failed_;
}

}  // namespace app
