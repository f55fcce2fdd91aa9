#pragma once
// The microphone control: a take lasts while the control is held (a finger, the
// mouse, or Return or Space on the keyboard focus) and ends at its release,
// wherever that is, or at a cancel; it also ends by itself after
// VoiceRecorder::kMaxSeconds, and a release after that has nothing to end. A
// hold shorter than kShortestHold, or a tap that was no hold (a script's
// `tap Mic`, the page's accessibility layer), records nothing and shows
// kHoldHint. While it records, the control is tinted, its level meter follows
// the microphone and its counter shows the seconds; a refused or missing
// microphone shows the recorder's one plain sentence in the message text, and
// the board goes on.
#include <cstdint>
#include <string>

#include "runtime/core/Component.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/Image.h"

namespace app {

/// Starts and ends takes of the engine's voice recorder, and shows how one goes.
class MicButton : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<MicButton>& t);

  /// Seconds of capture below which a hold is a tap: the take is dropped and the hint shown.
  static constexpr double kShortestHold = 0.3;
  /// What a tap on the control shows, in the message text.
  static constexpr const char* kHoldHint = "Hold to record";

  /// A bar whose width follows the level while recording (hidden otherwise; none: no meter).
  rt::Handle<rt::GameObject> Meter;
  /// A text showing the seconds recorded, or the recording's length when idle (none: not shown).
  rt::Handle<rt::GameObject> Seconds;
  /// A text showing why recording was refused, or the hint (none: not shown).
  rt::Handle<rt::GameObject> Message;

  /// The start of a press on the control: the first of the presses that hold it starts a take.
  void Hold();
  /// The end of such a press: the last one to end ends the take (kept, or dropped when too short).
  void Release();
  /// A tap on the control: the end of a hold's gesture does nothing more; a tap that was no hold shows the hint.
  void Tap();
  /// True while a press holds the control.
  bool held() const { return holders_ > 0; }
  /// True while the hint is shown.
  bool hintShown() const { return hint_; }

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  rt::Handle<rt::Image> Face;
  rt::Color idle_;
  float meterWidth_ = 0;       // the meter's width in the scene: its width at full level
  int holders_ = 0;            // the presses that hold the control now
  uint64_t lastEndFrame_ = 0;  // the frame in which the last hold ended (its tap comes in that frame)
  bool hint_ = false;          // the hint shows until the next press or a message of the recorder's
  std::string hintOver_;       // the recorder's message when the hint was set
};

}  // namespace app
