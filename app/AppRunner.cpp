#include "app/AppRunner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ads/LocalAdService.h"
#include "ads/Register.h"
#include "app/AccessTrace.h"
#include "app/FileClash.h"
#include "app/FrameClock.h"
#include "app/Recorder.h"
#include "app/Register.h"
#include "app/SceneWatch.h"
#include "app/ScriptPlayer.h"
#include "app/Tracer.h"
#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/base/Log.h"
#include "runtime/draw/Letterbox.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/scene/SceneLoader.h"
#include "transitions/Register.h"
#include "ads/Ads.h"

namespace app {

namespace {
constexpr double kFrame = FrameClock::kFrame;

std::filesystem::path settingsPath(const AppOptions& o) {
  if (o.settings) return *o.settings;
  if (const char* env = std::getenv("SOUNDBOARD_SETTINGS"); env && *env) return env;
  return rt::SettingsStore::defaultPath("soundboard");
}

rt::EngineConfig engineConfig(const AppOptions& o) {
  rt::EngineConfig config;
  config.settingsFile = settingsPath(o);
  config.assetsDir = o.assets ? *o.assets : std::filesystem::path(SOUNDBOARD_ASSETS_DIR);
  config.seed = o.seed;
  config.frameDelta = kFrame;
  config.prefersReducedMotion = o.prefersReducedMotion;
  return config;
}

// Why the run's outputs cannot be written as asked ("" when they can): one would overwrite the settings, the script,
// a file of the assets or another output.
std::string outputClash(const RunSetup& s) {
  const AppOptions& o = s.options;
  std::vector<NamedFile> outputs, inputs;
  if (!o.trace.empty() && o.trace != "-") outputs.push_back({"--trace", o.trace, ""});
  if (!o.record.empty()) outputs.push_back({"--record", o.record, ""});
  if (!o.screenshot.empty()) outputs.push_back({"--screenshot", o.screenshot, ""});
  if (!o.audioOut.empty()) outputs.push_back({"--audio-out", o.audioOut, ""});
  for (const ScriptCommand& c : s.script)
    if (c.kind == ScriptCommand::Kind::Screenshot || c.kind == ScriptCommand::Kind::Gif) {
      const char* kind = c.kind == ScriptCommand::Kind::Gif ? "gif" : "screenshot";
      outputs.push_back({"--script line " + std::to_string(c.line) + " (" + kind + ")", c.name, kind});
    }
  inputs.push_back({o.settings ? "--settings" : "the settings file", settingsPath(o), ""});
  if (!o.script.empty()) inputs.push_back({"--script", o.script, ""});
  if (!o.micIn.empty()) inputs.push_back({"--mic-in", o.micIn, ""});
  std::filesystem::path assets = o.assets ? *o.assets : std::filesystem::path(SOUNDBOARD_ASSETS_DIR);
  return fileClash(outputs, inputs, assets);
}

// Opens the trace and the recording once every output is known to be a file of its own; -1, or the exit code to end
// with after the message.
int openOutputs(const RunSetup& s, Tracer& tracer, Recorder& recorder) {
  if (std::string clash = outputClash(s); !clash.empty()) {
    std::fprintf(stderr, "soundboard: %s: an output may not overwrite an input or another output\n", clash.c_str());
    return 2;
  }
  std::string error;
  if ((!s.options.trace.empty() && !tracer.open(s.options.trace, error)) ||
      (!s.options.record.empty() && !recorder.open(s.options.record, error))) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    return 1;
  }
  return -1;
}

// Installs the sound backend, where the person's recording is kept, and the capture of the mix; -1, or the exit
// code to end with after the message.
int installSound(rt::Engine& e, const RunSetup& s) {
  if (s.installAudio)
    if (std::string warning = s.installAudio(e); !warning.empty()) rt::Log::warning(warning);
  // The person's recording is kept beside the settings and comes back with them.
  e.audio().recorder().keepIn(e.config().settingsFile.parent_path() / rt::VoiceRecorder::kClipName);
  std::string error;
  if (!s.options.audioOut.empty() && !e.audio().captureTo(s.options.audioOut, error)) {
    std::fprintf(stderr, "soundboard: --audio-out: %s\n", error.c_str());
    return 1;
  }
  return -1;
}

// Hands a device's input to the run: taps in output pixels become taps on the view (none on its bars); true when
// the device asked to quit.
bool deliver(const std::vector<rt::InputEvent>& events, const rt::SceneDrawer* drawer, ScriptTarget& run) {
  bool quit = false;
  for (const auto& ev : events) {
    switch (ev.kind) {
      case rt::InputEvent::Kind::Quit: quit = true; break;
      case rt::InputEvent::Kind::Tap: {
        float vx, vy;
        if (drawer && drawer->letterbox().toView(ev.x, ev.y, vx, vy)) run.tap(vx, vy, {}, "");
        break;
      }
      case rt::InputEvent::Kind::PointerDown: {
        float vx, vy;
        if (drawer && drawer->letterbox().toView(ev.x, ev.y, vx, vy)) run.press(vx, vy, {}, "", ev.pointer);
        break;
      }
      case rt::InputEvent::Kind::PointerUp: {
        // Released on a bar: the press still ends, over nothing.
        float vx, vy;
        if (drawer && drawer->letterbox().toView(ev.x, ev.y, vx, vy)) run.release(vx, vy, "", ev.pointer);
        else run.cancelPress(ev.pointer);
        break;
      }
      case rt::InputEvent::Kind::PointerCancel: run.cancelPress(ev.pointer); break;
      case rt::InputEvent::Kind::KeyDown: run.pressKey(ev.key); break;
      case rt::InputEvent::Kind::KeyUp: run.releaseKey(ev.key); break;
    }
  }
  return quit;
}

// The engine's screen follows the device's output: its shape (ScreenFit) and its covered edges.
void fitScreen(rt::Engine& e, const rt::VideoDevice* video) {
  if (!video) return;
  int w = 0, h = 0;
  video->outputSize(w, h);
  rt::Screen& screen = e.screen();
  const rt::ScreenFit f = rt::ScreenFit::fit(screen.referenceWidth(), screen.referenceHeight(), w, h, video->safeInsets());
  if (f.width != screen.width() || f.height != screen.height() || !(f.safe == screen.safeInsets()))
    screen.set(f.width, f.height, f.safe);
}

// Opens the options' scene list in the engine and loads its first scene; false with the exit code set when it cannot.
bool openScenes(rt::Engine& e, const AppOptions& o, int& exitCode) {
  std::filesystem::path dir = o.assets ? *o.assets : std::filesystem::path(SOUNDBOARD_ASSETS_DIR);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dir / rt::SceneLoader::kListPath, ec)) {
    std::fprintf(stderr, "soundboard: the assets folder '%s' has no scene list (%s)\n", dir.string().c_str(),
                 rt::SceneLoader::kListPath);
    exitCode = 1;
    return false;
  }
  std::string error;
  auto scenes = rt::SceneLoader::open(dir, error);
  if (!scenes) {
    rt::Log::error(error);
    exitCode = 1;
    return false;
  }
  int count = scenes->count();
  int index = 0;
  if (!o.scene.empty()) {
    uint64_t n = 0;
    index = parseDigits(o.scene, n) ? (n < static_cast<uint64_t>(count) ? static_cast<int>(n) : -1)
                                    : scenes->indexOf(o.scene);
    if (index < 0) {
      std::fprintf(stderr, "soundboard: --scene: no scene '%s' in the scene list (%d scenes)\n", o.scene.c_str(), count);
      exitCode = 2;
      return false;
    }
  }
  e.scenes().setSource(std::move(scenes));
  if (!e.scenes().loadSceneNow(index)) {
    exitCode = 1;
    return false;
  }
  return true;
}
}  // namespace

// One run of the app; runApp() loops over its frames, SteppedRun lets a host call them. Each frame: the script's
// due commands, the device's input (windowed), the engine's step, then the trace's and the captures' end of frame,
// the host's afterFrame and the watcher's look.
class Run final : private ScriptTarget {
 public:
  explicit Run(const RunSetup& s)
      : setup_(s),
        o_(s.options),
        player_(s.script),
        capture_(s.video, s.openAnimation, s.options.outputWidth, s.options.outputHeight),
        clock_(s.windowed && !s.fixedFrames) {}
  // The trace lets go before the engine goes, so nothing reaches a finished run.
  ~Run() override {
    tracer_.detach();
    engine_.reset();
  }
  /// Makes the engine and opens the first scene; -1 to go on, else the exit code to end with.
  int begin();
  /// Runs one frame; false once the run is over (then call end()).
  bool frame();
  /// True when the latest frame presented its picture (false too without a video device).
  bool presented() const { return drawer_ && drawer_->presented(); }
  /// Finishes the run (last screenshot, recording, quit, settings); returns the exit code.
  int end();
  int execute();
  /// Queues a tap at view pixel (x, y) as a person's (the page's accessibility layer).
  void tapAt(float x, float y) {
    if (engine_) tap(x, y, {}, "");
  }
  /// Queues the start and the end of a press at view pixel (x, y) as a person's (the page's accessibility layer).
  void pressAt(float x, float y, int pointer) {
    if (engine_) press(x, y, {}, "", pointer);
  }
  void releaseAt(float x, float y, int pointer) {
    if (engine_) release(x, y, "", pointer);
  }

 private:
  bool finished() const;
  bool endRequested();

  // What the script's commands and the device's input act on.
  void tap(float x, float y, rt::Handle<rt::GameObject> target, const std::string& name) override;
  void press(float x, float y, rt::Handle<rt::GameObject> target, const std::string& name, int pointer) override;
  void release(float x, float y, const std::string& name, int pointer) override;
  void cancelPress(int pointer) override;
  void pressKey(int key) override;
  void releaseKey(int key) override;
  void screenshot(const std::filesystem::path& file) override { capture_.screenshotAfterFrame(file); }
  void gif(const std::filesystem::path& file, double seconds) override { capture_.startGif(file, seconds, clock_.now()); }
  void quit() override { quit_ = true; }

  const RunSetup& setup_;
  const AppOptions& o_;
  std::unique_ptr<rt::Engine> engine_;
  std::unique_ptr<rt::SceneDrawer> drawer_;
  Tracer tracer_;
  AccessTrace access_;
  Recorder recorder_;
  ScriptPlayer player_;
  Capture capture_;
  SceneWatch watch_;
  FrameClock clock_;
  std::vector<rt::InputEvent> events_;
  bool quit_ = false;    // the script's quit: the run ends after this frame
  bool closed_ = false;  // the device asked to quit
  int signal_ = 0;       // the signal that asked the run to end
};

void Run::tap(float x, float y, rt::Handle<rt::GameObject> target, const std::string& name) {
  engine_->input().tap(x, y);
  recorder_.tap(clock_.now(), x, y, name);
  tracer_.noteTap(std::move(target), name);
}

void Run::press(float x, float y, rt::Handle<rt::GameObject>, const std::string& name, int pointer) {
  engine_->input().press(x, y, pointer);
  recorder_.press(clock_.now(), x, y, name);
}

void Run::release(float x, float y, const std::string& name, int pointer) {
  engine_->input().release(x, y, pointer);
  recorder_.release(clock_.now(), x, y, name);
}

void Run::cancelPress(int pointer) {
  engine_->input().cancel(pointer);
  recorder_.cancel(clock_.now());
}

void Run::pressKey(int key) {
  engine_->input().pressKey({key});
  recorder_.keyDown(clock_.now(), engine_->frameCount() + 1, key);  // in the frame about to run
}

void Run::releaseKey(int key) {
  engine_->input().releaseKey({key});
  recorder_.keyUp(clock_.now(), engine_->frameCount() + 1, key);
}


bool Run::finished() const {
  if (quit_) return true;
  if (o_.frames) return clock_.framesRun() >= *o_.frames;
  if (o_.seconds) return clock_.now() + 1e-9 >= *o_.seconds;
  if (setup_.windowed) return false;
  if (player_.hasCommands()) return player_.finished() && !capture_.busy();
  return clock_.now() + 1e-9 >= setup_.defaultSeconds;
}

bool Run::endRequested() {
  if (!signal_ && setup_.endRequested) signal_ = setup_.endRequested();
  return signal_ != 0;
}

int Run::begin() {
  registerAllTypes();
  if (int code = openOutputs(setup_, tracer_, recorder_); code >= 0) return code;
  engine_ = std::make_unique<rt::Engine>(engineConfig(o_));
  rt::Engine& e = *engine_;
  rt::LogSink::Scope logScope(e.log());  // what the run logs for its engine reaches the engine's trace
  tracer_.attach(e, [this] { return clock_.now(); }, std::make_unique<rt::LocalAdService>(e));
  // A keyboard press is not recorded as a tap: the recorded keys press it again on replay.
  access_.install(e, tracer_, [this](float x, float y, rt::GameObject& target) {
    engine_->input().tap(x, y);
    tracer_.noteTap(rt::Handle<rt::GameObject>(&target), "");
  }, setup_.keyboardFocus);
  if (setup_.announce) access_.setAnnounceSink(setup_.announce);
  if (int code = installSound(e, setup_); code >= 0) return code;
  if (setup_.video) {
    drawer_ = std::make_unique<rt::SceneDrawer>(*setup_.video);
    e.setRenderer(drawer_.get());
    capture_.setDrawer(drawer_.get());
  }
  // The first scene lays itself out, and builds its opening transition, for the output's shape.
  fitScreen(e, setup_.video);
  int exitCode = 0;
  if (!openScenes(e, o_, exitCode)) return exitCode;
  clock_.start();
  return -1;
}

bool Run::frame() {
  rt::Engine& e = *engine_;
  rt::LogSink::Scope logScope(e.log());
  if (closed_ || finished() || endRequested()) return false;
  player_.play(e, clock_.now(), *this);
  if (setup_.windowed) {
    events_.clear();
    setup_.video->pollEvents(events_);
    closed_ = deliver(events_, drawer_.get(), *this);
    if (closed_) return false;
  }
  // After the taps were mapped through the view they were made on: a resized output reshapes the next frame.
  fitScreen(e, setup_.video);
  double delta = clock_.beginFrame();
  e.step(delta);
  // A frame that presented nothing has no refresh to wait for, nor has one presented on a device that does not wait.
  if (setup_.sleepWhenUnchanged && drawer_ && (!drawer_->presented() || !setup_.video->presentWaitsForDisplay()))
    clock_.sleepToNextFrame();
  tracer_.endFrame();
  access_.afterFrame(e);
  capture_.afterFrame(clock_.now());
  if (setup_.afterFrame) setup_.afterFrame(e);
  if (o_.watch) watch_.poll(e, clock_.now());
  // Whole frames reach the files, so a person or a driving script can follow a live session and a killed run leaves
  // them cut short at a frame's end; the recording goes first, so a tap in the trace is in the recording too.
  recorder_.flush();
  tracer_.flush();
  clock_.endFrame(delta);
  return !closed_ && !finished() && !endRequested();
}

int Run::end() {
  rt::Engine& e = *engine_;
  rt::LogSink::Scope logScope(e.log());
  bool written = true;  // every output, checked through its close
  std::string error;
  if (!o_.screenshot.empty()) {
    written = capture_.screenshot(o_.screenshot);
  } else if (!setup_.fallbackScreenshot.empty() && capture_.screenshot(setup_.fallbackScreenshot)) {
    std::printf("soundboard: the last frame is in %s\n", setup_.fallbackScreenshot.string().c_str());
  }
  written = capture_.finish() && written;
  if (!recorder_.close(clock_.lastFrameStart(), clock_.now(), e.frameCount(), error)) {
    if (!error.empty()) rt::Log::error(error);
    written = false;
  }
  e.quit();
  if (e.audio().capturing()) written = e.audio().finishCapture() && written;
  e.settings().flush();
  clock_.backToLastFrame();  // the quit belongs to the last frame
  tracer_.event("quit");
  written = tracer_.close() && written;
  if (!written) return 1;
  return signal_ ? 128 + signal_ : 0;
}

int Run::execute() {
  if (int code = begin(); code >= 0) return code;
  while (frame()) {
  }
  return end();
}

void registerAllTypes() {
  rt::registerRuntimeTypes();
  transitions::registerTransitionTypes();
  ads::registerAdTypes();
  app::registerAppTypes();
}

int runApp(const RunSetup& setup) {
  Run run(setup);
  return run.execute();
}

SteppedRun::SteppedRun(const RunSetup& setup) : run_(std::make_unique<Run>(setup)) {}
SteppedRun::~SteppedRun() = default;
int SteppedRun::begin() { return run_->begin(); }
bool SteppedRun::frame() { return !ended_ && run_->frame(); }
bool SteppedRun::presented() const { return run_->presented(); }
void SteppedRun::tap(float x, float y) {
  if (!ended_) run_->tapAt(x, y);
}
void SteppedRun::press(float x, float y, int pointer) {
  if (!ended_) run_->pressAt(x, y, pointer);
}
void SteppedRun::release(float x, float y, int pointer) {
  if (!ended_) run_->releaseAt(x, y, pointer);
}
int SteppedRun::end() {
  if (ended_) return exitCode_;
  ended_ = true;
  exitCode_ = run_->end();
  return exitCode_;
}

}  // namespace app
