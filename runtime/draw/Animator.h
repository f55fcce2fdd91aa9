#pragma once
// An animation state machine authored in scene data. The first state is the
// idle state. Each state animates sprite frames (at a frame rate) and/or
// placement curves over its own time; a state is entered from any state by
// one of its triggers, and a state that does not loop returns to the idle
// state when its animation ends. Entering a state first puts back the rest
// pose (the placement and sprite the object had when the controller started),
// so what a state does not animate shows as at rest. Time is scaled game time.
// While motion is reduced (Stage::reducedMotion) a state shows its frames
// only: its placement curves are left out, so each state is a still pose.
//
// Scene data, field "states": an array of
//   {"name": "Wave", "triggers": ["Wave"], "loop": false, "frameRate": 12,
//    "frames": ["sprites/wave0.png", ...], "positionX": <curve>, "positionY": <curve>,
//    "scaleX": <curve>, "scaleY": <curve>, "rotation": <curve, degrees about z>}
// where only "name" is required. State names and trigger names are unique.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/Component.h"
#include "runtime/base/Curve.h"
#include "runtime/core/FieldValues.h"
#include "runtime/base/Math.h"
#include "runtime/core/ReflectFwd.h"

namespace rt {

/// One state of an animation controller.
struct AnimState {
  std::string name;
  std::vector<std::string> triggers;  // each enters this state from any state
  std::vector<SpriteRef> frames;      // sprite frames, shown at frameRate
  float frameRate = 12;               // frames per second, positive
  bool loop = false;                  // false: back to the idle state at the end
  Curve positionX, positionY;         // local position keys (no keys: left alone)
  Curve scaleX, scaleY;               // local scale keys
  Curve rotation;                     // local rotation about z, degrees

  /// Length in seconds: the longer of the sprite frames and the last placement key.
  float duration() const;
};

/// Plays the states of its state machine on its object.
class Animator : public Component {
 public:
  static void Reflect(TypeBuilder<Animator>& t);

  /// Fires a trigger: enters the state it names (restarting it if current); an unknown name logs one warning.
  void setTrigger(std::string_view name);
  /// The current state's name ("" when there are no states).
  const std::string& currentState() const;
  /// Seconds spent in the current state (within one loop for a looping state).
  float stateTime() const { return time_; }
  /// Every trigger fired so far, known or not, in order.
  const std::vector<std::string>& triggerHistory() const { return history_; }
  /// The states; the first is the idle state.
  const std::vector<AnimState>& states() const { return states_; }
  /// Replaces the states (asserting they are valid) and enters the idle state.
  void setStates(std::vector<AnimState> states);

  /// Why a list of states is invalid, or "" when it is valid.
  static std::string validate(const std::vector<AnimState>& states);

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  void begin();
  void enter(size_t index);
  void apply();

  std::vector<AnimState> states_;
  std::vector<std::string> history_;
  size_t current_ = 0;
  float time_ = 0;
  bool begun_ = false;  // rest pose taken and a state entered
  Vec3 restPosition_{}, restScale_{1, 1, 1}, restEuler_{};
  SpriteRef restSprite_;
};

}  // namespace rt
