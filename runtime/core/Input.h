#pragma once
// Keyboard, tap and press input. The host (a window backend, a test, an
// automation script) queues events; the frame's input step applies them, so a
// key that goes down between two frames counts as down during exactly the next
// frame.
//
// A tap is a whole touch or click, delivered at its end. A press is the same
// gesture seen from its start: it begins where the finger, mouse button or key
// went down and lasts until that pointer's release (at a place) or cancel (the
// system took the touch away). The two are separate streams in one queue: a
// device that reports both sends a release and then the tap of the same end,
// so controls that only know taps behave as they always did.
#include <unordered_set>
#include <vector>

#include "runtime/base/KeyCode.h"

namespace rt {

/// One tap, press, release or cancel of a frame's input step, in the order it was queued.
struct PointerEvent {
  enum class Kind { Tap, Press, Release, Cancel };
  Kind kind = Kind::Tap;
  float x = 0, y = 0;  // screen pixels, origin at the top left (a cancel has no place: 0, 0)
  int pointer = 0;     // Press, Release, Cancel: which finger, mouse or key holds the press
};

/// Keyboard state, pending taps and presses.
class Input {
 public:
  /// The pointer of a mouse, and of a script's presses.
  static constexpr int kMousePointer = 0;

  /// True while the key is held.
  bool key(KeyCode k) const { return held_.count(k.code) != 0; }
  /// True during the frame in which the key went down.
  bool keyDown(KeyCode k) const { return down_.count(k.code) != 0; }
  /// True during the frame in which the key went up.
  bool keyUp(KeyCode k) const { return up_.count(k.code) != 0; }
  /// True from the input step that applied pointer's press to the one that applies its release or cancel.
  bool pressing(int pointer) const { return pressing_.count(pointer) != 0; }

  /// Queues a key press for the next frame.
  void pressKey(KeyCode k) { queue_.push_back({Kind::KeyDown, k.code, {}}); }
  /// Queues a key release for the next frame.
  void releaseKey(KeyCode k) { queue_.push_back({Kind::KeyUp, k.code, {}}); }
  /// Queues a tap at screen pixel (x, y), origin at the top left, for the next frame.
  void tap(float x, float y) { queue_.push_back({Kind::Pointer, 0, {PointerEvent::Kind::Tap, x, y, 0}}); }
  /// Queues the start of a press by pointer at screen pixel (x, y) for the next frame.
  void press(float x, float y, int pointer = kMousePointer) {
    queue_.push_back({Kind::Pointer, 0, {PointerEvent::Kind::Press, x, y, pointer}});
  }
  /// Queues the end of pointer's press at screen pixel (x, y) for the next frame.
  void release(float x, float y, int pointer = kMousePointer) {
    queue_.push_back({Kind::Pointer, 0, {PointerEvent::Kind::Release, x, y, pointer}});
  }
  /// Queues the end of pointer's press without a place (the system took it away) for the next frame.
  void cancel(int pointer = kMousePointer) {
    queue_.push_back({Kind::Pointer, 0, {PointerEvent::Kind::Cancel, 0, 0, pointer}});
  }

  /// Applies the queued events (the frame's input step); returns the taps, presses, releases and cancels in order.
  /// A release or cancel of a pointer that is not pressing is dropped, and a press of one that is first cancels it.
  std::vector<PointerEvent> beginFrame();

 private:
  enum class Kind { KeyDown, KeyUp, Pointer };
  struct Pending {
    Kind kind;
    int code;
    PointerEvent pointer;
  };
  std::unordered_set<int> held_, down_, up_, pressing_;
  std::vector<Pending> queue_;
};

}  // namespace rt
