#pragma once
// Routines: cooperative C++20 coroutines owned by a component and resumed by
// the engine on the main thread. Starting one runs its first part at once,
// inside the starting call. A routine waits in one of four ways:
//   co_await rt::NextFixedStep{};        // resumed after the next fixed-rate step's hooks
//   co_await rt::WaitSeconds{s};         // s seconds of scaled game time, checked once per frame
//                                        // from the next frame on (even for 0 s)
//   co_await rt::WaitUntil{condition};   // condition tested once per frame, from the next frame on
//   co_await someRoutineRef;             // resumed as soon as that routine has ended; its
//                                        // waiters resume in the order they began waiting,
//                                        // each followed at once by its own waiters
// A routine ends when its body returns, when a runtime error escapes it (the
// error is logged), or when its component or the component's object is destroyed.
#include "runtime/base/Coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace rt {

class RoutineScheduler;

/// The coroutine type of a routine; create one by calling a coroutine function and pass it to startRoutine.
class Routine {
 public:
  struct promise_type {
    // Set when a routine table adopts the routine: its slot there, with the world's index in the top bits, which
    // names the table its waits register with and an error that escapes the body goes to (a frame per playing
    // block: it keeps no pointer of its own to it, nor room for an error).
    uint32_t slot = 0;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    /// Hands the error to the routine table resuming the routine, which reports it as the routine ends.
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (h_) h_.destroy();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();  // never started
  }
  /// Hands the coroutine over to its new owner.
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

/// A reference to a started routine; awaiting it waits until that routine has ended.
class RoutineRef {
 public:
  RoutineRef() = default;
  /// A reference to the routine at a slot (with its world's index in the top bits, World.h) under a generation.
  RoutineRef(uint32_t taggedSlot, uint32_t generation) : slot_(taggedSlot), generation_(generation) {}
  /// True while the routine has not ended.
  bool running() const;
  /// Ends the routine (it is not resumed again).
  void stop() const;
  bool await_ready() const { return !running(); }
  void await_suspend(Routine::Handle waiter) const;
  void await_resume() const noexcept {}
  /// Slot in its engine's routine table, with the world's index in its top bits.
  uint32_t slot() const { return slot_; }
  /// Generation of the slot.
  uint32_t generation() const { return generation_; }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

/// Waits for the next fixed-rate step; the routine resumes after that step's fixed-step hooks.
struct NextFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle waiter) const;
  void await_resume() const noexcept {}
};

/// Waits a number of seconds of scaled game time.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle waiter) const;
  void await_resume() const noexcept {}
};

/// Waits until a condition holds; it is tested once per frame, from the next frame on.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle waiter);
  void await_resume() const noexcept {}
};

}  // namespace rt
