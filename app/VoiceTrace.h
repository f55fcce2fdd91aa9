#pragma once
// The trace events of the person's recording and of the stop control:
//   recording  action: start; end (captured, seconds, peak, gain); kept (file);
//              keep_failed (file, message); loaded (file, seconds); refused (message);
//              shared (file, seconds); share_failed (message)
//   stop_all   voices (how many were playing)
#include <cstdint>

#include "app/Trace.h"

namespace rt {
class Engine;
}

namespace app {

/// The subscriptions traceRecording made, for untraceRecording.
struct RecordingTrace {
  uint64_t notes = 0, stops = 0;
};

/// Writes the engine's recording notes and stop-alls into trace until untraceRecording.
RecordingTrace traceRecording(rt::Engine& engine, Trace& trace);
/// Ends what traceRecording subscribed.
void untraceRecording(rt::Engine& engine, const RecordingTrace& subscriptions);

}  // namespace app
