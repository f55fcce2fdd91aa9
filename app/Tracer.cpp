/*
 * Turns engine notifications into trace events. attach installs observers and subscriptions whose
 * callbacks write through the one shared trace, and detach removes those subscriptions using the
 * ids attach stored. Most events are written as they happen, but animation triggers are collected
 * and written by endFrame, followed by a changed time scale. noteTap queues what a tap was aimed
 * at, and the tap callback later takes the notes in the same order. The owner calls flush and
 * close, which share one flag so that a failed output is reported once.
 */
#include "app/Tracer.h"

#include "app/AdTrace.h"
#include "app/VoiceTrace.h"
#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/UIControl.h"
#include "ads/Ads.h"
#include "transitions/TransitionOrder.h"
#include "transitions/Transitioner.h"

namespace app {

using nlohmann::ordered_json;

namespace {
const char* levelName(rt::LogLevel l) {
  switch (l) {
    case rt::LogLevel::Info: return "info";
    case rt::LogLevel::Warning: return "warning";
    case rt::LogLevel::Error: return "error";
  }
  return "?";
}

const char* phaseName(transitions::TransitionPhase p) {
  switch (p) {
    case transitions::TransitionPhase::Start: return "start";
    case transitions::TransitionPhase::Covered: return "covered";
    case transitions::TransitionPhase::End: return "end";
  }
  return "?";
}

// True when the object carries an active, enabled control that acts on a tap.
bool acts(const rt::GameObject& g) {
  // A disabled control does not end the search: an enabled selector after a disabled button on the
  // same object still counts.
  for (const auto& c : g.components())
    if ((dynamic_cast<const rt::Button*>(c.get()) || dynamic_cast<const rt::Selector*>(c.get())) &&
        static_cast<const rt::Component*>(c.get())->isActiveAndEnabled())
      return true;
  return false;
}
}  // namespace

// The engine's callbacks hold this object's address, so they have to be removed before its members
// go.
Tracer::~Tracer() { detach(); }

// The engine is kept as a plain pointer and must outlive the attachment. Each subscription id has
// a single field, so detach has to come before another attach.
void Tracer::attach(rt::Engine& e, std::function<double()> now, std::unique_ptr<rt::AdService> ads) {
  engine_ = &e;
  // After detach the engine pointer is null, so events written later carry frame 0.
  trace_.setClock(std::move(now), [this] { return engine_ ? engine_->frameCount() : 0; });
  e.log().setObserver([this](rt::LogLevel level, std::string_view text) {
    trace_.event("log", {{"level", levelName(level)}, {"message", std::string(text)}});
  });
  loadSubscription_ = e.scenes().sceneLoaded().subscribe([this](const rt::Scene& s, rt::LoadMode) {
    trace_.event("scene_loaded", {{"scene", s.name}, {"index", s.buildIndex}});
  });
  e.settings().setObserver([this](std::string_view key, int value) {
    trace_.event("setting", {{"key", std::string(key)}, {"value", value}});
  });
  tapSubscription_ = e.taps().subscribe([this, &e](float x, float y) {
    TapNote note;
    // Notes pair with taps purely by order, so one tap queued without a note would shift the later
    // pairings. With no note waiting, the empty name makes the tap count as aimed at whatever it
    // reaches.
    if (!tapNotes_.empty()) {
      note = std::move(tapNotes_.front());
      tapNotes_.pop_front();
    }
    rt::GameObject* reached = rt::UI::hitTest(e, x, y);
    // An object without a working control is still written as reached, but object stays null and
    // hit is false.
    rt::GameObject* actor = reached && acts(*reached) ? reached : nullptr;
    // A named part of a control (a selector's arrow) is hit when the control it belongs to takes the tap.
    bool hit = actor && note.name.empty();
    const rt::GameObject* target = actor ? note.target.get() : nullptr;
    // Walks from the intended target up through its parents until it meets the control that took
    // the tap. For an arrow inside a selector, the first step compares the arrow, the next its
    // parent, and hit turns true at the selector; a target outside that control runs out of
    // parents and leaves hit false.
    for (const rt::Transform* t = target ? &target->transform() : nullptr; t && !hit; t = t->parent())
      hit = &t->gameObject() == actor;
    ordered_json f{{"x", x}, {"y", y}, {"object", actor ? ordered_json(actor->path()) : ordered_json(nullptr)}, {"hit", hit}};
    f["reached"] = reached ? ordered_json(reached->path()) : ordered_json(nullptr);
    if (!note.name.empty()) f["target"] = note.name;
    trace_.event("tap", f);
  });
  recordingTrace_ = traceRecording(e, trace_);
  voiceSubscription_ = e.audio().voiceStarted().subscribe([this](const rt::PlayedVoice& v) {
    trace_.event("sound", {{"object", v.object}, {"clip", v.clip}, {"pitch", v.pitch}, {"volume", v.volume}});
  });
  auto adSink = [this](const ordered_json& fields) { trace_.event("ad", fields); };
  // The wrapper goes in before the probe is added below, so the probe listens to the service that
  // is now installed.
  rt::Ads::setService(e, std::make_unique<TracingAdService>(std::move(ads), adSink));
  rt::GameObject& probeObject = e.createObject("(ad trace)");
  // Keeps the probe alive across scene loads, so ad events go on being traced after a scene
  // change.
  e.dontDestroyOnLoad(probeObject);
  auto& probe = probeObject.addComponent<AdTraceProbe>();
  probe.setSink(adSink);
  rt::Ads::service(e).addListener(probe);
  phaseSubscription_ = transitions::Transitioner::PhaseChanged(e).subscribe(
      [this](transitions::TransitionPhase phase, transitions::TransitionType type, const transitions::TransitionOrder& order) {
        trace_.event("transition", {{"phase", phaseName(phase)},
                                    {"type", type == transitions::TransitionType::In ? "In" : "Out"},
                                    {"order", order.type().name},
                                    {"columns", order.columns()},
                                    {"rows", order.rows()}});
      });
  // Kept to the frame's end, where the trace has always put them, after what the frame's taps caused.
  triggerSubscription_ = e.animationTriggers().subscribe([this](rt::GameObject& g, std::string_view trigger) {
    // The path is copied as text now, because the object may be gone or renamed by the time
    // endFrame writes it.
    triggers_.push_back({g.path(), std::string(trigger)});
  });
  // Takes the current scale as the baseline, so that endFrame reports only departures from it.
  lastTimeScale_ = e.timeScale();
}

void Tracer::detach() {
  // Makes a repeated call harmless, such as the destructor's after an explicit detach.
  if (!engine_) return;
  rt::Engine& e = *engine_;
  e.log().setObserver(nullptr);
  transitions::Transitioner::PhaseChanged(e).unsubscribe(phaseSubscription_);
  e.settings().setObserver(nullptr);
  e.scenes().sceneLoaded().unsubscribe(loadSubscription_);
  e.taps().unsubscribe(tapSubscription_);
  e.audio().voiceStarted().unsubscribe(voiceSubscription_);
  e.animationTriggers().unsubscribe(triggerSubscription_);
  untraceRecording(e, recordingTrace_);
  engine_ = nullptr;
}

void Tracer::flush() {
  // The output is flushed on each call, even after a failure; the flag only silences further error
  // lines.
  if (trace_.flush() || failureReported_) return;
  failureReported_ = true;
  rt::Log::error("trace " + trace_.error());
}

bool Tracer::close() {
  std::string error;
  if (trace_.close(error)) return true;
  if (!failureReported_) rt::Log::error("trace " + error);
  failureReported_ = true;
  return false;
}

void Tracer::noteTap(rt::Handle<rt::GameObject> target, std::string name) {
  tapNotes_.push_back({std::move(target), std::move(name)});
}

void Tracer::endFrame() {
  for (const Trigger& t : triggers_) trace_.event("trigger", {{"object", t.object}, {"trigger", t.trigger}});
  triggers_.clear();
  // Only the values at frame ends are compared: a scale that goes from 1 to 0 and back to 1 within
  // a frame writes nothing.
  if (engine_ && engine_->timeScale() != lastTimeScale_) {
    lastTimeScale_ = engine_->timeScale();
    trace_.event("time_scale", {{"value", lastTimeScale_}});
  }
}

}  // namespace app
