#pragma once
// The signals that ask a desktop run to end (SIGINT, SIGTERM, SIGHUP): the
// handler only notes which one came; the run ends the frame it is in, writes
// its outputs and the settings, and exits with 128 + the signal's number.
namespace app {

/// Installs the handlers, in place of any a library installed before (SDL's turn SIGINT into a window close); a
/// signal ignored from the start (nohup) stays ignored. Each handler runs once: a second signal of its kind ends
/// the program at once, as if none were installed.
void catchEndSignals();

/// The number of the first signal that asked the run to end, 0 while none has.
int endSignal();

}  // namespace app
