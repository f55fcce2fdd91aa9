#include "app/AccessTrace.h"

#include "app/Tracer.h"
#include "runtime/Engine.h"

namespace app {

void AccessTrace::install(rt::Engine& engine, Tracer& trace, TapQueue taps, bool withFocus) {
  trace_ = &trace;
  if (!withFocus) return;
  rt::GameObject& g = engine.createObject("(keyboard focus)");
  engine.dontDestroyOnLoad(g);
  auto& focus = g.addComponent<rt::KeyboardFocus>();
  focus.setPressHandler([taps](float x, float y, rt::GameObject& target) { taps(x, y, target); });
  focus.setFocusHandler([this](const rt::AccessibleNode& n) {
    nlohmann::ordered_json f{{"object", n.object->path()}, {"name", n.spokenName}, {"role", rt::roleName(n.role)}};
    if (n.selectable) f["selected"] = n.selected;
    trace_->event("focus", f);
  });
  focus_ = rt::Handle<rt::KeyboardFocus>(&focus);
}

void AccessTrace::afterFrame(rt::Engine& engine) {
  if (!trace_ || (!trace_->active() && !sink_)) return;
  // With no trace to write, only a listener hears the announcements: it hears them within a tenth of a second
  // (every few frames), and a frame left alone does not walk the scene's controls every time. A trace's
  // announcements keep the frame they happened in.
  if (!trace_->active() && ++framesSinceLook_ < kListenerFrames) return;
  framesSinceLook_ = 0;
  for (const std::string& text : announcer_.update(rt::Accessibility::nodes(engine))) {
    trace_->event("announce", {{"text", text}});
    if (sink_) sink_(text);
  }
}

}  // namespace app
