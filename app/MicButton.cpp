#include "app/MicButton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/Engine.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/core/Reflection.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIRect.h"

namespace app {

namespace {
const rt::Color kRecordingTint = rt::Color::from8(255, 120, 120);

std::string secondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

void setText(rt::GameObject* g, const std::string& text) {
  if (!g) return;
  if (rt::Text* t = g->getComponent<rt::Text>(); t && t->text() != text) t->setText(text);
}
}  // namespace

void MicButton::Reflect(rt::TypeBuilder<MicButton>& t) {
  t.name("MicButton").describe("The microphone control: a tap starts recording, the next one stops it.");
  t.field("Meter", &MicButton::Meter).describe("A bar whose width follows the level while recording");
  t.field("Seconds", &MicButton::Seconds).describe("A text showing the seconds recorded");
  t.field("Message", &MicButton::Message).describe("A text showing why recording was refused");
  t.op("Toggle", &MicButton::Toggle);
}

void MicButton::onStart() {
  Face = getComponent<rt::Image>();
  if (rt::Image* face = Face.get()) idle_ = face->color();
  if (rt::GameObject* m = Meter.get())
    if (rt::UIRect* r = m->getComponent<rt::UIRect>()) meterWidth_ = r->size().x;
}

void MicButton::Toggle() {
  rt::VoiceRecorder& recorder = rt::Engine::current().audio().recorder();
  if (recorder.recording())
    recorder.stop();
  else
    recorder.start();
}

void MicButton::onUpdate() {
  const rt::VoiceRecorder& recorder = rt::Engine::current().audio().recorder();
  const bool on = recorder.recording();
  if (rt::Image* face = Face.get()) face->setColor(on ? kRecordingTint : idle_);
  if (rt::GameObject* m = Meter.get()) {
    if (m->activeSelf() != on) m->setActive(on);
    if (rt::UIRect* r = m->getComponent<rt::UIRect>(); r && on) {
      // A meter in decibels reads better than a linear one: -48 dB at the left end, 0 dB at the right.
      const float level = recorder.level();
      const float db = level > 0 ? 20 * std::log10(level) : -100;
      const float share = std::clamp((db + 48) / 48, 0.0f, 1.0f);
      r->setSize({meterWidth_ * share, r->size().y});
    }
  }
  const rt::ClipRef& take = recorder.recordingClip();
  setText(Seconds.get(), on ? secondsText(recorder.seconds()) : take ? secondsText(take->duration()) : "");
  setText(Message.get(), on ? "" : recorder.message());
}

}  // namespace app
