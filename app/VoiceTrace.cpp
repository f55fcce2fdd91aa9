/*
 * Links the audio system's recorder notes and stop-all notifications to trace events.
 * traceRecording makes both subscriptions and returns their ids, which the caller keeps and gives
 * to untraceRecording to end them.
 */
#include "app/VoiceTrace.h"

#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"

namespace app {

using nlohmann::ordered_json;

// The callbacks hold the trace by reference, so it must stay alive and in place until
// untraceRecording has run.
RecordingTrace traceRecording(rt::Engine& engine, Trace& trace) {
  RecordingTrace subscriptions;
  subscriptions.notes = engine.audio().recorder().notes().subscribe([&trace](const rt::RecordingNote& n) {
    using K = rt::RecordingNote::Kind;
    // Each kind writes only the note's members that it lists here: an ended take gives its figures
    // but no file, while a refusal gives only its message.
    switch (n.kind) {
      case K::Started: trace.event("recording", {{"action", "start"}}); break;
      case K::Ended:
        trace.event("recording", {{"action", "end"},
                                  {"captured", n.take.capturedSeconds},
                                  {"seconds", n.take.seconds},
                                  {"peak", n.take.peak},
                                  {"gain", n.take.gain}});
        break;
      case K::Kept: trace.event("recording", {{"action", "kept"}, {"file", n.file.string()}}); break;
      case K::KeepFailed:
        trace.event("recording", {{"action", "keep_failed"}, {"file", n.file.string()}, {"message", n.text}});
        break;
      case K::Loaded:
        trace.event("recording", {{"action", "loaded"}, {"file", n.file.string()}, {"seconds", n.take.seconds}});
        break;
      case K::Shared:
        trace.event("recording", {{"action", "shared"}, {"file", n.file.string()}, {"seconds", n.take.seconds}});
        break;
      case K::ShareFailed: trace.event("recording", {{"action", "share_failed"}, {"message", n.text}}); break;
      case K::Refused: trace.event("recording", {{"action", "refused"}, {"message", n.text}}); break;
    }
  });
  subscriptions.stops =
      engine.audio().stoppedAll().subscribe([&trace](size_t voices) { trace.event("stop_all", {{"voices", voices}}); });
  return subscriptions;
}

// Needs the same engine that traceRecording was given, since the ids belong to that engine's
// notifications.
void untraceRecording(rt::Engine& engine, const RecordingTrace& subscriptions) {
  engine.audio().recorder().notes().unsubscribe(subscriptions.notes);
  engine.audio().stoppedAll().unsubscribe(subscriptions.stops);
}

}  // namespace app
