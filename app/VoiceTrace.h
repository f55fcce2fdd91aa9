#pragma once
// The trace events of the person's recording and of the stop control:
//   recording  action: start; end (captured, seconds, peak, gain); kept (file);
//              keep_failed (file, message); loaded (file, seconds); refused (message)
//   stop_all   voices (how many were playing)
#include "app/Trace.h"

namespace rt {
class Engine;
}

namespace app {

/// Writes the engine's recording notes and stop-alls into trace for as long as the engine lives.
void traceRecording(rt::Engine& engine, Trace& trace);

}  // namespace app
