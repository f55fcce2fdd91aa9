#pragma once
// One run of the app: the engine, the first scene and the frame loop, with the
// parts a run may have (ScriptPlayer, Recorder, Tracer, Capture, SceneWatch)
// each in its own unit. It draws and reads input through a VideoDevice and
// knows nothing of the backend behind it.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Capture.h"
#include "app/Options.h"
#include "app/Script.h"
#include "runtime/draw/VideoDevice.h"

namespace rt {
class Engine;
}

namespace app {

/// Registers every component type a scene file may name.
void registerAllTypes();

/// How a run is carried out.
struct RunSetup {
  AppOptions options;
  std::vector<ScriptCommand> script;
  rt::VideoDevice* video = nullptr;  // null: nothing is drawn (screenshots fail with an error)
  bool windowed = false;             // frames follow the clock and the device's input; otherwise 1/60 s each
  bool fixedFrames = false;          // windowed, yet every frame is 1/60 s of app time (a scripted run in a page)
  bool sleepWhenUnchanged = false;   // windowed: a frame that presents nothing, or presents on a device that does not
                                     // wait for the display, sleeps to the next frame's time
                                     // (no vsync waits for it); a host that paces frames itself leaves it off
  bool keyboardFocus = true;         // Tab and the arrows move a focus ring, Return and Space press (AccessTrace.h)
  double defaultSeconds = 5;         // headless length when no limit, script end or quit applies
  std::filesystem::path fallbackScreenshot;  // written at the end when no --screenshot is given ("" for none)
  /// Installs the sound backend into the new engine before any scene loads; returns a warning to log ("" for none).
  std::function<std::string(rt::Engine&)> installAudio;
  /// Opens an animation file of width x height pixels shown at fps (the script's gif command); null with error set.
  OpenAnimation openAnimation;
  /// Called after each frame with the engine (embedders and tests act between frames); may be empty.
  std::function<void(rt::Engine&)> afterFrame;
  /// Told what a screen reader is to announce after a change (the page's live region); may be empty.
  std::function<void(const std::string&)> announce;
  /// Asked at each frame's start and end whether the run is to end: a signal's number ends it once the frame is over
  /// (its outputs, quit and settings written as at any end), with exit code 128 + that number; 0 goes on. May be empty.
  std::function<int()> endRequested;
};

/// Runs the app; returns the process exit code: 0 done, 1 refused data or a failed output, 2 bad input (an option,
/// a script line, or outputs that would overwrite an input or each other), 128 + N ended by signal N.
int runApp(const RunSetup& setup);

class Run;

/// The same run, carried out one frame at a time by a host that owns the loop (a web page's frame callback).
class SteppedRun {
 public:
  /// A run of setup, which must outlive it.
  explicit SteppedRun(const RunSetup& setup);
  ~SteppedRun();
  /// Makes the engine and opens the first scene; -1 to go on, else the exit code to end with (then call end()).
  int begin();
  /// Runs one frame; false once the run is over (its limit, its script's quit, a Quit event).
  bool frame();
  /// True when the latest frame presented a picture; false when it drew what was already shown.
  bool presented() const;
  /// Finishes the run (last screenshot, recording, quit event, settings flush) once; returns the exit code.
  int end();
  /// Queues a tap at view pixel (x, y) for the next frame, as a person's tap is (traced and recorded).
  void tap(float x, float y);
  /// Queues the start of pointer's press at view pixel (x, y) for the next frame, as a person's is (recorded).
  void press(float x, float y, int pointer);
  /// Queues the end of pointer's press at view pixel (x, y) for the next frame (recorded).
  void release(float x, float y, int pointer);

 private:
  std::unique_ptr<Run> run_;
  bool ended_ = false;
  int exitCode_ = 0;
};

}  // namespace app
