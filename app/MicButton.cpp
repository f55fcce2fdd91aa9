/*
 * Turns presses on the control into takes of the engine's voice recorder. Hold and Release count
 * the presses, so a take runs from the first press to the last release. Release keeps or drops the
 * take, and Tap only sets the hint. The recorder holds the recording state, and onUpdate reads it
 * each frame to redraw the tint, meter, counter and message.
 */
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
  t.name("MicButton").describe("The microphone control: it records while held, up to 10 s; a tap shows how.");
  t.field("Meter", &MicButton::Meter).describe("A bar whose width follows the level while recording");
  t.field("Seconds", &MicButton::Seconds).describe("A text showing the seconds recorded");
  t.field("Message", &MicButton::Message).describe("A text showing why recording was refused, or the hint");
  t.op("Hold", &MicButton::Hold);
  t.op("Release", &MicButton::Release);
  t.op("Tap", &MicButton::Tap);
}

// The idle colour and full meter width are read here, before onUpdate first tints the face or
// shrinks the bar.
void MicButton::onStart() {
  Face = getComponent<rt::Image>();
  if (rt::Image* face = Face.get()) idle_ = face->color();
  if (rt::GameObject* m = Meter.get())
    if (rt::UIRect* r = m->getComponent<rt::UIRect>()) meterWidth_ = r->size().x;
}

void MicButton::Hold() {
  rt::Engine& engine = rt::Engine::current();
  if (holders_++ > 0) return;
  hint_ = false;
  engine.audio().recorder().start();
}

void MicButton::Release() {
  // A release without a counted press is ignored, which keeps the count from going below zero.
  if (holders_ == 0) return;
  if (--holders_ > 0) return;
  rt::Engine& engine = rt::Engine::current();
  // Noted even when the take has already ended by itself, so that Tap in this same frame doesn't
  // show the hint.
  lastEndFrame_ = engine.frameCount();
  rt::VoiceRecorder& recorder = engine.audio().recorder();
  // Not recording: the take reached its limit (and was kept) or the microphone was refused.
  if (!recorder.recording()) return;
  if (recorder.seconds() >= kShortestHold) {
    recorder.stop();
    return;
  }
  recorder.discard();
  hint_ = true;
  // Read after the discard, so onUpdate compares later messages with the one in place once the
  // take is gone.
  hintOver_ = recorder.message();
}

void MicButton::Tap() {
  rt::Engine& engine = rt::Engine::current();
  if (holders_ > 0 || lastEndFrame_ == engine.frameCount()) return;
  hint_ = true;
  hintOver_ = engine.audio().recorder().message();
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
      // Level 0 has no logarithm, so it counts as -100 dB, which clamps to an empty bar. Level 0.1
      // is -20 dB, so the share is 28/48, about 0.58 of the full width.
      const float db = level > 0 ? 20 * std::log10(level) : -100;
      const float share = std::clamp((db + 48) / 48, 0.0f, 1.0f);
      r->setSize({meterWidth_ * share, r->size().y});
    }
  }
  const rt::ClipRef& take = recorder.recordingClip();
  // The running time while recording, else the kept take's length, else nothing.
  setText(Seconds.get(), on ? secondsText(recorder.seconds()) : take ? secondsText(take->duration()) : "");
  // The hint gives way to whatever the recorder says next (a refusal, a share).
  if (hint_ && recorder.message() != hintOver_) hint_ = false;
  setText(Message.get(), on ? "" : hint_ ? kHoldHint : recorder.message());
}

}  // namespace app
