/*
 * Plays a list of authored states on an object by writing its transform and sprite, and converts
 * those states to and from JSON. begin() records the rest pose once and enters state 0; from then
 * on enter() puts the rest pose back and restarts the clock, and apply() lays the state's frame
 * and curves over it for the current time_. Updates advance the clock; a trigger, or the end of a
 * state that does not loop, leads back to enter(). setStates() and the JSON reader both go through
 * validate(), so playback can count on positive frame rates and unambiguous triggers.
 */
#include "runtime/draw/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"
#include "runtime/draw/SpriteRenderer.h"
#include "runtime/sprite/SpriteField.h"
#include "runtime/ui/Image.h"

namespace rt {

using nlohmann::json;

/// An animation state: a JSON object (see Animator.h).
template <>
struct FieldTraits<AnimState> : CopyByValue<AnimState> {
  static const char* kind() { return "animState"; }
  static void read(AnimState& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json write(const AnimState& s);
  static nlohmann::json schema();
};

/// The states of a controller: an array whose names and triggers are each unique.
template <>
struct FieldTraits<std::vector<AnimState>> : CopyByValue<std::vector<AnimState>> {
  static const char* kind() { return "animStates"; }
  static void read(std::vector<AnimState>& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json write(const std::vector<AnimState>& v);
  static nlohmann::json schema() { return {{"type", "array"}, {"items", FieldTraits<AnimState>::schema()}}; }
};

namespace {
// Takes the keys to be in time order, so the last one ends the curve; a curve without keys gives 0
// and cannot lengthen a state.
float lastKeyTime(const Curve& c) { return c.length() ? c.keys().back().time : 0.0f; }
}  // namespace

// Six frames at 12 per second last 0.5 s; with a last rotation key at 0.8 s the state lasts 0.8 s.
// A state with neither frames nor keys lasts 0.
float AnimState::duration() const {
  float d = frames.empty() ? 0.0f : static_cast<float>(frames.size()) / frameRate;
  for (const Curve* c : {&positionX, &positionY, &scaleX, &scaleY, &rotation}) d = std::max(d, lastKeyTime(*c));
  return d;
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.name("Animator").describe("Animation state machine: triggers enter states; the first state is idle.");
  t.field("states", &Animator::states_).describe("States; the first is the idle state");
}

std::string Animator::validate(const std::vector<AnimState>& states) {
  // One set of triggers spans all the states, so a name repeated within one state is refused as
  // well as one shared by two. setTrigger() stops at its first match and depends on this.
  std::set<std::string, std::less<>> names, triggers;
  for (size_t i = 0; i < states.size(); ++i) {
    const AnimState& s = states[i];
    std::string where = "state " + std::to_string(i) + " ('" + s.name + "')";
    if (s.name.empty()) return "state " + std::to_string(i) + " has no name";
    if (!names.insert(s.name).second) return where + ": another state has the same name";
    // The negated test refuses NaN along with zero and negative rates; isfinite() adds infinity.
    if (!(s.frameRate > 0) || !std::isfinite(s.frameRate)) return where + ": the frame rate must be positive";
    for (const auto& tr : s.triggers) {
      if (tr.empty()) return where + ": an empty trigger name";
      if (!triggers.insert(tr).second) return where + ": trigger '" + tr + "' already enters another state";
    }
  }
  return {};
}

void Animator::setStates(std::vector<AnimState> states) {
  std::string problem = validate(states);
  RT_ASSERT(problem.empty(), problem.c_str());
  states_ = std::move(states);
  // Before begin() the rest fields still hold their defaults, and entering a state would write
  // those over the object's own placement. begin() enters state 0 later.
  if (begun_ && !states_.empty()) enter(0);
  else current_ = 0;
}

const std::string& Animator::currentState() const {
  static const std::string none;
  return current_ < states_.size() ? states_[current_].name : none;
}

void Animator::begin() {
  // A trigger can get here before onStart() does. Capturing again would take an animated pose for
  // the rest pose.
  if (begun_) return;
  begun_ = true;
  Transform& t = transform();
  restPosition_ = t.localPosition();
  restScale_ = t.localScale();
  restEuler_ = t.localEulerAngles();
  // Must be read before enter(), which writes it back. A SpriteRenderer takes precedence over an
  // Image, as in enter() and apply().
  if (auto* sr = getComponent<SpriteRenderer>()) restSprite_ = sr->sprite();
  else if (auto* img = getComponent<Image>()) restSprite_ = img->sprite();
  bool hasFrames = std::any_of(states_.begin(), states_.end(), [](const AnimState& s) { return !s.frames.empty(); });
  if (hasFrames && !getComponent<SpriteRenderer>() && !getComponent<Image>())
    Log::warning(describe() + ": states have sprite frames but the object has no SpriteRenderer or Image to show them");
  if (!states_.empty()) enter(0);
}

void Animator::onStart() { begin(); }

void Animator::setTrigger(std::string_view name) {
  // Recorded and announced before the search, so unknown names are included.
  history_.emplace_back(name);
  Stage& e = stage();
  e.animationTriggers().emit([&](const auto& call) { e.guard(this, "animation trigger", call); }, gameObject(), name);
  for (size_t i = 0; i < states_.size(); ++i)
    for (const auto& tr : states_[i].triggers)
      if (tr == name) {
        // The rest pose has to be taken before this state alters it. begin() also enters state 0,
        // which enter(i) replaces at once.
        if (!begun_) begin();
        enter(i);
        return;
      }
  Log::warning(describe() + ": unknown trigger '" + std::string(name) + "'");
}

// The index must be below states_.size(), since apply() uses it unchecked.
void Animator::enter(size_t index) {
  current_ = index;
  time_ = 0;
  Transform& t = transform();
  t.setLocalPosition(restPosition_);
  t.setLocalScale(restScale_);
  t.setLocalEulerAngles(restEuler_);
  if (auto* sr = getComponent<SpriteRenderer>()) sr->setSprite(restSprite_);
  else if (auto* img = getComponent<Image>()) img->setSprite(restSprite_);
  // Shows the state at time 0 now, instead of leaving the bare rest pose until the next update.
  apply();
}

void Animator::onUpdate() {
  if (current_ >= states_.size()) return;
  const AnimState& s = states_[current_];
  float d = s.duration();
  time_ += stage().deltaTime();
  // With a duration of 0.5 s, a step of 0.1 s from 0.48 s gives 0.58 s: a looping state carries on
  // at 0.08 s, while any other drops the excess and enters state 0 at time 0. State 0 itself
  // restarts this way if it does not loop. A looping state of zero length stays at 0, as fmod by 0
  // would give NaN.
  if (time_ >= d) {
    if (!s.loop) {
      enter(0);
      return;
    }
    time_ = d > 0 ? std::fmod(time_, d) : 0.0f;
  }
  apply();
}

void Animator::apply() {
  const AnimState& s = states_[current_];
  if (!s.frames.empty()) {
    auto n = static_cast<long long>(s.frames.size());
    auto i = static_cast<long long>(std::floor(time_ * s.frameRate));
    // With 4 frames at 12 per second, 0.5 s gives index 6: a looping state wraps it to 2, and one
    // that does not loop holds frame 3 while longer curves finish.
    i = s.loop ? ((i % n) + n) % n : std::clamp(i, 0LL, n - 1);
    const SpriteRef& frame = s.frames[static_cast<size_t>(i)];
    if (auto* sr = getComponent<SpriteRenderer>()) sr->setSprite(frame);
    else if (auto* img = getComponent<Image>()) img->setSprite(frame);
  }
  // Reduced motion keeps the frames and leaves the placement at rest (entering the state put it back).
  if (stage().reducedMotion()) return;
  Transform& t = transform();
  if (s.positionX.length() || s.positionY.length()) {
    // Starts from the present position so that z, and an axis without keys, keep their values.
    Vec3 p = t.localPosition();
    if (s.positionX.length()) p.x = s.positionX.evaluate(time_);
    if (s.positionY.length()) p.y = s.positionY.evaluate(time_);
    t.setLocalPosition(p);
  }
  if (s.scaleX.length() || s.scaleY.length()) {
    Vec3 sc = t.localScale();
    if (s.scaleX.length()) sc.x = s.scaleX.evaluate(time_);
    if (s.scaleY.length()) sc.y = s.scaleY.evaluate(time_);
    t.setLocalScale(sc);
  }
  // x and y come from the stored rest angles, so only z is animated.
  if (s.rotation.length()) t.setLocalEulerAngles({restEuler_.x, restEuler_.y, s.rotation.evaluate(time_)});
}

// ---------------------------------------------------------------- scene data

namespace {
constexpr const char* kCurveMembers[] = {"positionX", "positionY", "scaleX", "scaleY", "rotation"};

// Any unlisted name falls through to rotation, so callers must pass names from kCurveMembers. The
// member pointer serves both reading and writing.
Curve AnimState::*curveMember(std::string_view name) {
  if (name == "positionX") return &AnimState::positionX;
  if (name == "positionY") return &AnimState::positionY;
  if (name == "scaleX") return &AnimState::scaleX;
  if (name == "scaleY") return &AnimState::scaleY;
  return &AnimState::rotation;
}

// Reads one member, naming it in a refusal.
template <class V>
void readMember(V& out, const json& j, const char* member, FieldContext& ctx) {
  try {
    FieldTraits<V>::read(out, j, ctx);
  } catch (const FieldError& e) {
    // Refuses again with the member's name in front; the array reader adds the state's index in
    // the same way, giving a message such as: state 2: "frameRate": ...
    ctx.fail(std::string("\"") + member + "\": " + e.what());
  }
}
}  // namespace

void FieldTraits<AnimState>::read(AnimState& out, const json& j, FieldContext& ctx) {
  if (!j.is_object()) ctx.fail("expected an animation state object with at least a \"name\", got " + j.dump());
  // Clears earlier values, so that a member left out of the JSON gets its default, such as 12
  // frames per second.
  out = AnimState{};
  for (const auto& [key, value] : j.items()) {
    if (key == "name") readMember(out.name, value, "name", ctx);
    else if (key == "triggers") readMember(out.triggers, value, "triggers", ctx);
    else if (key == "frames") readMember(out.frames, value, "frames", ctx);
    else if (key == "frameRate") readMember(out.frameRate, value, "frameRate", ctx);
    else if (key == "loop") readMember(out.loop, value, "loop", ctx);
    else if (std::find(std::begin(kCurveMembers), std::end(kCurveMembers), key) != std::end(kCurveMembers))
      readMember(out.*curveMember(key), value, key.c_str(), ctx);
    else ctx.fail("an animation state has no member '" + key + "'");
  }
  if (!j.contains("name")) ctx.fail("an animation state needs a \"name\"");
  if (!(out.frameRate > 0)) ctx.fail("\"frameRate\" must be positive, got " + json(out.frameRate).dump());
  for (const auto& s : out.frames)
    if (!s) ctx.fail("\"frames\" holds a null sprite");
}

json FieldTraits<AnimState>::write(const AnimState& s) {
  json o = {{"name", s.name},
            {"triggers", FieldTraits<std::vector<std::string>>::write(s.triggers)},
            {"frames", FieldTraits<std::vector<SpriteRef>>::write(s.frames)},
            {"frameRate", s.frameRate},
            {"loop", s.loop}};
  // Curves without keys are left out; reading gives them back as empty.
  for (const char* m : kCurveMembers)
    if (const Curve& c = s.*curveMember(m); c.length()) o[m] = FieldTraits<Curve>::write(c);
  return o;
}

json FieldTraits<AnimState>::schema() {
  json props = {{"name", {{"type", "string"}}},
                {"triggers", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                {"frames", FieldTraits<std::vector<SpriteRef>>::schema()},
                {"frameRate", {{"type", "number"}, {"exclusiveMinimum", 0}}},
                {"loop", {{"type", "boolean"}}}};
  for (const char* m : kCurveMembers) props[m] = FieldTraits<Curve>::schema();
  return {{"type", "object"}, {"properties", props}, {"required", {"name"}}, {"additionalProperties", false}};
}

void FieldTraits<std::vector<AnimState>>::read(std::vector<AnimState>& out, const json& j, FieldContext& ctx) {
  // Filled apart from out, which is assigned only once every state has been read and the list as a
  // whole has passed validate().
  std::vector<AnimState> states;
  if (!j.is_array()) ctx.fail("expected an array of animation states, got " + j.dump());
  for (size_t i = 0; i < j.size(); ++i) {
    states.emplace_back();
    try {
      FieldTraits<AnimState>::read(states.back(), j[i], ctx);
    } catch (const FieldError& e) {
      ctx.fail("state " + std::to_string(i) + ": " + e.what());
    }
  }
  if (std::string problem = Animator::validate(states); !problem.empty()) ctx.fail(problem);
  out = std::move(states);
}

json FieldTraits<std::vector<AnimState>>::write(const std::vector<AnimState>& v) {
  json a = json::array();
  for (const auto& s : v) a.push_back(FieldTraits<AnimState>::write(s));
  return a;
}

}  // namespace rt
