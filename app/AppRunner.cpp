#include "app/AppRunner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "ads/Register.h"
#include "app/AdTrace.h"
#include "app/Register.h"
#include "app/SceneWatch.h"
#include "app/Trace.h"
#include "app/VoiceTrace.h"
#include "runtime/ads/AdService.h"
#include "runtime/draw/Animator.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "ads/LocalAdService.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/RegisterTypes.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Selector.h"
#include "runtime/ui/UIControl.h"
#include "transitions/Register.h"
#include "transitions/TransitionOrder.h"
#include "transitions/Transitioner.h"
#include "ads/Ads.h"

namespace app {

using nlohmann::ordered_json;

namespace {
constexpr double kFrame = 1.0 / 60.0;
constexpr double kTimeSlack = 1e-6;  // script times are written to 6 decimals or better
constexpr double kMaxWindowDelta = 0.25;
constexpr double kWatchInterval = 0.25;  // seconds between looks at the watched files: an edit shows within a second
constexpr double kGifFps = 30;           // every second headless frame

// Halves an RGBA8 image by averaging 2x2 blocks (an odd last row or column repeats its edge).
std::vector<uint8_t> halve(const std::vector<uint8_t>& rgba, int w, int h, int& outW, int& outH) {
  outW = std::max(1, w / 2);
  outH = std::max(1, h / 2);
  std::vector<uint8_t> out(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
  for (int y = 0; y < outH; ++y)
    for (int x = 0; x < outW; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            int sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
            sum += rgba[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4 + static_cast<size_t>(c)];
          }
        out[(static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
            static_cast<uint8_t>((sum + 2) / 4);
      }
  return out;
}

// Until the app's scenes are shipped the program shows that the runtime runs.
class Ticker : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<Ticker>& t) { t.name("Ticker"); }

 protected:
  void onStart() override { startRoutine(run()); }
  rt::Routine run() {
    for (int i = 1; i <= 3; ++i) {
      rt::Log::info("tick " + std::to_string(i) + " at game time " + std::to_string(rt::Time::time()));
      co_await rt::WaitSeconds{0.5f};
    }
    rt::Log::info("demo done after " + std::to_string(rt::Engine::current().frameCount()) + " frames");
  }
};

const char* levelName(rt::LogLevel l) {
  switch (l) {
    case rt::LogLevel::Info: return "info";
    case rt::LogLevel::Warning: return "warning";
    case rt::LogLevel::Error: return "error";
  }
  return "?";
}

const char* phaseName(transitions::TransitionPhase p) {
  switch (p) {
    case transitions::TransitionPhase::Start: return "start";
    case transitions::TransitionPhase::Covered: return "covered";
    case transitions::TransitionPhase::End: return "end";
  }
  return "?";
}

// True when the object carries an active, enabled control that acts on a tap.
bool acts(const rt::GameObject& g) {
  for (const auto& c : g.components())
    if ((dynamic_cast<const rt::Button*>(c.get()) || dynamic_cast<const rt::Selector*>(c.get())) &&
        static_cast<const rt::Component*>(c.get())->isActiveAndEnabled())
      return true;
  return false;
}

// The object a script names: an object name, or a "Parent/Child" path from a scene root (or its tail).
rt::GameObject* findNamed(rt::Engine& engine, const std::string& name) {
  if (name.find('/') == std::string::npos) return engine.find(name);
  rt::GameObject* exact = nullptr;
  rt::GameObject* tail = nullptr;
  engine.forEachObject([&](rt::GameObject& g) {
    if (exact) return;
    std::string p = g.path();
    if (p == name) exact = &g;
    else if (!tail && p.size() > name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0 &&
             p[p.size() - name.size() - 1] == '/')
      tail = &g;
  });
  return exact ? exact : tail;
}

std::filesystem::path settingsPath(const AppOptions& o) {
  if (o.settings) return *o.settings;
  if (const char* env = std::getenv("SOUNDBOARD_SETTINGS"); env && *env) return env;
  return rt::SettingsStore::defaultPath("soundboard");
}

// The session's input, written as a script at the end. Kept only when asked for, so a long session
// without a recording does not grow by every tap.
class Recorder {
 public:
  explicit Recorder(bool on) : on_(on) {}
  // A tap at a position, or (from a script) at a named object's control, which replays through the hit test again.
  void tap(double t, float x, float y, const std::string& name) {
    if (!on_) return;
    ScriptCommand c;
    c.time = t;
    c.kind = name.empty() ? ScriptCommand::Kind::TapAt : ScriptCommand::Kind::Tap;
    c.x = x;
    c.y = y;
    c.name = name;
    lines_.push_back(c);
  }
  void keyDown(double t, uint64_t frame, int key) {
    if (on_) held_[key] = {t, frame};
  }
  void keyUp(double t, uint64_t frame, int key) {
    auto it = held_.find(key);
    if (it == held_.end()) return;
    ScriptCommand c;
    c.time = it->second.first;
    c.key = key;
    if (frame == it->second.second + 1) {
      c.kind = ScriptCommand::Kind::Key;
    } else {
      c.kind = ScriptCommand::Kind::Hold;
      c.seconds = t - it->second.first;
    }
    lines_.push_back(c);
    held_.erase(it);
  }
  // Writes the script; the session's last frame, started at lastFrameStart, ends it with a quit.
  bool write(const std::filesystem::path& file, double lastFrameStart, double endTime, uint64_t endFrame,
             std::string& error) {
    while (!held_.empty()) keyUp(endTime, endFrame + 2, held_.begin()->first);  // still held: a hold to the end
    ScriptCommand quit;
    quit.time = lastFrameStart;
    lines_.push_back(quit);
    std::stable_sort(lines_.begin(), lines_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "# recorded by soundboard " << kVersion << "\n";
    for (const auto& c : lines_) out << formatCommand(c) << "\n";
    out.flush();
    if (!out) {
      error = "recording '" + file.string() + "' cannot be written";
      return false;
    }
    return true;
  }

 private:
  bool on_;
  std::vector<ScriptCommand> lines_;
  std::map<int, std::pair<double, uint64_t>> held_;  // key: press time and frame
};

}  // namespace

// One run of the app; runApp() loops over its frames, SteppedRun lets a host call them.
class Run {
 public:
  explicit Run(const RunSetup& s) : setup_(s), o_(s.options), recorder_(!s.options.record.empty()) {}
  // Process-wide hooks are undone before the engine goes, so nothing reaches a finished run.
  ~Run() {
    rt::Log::setObserver(nullptr);
    if (phaseSubscription_) transitions::Transitioner::PhaseChanged().unsubscribe(phaseSubscription_);
    if (engine_) engine_->settings().setObserver(nullptr);
    engine_.reset();
    rt::Ads::setService(nullptr);
  }
  /// Makes the engine and opens the first scene; -1 to go on, else the exit code to end with.
  int begin();
  /// Runs one frame; false once the run is over (then call end()).
  bool frame();
  /// Finishes the run (last screenshot, recording, quit, settings); returns the exit code.
  int end();
  int execute();

 private:
  bool openScenes(int& exitCode);
  void installTrace();
  void runCommands(double now);
  void queueTap(float x, float y, rt::Handle<rt::GameObject> target, std::string targetName);
  void afterFrame();
  void startGif(const std::filesystem::path& file, double seconds);
  void gifFrame();
  bool endGif();
  void watchScene();
  bool takeScreenshot(const std::filesystem::path& file);
  bool finished(double now, uint64_t framesRun) const;

  const RunSetup& setup_;
  const AppOptions& o_;
  std::unique_ptr<rt::Engine> engine_;
  std::unique_ptr<rt::SceneDrawer> drawer_;
  Trace trace_;
  Recorder recorder_;
  double now_ = 0;  // unscaled app time at the start of the current frame
  std::vector<bool> done_;
  size_t scriptLeft_ = 0;
  struct Release {
    double at;
    bool nextFrame;
    uint64_t pressedIn;
    int key;
  };
  std::vector<Release> releases_;
  struct TapNote {
    rt::Handle<rt::GameObject> target;
    std::string name;
  };
  std::deque<TapNote> tapNotes_;
  std::vector<std::string> screenshots_;  // asked for this frame
  bool quit_ = false;
  float lastTimeScale_ = 1;
  std::map<const rt::Animator*, size_t> triggersSeen_;
  uint64_t phaseSubscription_ = 0;
  SceneWatch watch_;
  double nextWatch_ = 0;
  struct Gif {
    std::unique_ptr<AnimationSink> sink;
    std::filesystem::path file;
    double end = 0;      // unscaled time of the first frame start past the animation
    uint64_t frames = 0; // engine frames seen since it started
  };
  std::optional<Gif> gif_;
  bool gifFailed_ = false;
  uint64_t framesRun_ = 0;
  double lastFrameStart_ = 0;
  std::chrono::steady_clock::time_point last_;
  std::vector<rt::InputEvent> events_;
  bool closed_ = false;
};

bool Run::openScenes(int& exitCode) {
  rt::Engine& e = *engine_;
  std::filesystem::path dir = o_.assets ? *o_.assets : std::filesystem::path(SOUNDBOARD_ASSETS_DIR);
  std::error_code ec;
  bool hasList = std::filesystem::is_regular_file(dir / rt::SceneLoader::kListPath, ec);
  if (!hasList) {
    if (o_.assets) {
      std::fprintf(stderr, "soundboard: the assets folder '%s' has no scene list (%s)\n", dir.string().c_str(),
                   rt::SceneLoader::kListPath);
      exitCode = 1;
      return false;
    }
    if (!o_.scene.empty()) {
      std::fprintf(stderr, "soundboard: --scene %s: there is no scene list in '%s'\n", o_.scene.c_str(),
                   dir.string().c_str());
      exitCode = 2;
      return false;
    }
    e.createObject("Ticker").addComponent<Ticker>();
    return true;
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
  if (!o_.scene.empty()) {
    uint64_t n = 0;
    index = parseDigits(o_.scene, n) ? (n < static_cast<uint64_t>(count) ? static_cast<int>(n) : -1)
                                     : scenes->indexOf(o_.scene);
    if (index < 0) {
      std::fprintf(stderr, "soundboard: --scene: no scene '%s' in the scene list (%d scenes)\n", o_.scene.c_str(), count);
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

void Run::installTrace() {
  rt::Engine& e = *engine_;
  trace_.setClock([this] { return now_; }, [this] { return engine_ ? engine_->frameCount() : 0; });
  rt::Log::setObserver([this](rt::LogLevel level, std::string_view text) {
    trace_.event("log", {{"level", levelName(level)}, {"message", std::string(text)}});
  });
  e.scenes().sceneLoaded().subscribe([this](const rt::Scene& s, rt::LoadMode) {
    trace_.event("scene_loaded", {{"scene", s.name}, {"index", s.buildIndex}});
  });
  e.settings().setObserver([this](std::string_view key, int value) {
    trace_.event("setting", {{"key", std::string(key)}, {"value", value}});
  });
  // Subscribed before any UI control exists, so the hit test below sees the state the UI's delivery sees.
  e.taps().subscribe([this, &e](float x, float y) {
    TapNote note;
    if (!tapNotes_.empty()) {
      note = std::move(tapNotes_.front());
      tapNotes_.pop_front();
    }
    rt::GameObject* reached = rt::UI::hitTest(e, x, y);
    rt::GameObject* actor = reached && acts(*reached) ? reached : nullptr;
    bool hit = actor && (note.name.empty() || actor == note.target.get());
    ordered_json f{{"x", x}, {"y", y}, {"object", actor ? ordered_json(actor->path()) : ordered_json(nullptr)}, {"hit", hit}};
    f["reached"] = reached ? ordered_json(reached->path()) : ordered_json(nullptr);
    if (!note.name.empty()) f["target"] = note.name;
    trace_.event("tap", f);
  });
  traceRecording(e, trace_);
  e.audio().voiceStarted().subscribe([this](const rt::PlayedVoice& v) {
    trace_.event("sound", {{"object", v.object}, {"clip", v.clip}, {"pitch", v.pitch}, {"volume", v.volume}});
  });
  auto adSink = [this](const ordered_json& fields) { trace_.event("ad", fields); };
  rt::Ads::setService(std::make_unique<TracingAdService>(std::make_unique<rt::LocalAdService>(), adSink));
  rt::GameObject& probeObject = e.createObject("(ad trace)");
  e.dontDestroyOnLoad(probeObject);
  auto& probe = probeObject.addComponent<AdTraceProbe>();
  probe.setSink(adSink);
  rt::Ads::service().addListener(probe);
  phaseSubscription_ = transitions::Transitioner::PhaseChanged().subscribe(
      [this](transitions::TransitionPhase phase, transitions::TransitionType type, const transitions::TransitionOrder& order) {
        trace_.event("transition", {{"phase", phaseName(phase)},
                                    {"type", type == transitions::TransitionType::In ? "In" : "Out"},
                                    {"order", order.type().name},
                                    {"columns", order.columns()},
                                    {"rows", order.rows()}});
      });
}

void Run::queueTap(float x, float y, rt::Handle<rt::GameObject> target, std::string targetName) {
  engine_->input().tap(x, y);
  recorder_.tap(now_, x, y, targetName);
  tapNotes_.push_back({std::move(target), std::move(targetName)});
}

void Run::runCommands(double now) {
  rt::Engine& e = *engine_;
  uint64_t frame = e.frameCount() + 1;  // the frame about to run
  // Releases first: a key pressed for one frame is up in the next.
  for (size_t i = 0; i < releases_.size();) {
    const Release& r = releases_[i];
    if (r.nextFrame ? frame > r.pressedIn : now + kTimeSlack >= r.at) {
      e.input().releaseKey({r.key});
      recorder_.keyUp(now, frame, r.key);
      releases_.erase(releases_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (size_t i = 0; i < setup_.script.size(); ++i) {
    const ScriptCommand& c = setup_.script[i];
    if (done_[i] || c.time > now + kTimeSlack) continue;
    done_[i] = true;
    --scriptLeft_;
    switch (c.kind) {
      case ScriptCommand::Kind::Tap: {
        rt::GameObject* g = findNamed(e, c.name);
        const rt::UIRect* r = g ? g->getComponent<rt::UIRect>() : nullptr;
        // A hidden object (a closed panel, the close control of an ad that is not on screen) cannot be
        // tapped: a tap at its place would reach whatever is shown there instead.
        const char* why = !g ? nullptr : !r ? "has no on-screen control" : !g->activeInHierarchy() ? "is not shown" : nullptr;
        if (!g || why) {
          rt::Log::warning("script line " + std::to_string(c.line) + ": " +
                           (g ? "'" + c.name + "' " + why : "no object '" + c.name + "'") + "; nothing is tapped");
          break;
        }
        rt::ScreenRect rect = r->screenRect();
        queueTap(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f, rt::Handle<rt::GameObject>(g), c.name);
        break;
      }
      case ScriptCommand::Kind::TapAt: queueTap(c.x, c.y, {}, ""); break;
      case ScriptCommand::Kind::Key:
      case ScriptCommand::Kind::Hold:
        e.input().pressKey({c.key});
        recorder_.keyDown(now, frame, c.key);
        releases_.push_back({now + c.seconds, c.kind == ScriptCommand::Kind::Key, frame, c.key});
        break;
      case ScriptCommand::Kind::Screenshot: screenshots_.push_back(c.name); break;
      case ScriptCommand::Kind::Gif: startGif(c.name, c.seconds); break;
      case ScriptCommand::Kind::Quit: quit_ = true; break;
    }
  }
}

bool Run::takeScreenshot(const std::filesystem::path& file) {
  std::string error;
  if (!setup_.video || !drawer_) error = "no video device draws in this run";
  else if (setup_.video->screenshot(file, drawer_->list().view(), error)) return true;
  rt::Log::error("screenshot '" + file.string() + "' failed: " + error);
  return false;
}

void Run::startGif(const std::filesystem::path& file, double seconds) {
  if (gif_) endGif();  // one animation at a time: a new one ends the last
  std::string error;
  if (!setup_.video || !drawer_) error = "no video device draws in this run";
  else if (!setup_.openAnimation) error = "this program writes no animations";
  Gif g;
  g.file = file;
  g.end = now_ + seconds;
  if (error.empty()) {
    rt::PixelRect view = drawer_->list().view();
    if (view.width <= 0 || view.height <= 0) {
      view.width = o_.viewWidth;  // nothing drawn yet: the first frame has the view's size
      view.height = o_.viewHeight;
    }
    g.sink = setup_.openAnimation(file, std::max(1, view.width / 2), std::max(1, view.height / 2), kGifFps, error);
  }
  if (!g.sink) {
    rt::Log::error("gif '" + file.string() + "' failed: " + error);
    gifFailed_ = true;
    return;
  }
  gif_ = std::move(g);
}

void Run::gifFrame() {
  Gif& g = *gif_;
  if (g.frames++ % 2 != 0) return;  // 60 engine frames a second, 30 GIF frames
  std::string error;
  std::vector<uint8_t> rgba;
  rt::PixelRect view = drawer_->list().view();
  if (setup_.video->readPixels(view, rgba, error)) {
    int w = 0, h = 0;
    std::vector<uint8_t> small = halve(rgba, view.width, view.height, w, h);
    if (g.sink->addFrame(small.data(), error)) return;
  }
  rt::Log::error("gif '" + g.file.string() + "' failed: " + error);
  gifFailed_ = true;
  gif_.reset();
}

bool Run::endGif() {
  std::string error;
  bool ok = gif_->sink->close(error);
  if (ok) rt::Log::info("gif '" + gif_->file.string() + "' written");
  else rt::Log::error("gif '" + gif_->file.string() + "' failed: " + error);
  gifFailed_ = gifFailed_ || !ok;
  gif_.reset();
  return ok;
}

void Run::watchScene() {
  rt::Engine& e = *engine_;
  if (now_ + kTimeSlack < nextWatch_ || e.scenes().loaded().empty()) return;
  nextWatch_ = now_ + kWatchInterval;
  int index = e.scenes().loaded().back()->buildIndex;
  if (index != watch_.buildIndex()) {
    watch_.watch(e, index);  // a new scene: its files as they are now
    return;
  }
  if (!watch_.changed(e)) return;
  rt::Log::info("scene '" + e.scenes().loaded().back()->name + "' changed on disk; rebuilding it");
  // A refused file logs its place and leaves the running scene as it is.
  e.scenes().loadSceneNow(index);
}

void Run::afterFrame() {
  rt::Engine& e = *engine_;
  // Triggers fired this frame, object by object.
  std::map<const rt::Animator*, size_t> seen;
  e.forEachObject([&](rt::GameObject& g) {
    for (const auto& c : g.components()) {
      auto* a = dynamic_cast<const rt::Animator*>(c.get());
      if (!a) continue;
      auto it = triggersSeen_.find(a);
      size_t from = it == triggersSeen_.end() ? 0 : it->second;
      const auto& history = a->triggerHistory();
      for (size_t i = from; i < history.size(); ++i) trace_.event("trigger", {{"object", g.path()}, {"trigger", history[i]}});
      seen[a] = history.size();
    }
  });
  triggersSeen_ = std::move(seen);
  if (e.timeScale() != lastTimeScale_) {
    lastTimeScale_ = e.timeScale();
    trace_.event("time_scale", {{"value", lastTimeScale_}});
  }
  for (const auto& file : screenshots_) takeScreenshot(file);
  screenshots_.clear();
  if (gif_) {
    gifFrame();
    if (gif_ && now_ + kFrame + kTimeSlack >= gif_->end) endGif();
  }
}

bool Run::finished(double now, uint64_t framesRun) const {
  if (quit_) return true;
  if (o_.frames) return framesRun >= *o_.frames;
  if (o_.seconds) return now + 1e-9 >= *o_.seconds;
  if (setup_.windowed) return false;
  if (!setup_.script.empty()) return scriptLeft_ == 0 && releases_.empty() && !gif_;
  return now + 1e-9 >= setup_.defaultSeconds;
}

int Run::begin() {
  registerAllTypes();
  std::string error;
  if (!o_.trace.empty() && !trace_.open(o_.trace, error)) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    return 2;
  }
  rt::EngineConfig config;
  config.settingsFile = settingsPath(o_);
  config.assetsDir = o_.assets ? *o_.assets : std::filesystem::path(SOUNDBOARD_ASSETS_DIR);
  config.seed = o_.seed;
  config.frameDelta = kFrame;
  config.screenWidth = o_.viewWidth;
  config.screenHeight = o_.viewHeight;
  engine_ = std::make_unique<rt::Engine>(config);
  rt::Engine& e = *engine_;
  installTrace();
  if (setup_.installAudio)
    if (std::string warning = setup_.installAudio(e); !warning.empty()) rt::Log::warning(warning);
  // The person's recording is kept beside the settings and comes back with them.
  e.audio().recorder().keepIn(config.settingsFile.parent_path() / rt::VoiceRecorder::kClipName);
  if (!o_.audioOut.empty() && !e.audio().captureTo(o_.audioOut, error)) {
    std::fprintf(stderr, "soundboard: --audio-out: %s\n", error.c_str());
    return 1;
  }
  if (setup_.video) {
    drawer_ = std::make_unique<rt::SceneDrawer>(*setup_.video);
    e.setRenderer(drawer_.get());
  }
  int exitCode = 0;
  if (!openScenes(exitCode)) return exitCode;
  done_.assign(setup_.script.size(), false);
  scriptLeft_ = setup_.script.size();
  last_ = std::chrono::steady_clock::now();
  return -1;
}

bool Run::frame() {
  rt::Engine& e = *engine_;
  if (closed_ || finished(now_, framesRun_)) return false;
  runCommands(now_);
  double delta = kFrame;
  if (setup_.windowed) {
    events_.clear();
    setup_.video->pollEvents(events_);
    uint64_t frame = e.frameCount() + 1;
    for (const auto& ev : events_) {
      switch (ev.kind) {
        case rt::InputEvent::Kind::Quit: closed_ = true; break;
        case rt::InputEvent::Kind::Tap: {
          float vx, vy;
          if (drawer_ && drawer_->letterbox().toView(ev.x, ev.y, vx, vy)) queueTap(vx, vy, {}, "");
          break;
        }
        case rt::InputEvent::Kind::KeyDown:
          e.input().pressKey({ev.key});
          recorder_.keyDown(now_, frame, ev.key);
          break;
        case rt::InputEvent::Kind::KeyUp:
          e.input().releaseKey({ev.key});
          recorder_.keyUp(now_, frame, ev.key);
          break;
      }
    }
    if (closed_) return false;
    auto t = std::chrono::steady_clock::now();
    if (framesRun_ > 0 && !setup_.fixedFrames)
      delta = std::min(std::chrono::duration<double>(t - last_).count(), kMaxWindowDelta);
    last_ = t;
  }
  lastFrameStart_ = now_;
  e.step(delta);
  ++framesRun_;
  afterFrame();
  if (setup_.afterFrame) setup_.afterFrame(e);
  if (o_.watch) watchScene();
  if (setup_.windowed) trace_.flush();  // a person or a driving script can follow a live session
  // Fixed-step time is counted in whole frames, so it does not drift from frame / 60.
  now_ = setup_.windowed && !setup_.fixedFrames ? now_ + delta : static_cast<double>(framesRun_) * kFrame;
  return !closed_ && !finished(now_, framesRun_);
}

int Run::end() {
  rt::Engine& e = *engine_;
  int exitCode = 0;
  std::string error;
  if (!o_.screenshot.empty()) {
    if (!takeScreenshot(o_.screenshot)) exitCode = 1;
  } else if (!setup_.fallbackScreenshot.empty() && takeScreenshot(setup_.fallbackScreenshot)) {
    std::printf("soundboard: the last frame is in %s\n", setup_.fallbackScreenshot.string().c_str());
  }
  if (gif_ && !endGif()) exitCode = 1;
  if (gifFailed_) exitCode = 1;
  if (!o_.record.empty() && !recorder_.write(o_.record, lastFrameStart_, now_, e.frameCount(), error)) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    exitCode = 1;
  }
  e.quit();
  if (e.audio().capturing()) e.audio().finishCapture();
  e.settings().flush();
  now_ = lastFrameStart_;  // the quit belongs to the last frame
  trace_.event("quit");
  trace_.flush();
  return exitCode;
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
int SteppedRun::end() {
  if (ended_) return exitCode_;
  ended_ = true;
  exitCode_ = run_->end();
  return exitCode_;
}

}  // namespace app
