#pragma once
// The person's own recording: takes from the microphone, shaped (VoiceTake.h)
// into the one recording the app keeps, which lives as long as the engine
// (scene loads keep it) and, when a file is set, on disk (RecordingFile.h):
// loaded when the file is set, replaced by every take that was heard.
//
// A take runs from start() to stop(), or to kMaxSeconds of capture, at which
// the audio step stops it. Capture is read at each frame's audio step
// (Engine.h, step 10), so a take's length follows the frames' unscaled time.
// A refusal (no microphone, the person said no) is one plain sentence: it is
// kept in message() and logged as a warning, once while it stays the same.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/Microphone.h"
#include "runtime/audio/VoiceTake.h"
#include "runtime/base/Event.h"
#include "runtime/core/FieldValues.h"

namespace rt {

class Stage;

/// What happened to a take or the kept recording, for the trace and the controls.
struct RecordingNote {
  enum class Kind {
    Started,   // capture began
    Ended,     // a take ended; take.seconds 0 when nothing was heard (the recording stays as it was)
    Refused,   // no capture: text is the sentence shown
    Kept,      // the recording was written to file
    KeepFailed,  // it could not be (text: why); it stays in memory
    Loaded,    // the kept recording was read at start
    Shared,    // the recording was rendered at a pitch into file (take.seconds: its length)
    ShareFailed,  // it could not be (text: why)
  };
  Kind kind;
  TakeSummary take;        // Ended, Loaded (its length)
  std::string text;        // Refused, KeepFailed: the message
  std::filesystem::path file;  // Kept, KeepFailed, Loaded
};

/// Records takes from a microphone and keeps the latest one heard.
class VoiceRecorder {
 public:
  /// The longest take, in seconds of capture.
  static constexpr double kMaxSeconds = 10;
  /// The asset path the recording's clip is named by (trace, plays).
  static constexpr const char* kClipName = "my-voice.wav";

  explicit VoiceRecorder(Stage& stage) : stage_(stage) {}

  /// Sets the input (null: none, so a start is refused); a take in progress ends without being kept.
  void setMicrophone(std::unique_ptr<Microphone> microphone);
  /// The input, or null.
  Microphone* microphone() const { return mic_.get(); }
  /// Keeps the recording in file from now on (empty: in memory only) and loads what file holds.
  void keepIn(std::filesystem::path file);
  /// The file the recording is kept in (empty: none).
  const std::filesystem::path& keptFile() const { return file_; }

  /// Starts a take; false when refused (message() says why, logged once as a warning).
  bool start();
  /// Ends the take in progress, if any: shaped, it becomes the recording (when heard) and is kept.
  void stop();
  /// Ends the take in progress, if any, without keeping it: the recording stays as it was, and the Ended note says
  /// nothing was heard (a hold too short to be a take).
  void discard();
  /// True while a take runs.
  bool recording() const { return recording_; }
  /// Seconds captured by the take in progress (or the last one).
  double seconds() const;
  /// The largest magnitude the latest audio step captured, 0 to 1 (for a level meter).
  float level() const { return level_; }
  /// The sentence of the last refusal, empty after a take starts.
  const std::string& message() const { return message_; }
  /// The recording, or null before the first take was heard (and none was kept).
  const ClipRef& recordingClip() const { return take_; }
  /// Replaces the recording (a loaded or test clip; null: none), without writing it.
  void setRecording(ClipRef clip) { take_ = std::move(clip); }
  /// What the latest take made of its capture.
  const TakeSummary& lastTake() const { return summary_; }

  /// Renders a recording at a pitch into a file to send; the file's path, or empty with error set.
  using Sharer = std::function<std::filesystem::path(const AudioClip& clip, float pitch, std::string& error)>;
  /// Sets how the recording is rendered for sharing (the sound backend installs this; none: sharing is refused).
  void setSharer(Sharer sharer) { sharer_ = std::move(sharer); }
  /// Renders the recording at pitch into a file to send; its path, or empty with message() saying why. On success
  /// message() says where the file is.
  std::filesystem::path share(float pitch);

  /// The audio step: reads the microphone, reports a late refusal and ends a take at kMaxSeconds.
  void step(double unscaledSeconds);
  /// Fired for each note, inside the call that caused it.
  Event<const RecordingNote&>& notes() { return notes_; }

 private:
  void note(RecordingNote n);
  void refuse(const std::string& sentence);

  Stage& stage_;
  std::unique_ptr<Microphone> mic_;
  std::filesystem::path file_;
  bool recording_ = false;
  std::vector<float> captured_;
  float level_ = 0;
  std::string message_;
  std::string logged_;  // the last refusal logged
  ClipRef take_;
  TakeSummary summary_;
  Event<const RecordingNote&> notes_;
  Sharer sharer_;
};

}  // namespace rt
