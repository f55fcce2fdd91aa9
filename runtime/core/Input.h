#pragma once
// Keyboard and tap input. The host (a window backend, a test, an automation
// script) queues events; the frame's input step applies them, so a key that
// goes down between two frames counts as down during exactly the next frame.
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/base/KeyCode.h"

namespace rt {

/// Keyboard state and pending taps.
class Input {
 public:
  /// True while the key is held.
  bool key(KeyCode k) const { return held_.count(k.code) != 0; }
  /// True during the frame in which the key went down.
  bool keyDown(KeyCode k) const { return down_.count(k.code) != 0; }
  /// True during the frame in which the key went up.
  bool keyUp(KeyCode k) const { return up_.count(k.code) != 0; }

  /// Queues a key press for the next frame.
  void pressKey(KeyCode k) { queue_.push_back({Kind::Press, k.code, 0, 0}); }
  /// Queues a key release for the next frame.
  void releaseKey(KeyCode k) { queue_.push_back({Kind::Release, k.code, 0, 0}); }
  /// Queues a tap at screen pixel (x, y), origin at the top left, for the next frame.
  void tap(float x, float y) { queue_.push_back({Kind::Tap, 0, x, y}); }

  /// Applies the queued events (the frame's input step); returns the taps in order.
  std::vector<std::pair<float, float>> beginFrame();

 private:
  enum class Kind { Press, Release, Tap };
  struct Pending {
    Kind kind;
    int code;
    float x, y;
  };
  std::unordered_set<int> held_, down_, up_;
  std::vector<Pending> queue_;
};

}  // namespace rt
