#pragma once
// A run's unscaled app time. Fixed frames are 1/60 s each and their time is
// counted in whole frames, so it does not drift from frame / 60; a window's
// frames last the wall-clock time between them, at most a quarter second.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace app {

/// The start of the running frame, the start of the last frame run, and how many frames ran.
class FrameClock {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  /// A clock of fixed frames, or (followsWallClock) of the wall clock's.
  explicit FrameClock(bool followsWallClock) : wall_(followsWallClock) {}
  /// Starts the wall clock: the first frame's length is a fixed one, its second counts from here.
  void start() { last_ = std::chrono::steady_clock::now(); }
  /// The length of the frame about to run.
  double beginFrame() {
    lastFrameStart_ = now_;
    if (!wall_) return kFrame;
    auto t = std::chrono::steady_clock::now();
    double delta = framesRun_ > 0 ? std::min(std::chrono::duration<double>(t - last_).count(), kMaxDelta) : kFrame;
    last_ = t;
    return delta;
  }
  /// The frame of that length has run: the clock moves to the next frame's start.
  void endFrame(double delta) {
    ++framesRun_;
    now_ = wall_ ? now_ + delta : static_cast<double>(framesRun_) * kFrame;
  }
  /// Waits until one frame's length after the running frame began by the wall clock (a window's frame that
  /// presented nothing has no vsync to wait for).
  void sleepToNextFrame() const {
    std::this_thread::sleep_until(last_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(kFrame)));
  }
  /// Goes back to the start of the last frame run (what happens once the run ends belongs to it).
  void backToLastFrame() { now_ = lastFrameStart_; }
  /// Unscaled app time at the start of the running frame (or, between frames, of the next).
  double now() const { return now_; }
  /// The start of the last frame run.
  double lastFrameStart() const { return lastFrameStart_; }
  uint64_t framesRun() const { return framesRun_; }

 private:
  static constexpr double kMaxDelta = 0.25;
  bool wall_;
  double now_ = 0, lastFrameStart_ = 0;
  uint64_t framesRun_ = 0;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace app
