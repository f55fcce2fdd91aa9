#pragma once
// What the layers between the objects and the engine (drawing, UI, sound, the
// backends) may use of the engine that runs them: its screen, its clock, its
// objects and their error boundaries, input, settings, sound and assets. The
// engine implements it; a component reaches its own through its object
// (Component::stage()), and code without an object is handed one, so nothing
// below the engine names the engine, and each of two engines side by side
// hands out only its own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/Event.h"
#include "runtime/base/Math.h"

namespace rt {

class Assets;
class AudioSystem;
class Component;
class GameObject;
class Input;
struct PointerEvent;
class SceneManager;
class SettingsStore;

/// One engine as the layers below it see it.
class Stage {
 public:
  // --- screen ---
  /// The screen's width in view pixels (it follows the output's shape).
  virtual int screenWidth() const = 0;
  /// The screen's height in view pixels.
  virtual int screenHeight() const = 0;
  /// How much taller than the reference the screen is (1 at the reference height): cameras that follow the
  /// screen's aspect show that much more world height, so the world keeps its size on the screen.
  virtual float screenGrowth() const = 0;
  /// The screen's edges that a notch, rounded corners or system bars cover, in view pixels; UI controls stay
  /// clear of them.
  virtual Insets safeInsets() const = 0;
  /// The app's sorting layers; the last is drawn above all others.
  virtual const std::vector<std::string>& sortingLayers() const = 0;
  /// True when motion is to be reduced (the saved choice, else the system's wish).
  virtual bool reducedMotion() const = 0;

  // --- clock ---
  /// Seconds of the current step: the fixed step inside fixed-step work, the frame's delta elsewhere.
  virtual float deltaTime() const = 0;
  /// Frames completed so far.
  virtual uint64_t frameCount() const = 0;

  // --- objects ---
  /// Creates an active object in the active scene, optionally under a parent.
  virtual GameObject& createObject(std::string name, GameObject* parent = nullptr) = 0;
  /// Destroys an object and its children at the end of the frame; handles to them are none at once.
  virtual void destroy(GameObject& object) = 0;
  /// Destroys one component at the end of the frame.
  virtual void destroy(Component& component) = 0;
  /// Every live object, in creation order of the scene roots; fn counts as a hook.
  virtual void forEachObject(const std::function<void(GameObject&)>& fn) const = 0;
  /// The scene manager: the loaded scenes and the survivors.
  virtual SceneManager& scenes() = 0;
  /// Runs fn as one boundary: a runtime error it raises is logged with the component and hook and ends only fn.
  virtual void guard(Component* component, const char* hook, const std::function<void()>& fn) = 0;
  /// Calls a registered operation of a component by name inside an error boundary; false when the name is unknown.
  virtual bool callOperation(Component& component, std::string_view operation, const char* boundary = "operation") = 0;

  // --- facilities ---
  /// The keyboard and tap state.
  virtual Input& input() = 0;
  /// The persistent settings store.
  virtual SettingsStore& settings() = 0;
  /// The asset cache.
  virtual Assets& assets() = 0;
  /// The voices, the output device and the capture.
  virtual AudioSystem& audio() = 0;
  /// Called for each tap after the input step; the UI kit subscribes to hit-test its controls.
  virtual Event<float, float>& taps() = 0;
  /// Called for each press, release and cancel after the input step, in queue order with the taps (Input.h).
  virtual Event<const PointerEvent&>& presses() = 0;
  /// Fires as an animation trigger is set on an object, whether its controller knows the trigger or not.
  virtual Event<GameObject&, std::string_view>& animationTriggers() = 0;

 protected:
  Stage() = default;
  ~Stage() = default;  // not deleted through the interface: the engine owns itself
  Stage(const Stage&) = default;
  Stage& operator=(const Stage&) = default;
};

}  // namespace rt
