#include "runtime/Engine.h"

#include <algorithm>
#include <utility>

#include "runtime/assets/Assets.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/base/Log.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/Renderer.h"

namespace rt {

namespace {
// Engine::current()'s answer: the engines alive, oldest first, and the one whose frame runs. Only that convenience
// reads these; nothing of an engine's own state is here.
std::vector<Engine*> g_live;
Engine* g_stepping = nullptr;
// Tolerance for comparing accumulated double times against step and wake times.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  RT_ASSERT(config_.fixedDelta > 0, "the fixed step must be positive");
  screenWidth_ = config_.screenWidth;
  screenHeight_ = config_.screenHeight;
  clock_.fixedDelta = config_.fixedDelta;
  g_live.push_back(this);
  if (config_.seed) Random::seed(*config_.seed);
  settings_ = config_.settingsFile.empty() ? std::make_unique<SettingsStore>()
                                           : std::make_unique<SettingsStore>(config_.settingsFile);
  assets_ = std::make_unique<Assets>(config_.assetsDir);
  audio_ = std::make_unique<AudioSystem>(*this);
}

Engine::~Engine() {
  RT_ASSERT(!inHook() && !inStep_, "an engine cannot be destroyed inside a frame or a hook");
  quit();
  // Every object goes through the ordinary destruction, so disable and destroy hooks run at shutdown too.
  lifecycle_.destroyAll();
  runDestruction();
  // Routines whose owners are gone have been stopped; free any frame left.
  scheduler_.clear();
  // Values set after the last frame's flush (in quit or destroy hooks, or after the last step) reach the file.
  settings_->flush();
  std::erase(g_live, this);
}

Engine& Engine::current() {
  Engine* e = currentOrNull();
  RT_ASSERT(e != nullptr, "no engine exists");
  return *e;
}

Engine* Engine::currentOrNull() { return g_stepping ? g_stepping : g_live.empty() ? nullptr : g_live.back(); }

void Engine::setFixedDeltaTime(float seconds) {
  RT_ASSERT(seconds > 0, "the fixed step must be positive");
  config_.fixedDelta = clock_.fixedDelta = seconds;
}

void Engine::setScreen(int width, int height, Insets safe) {
  RT_ASSERT(width > 0 && height > 0, "a screen has at least one pixel a side");
  screenWidth_ = width;
  screenHeight_ = height;
  safeInsets_ = safe;
}

void Engine::setSortingLayers(std::vector<std::string> layers) {
  RT_ASSERT(!layers.empty(), "there must be at least one sorting layer");
  sortingLayers_ = std::move(layers);
}

// ---------------------------------------------------------------- frame loop

void Engine::step(double unscaledDelta) {
  RT_ASSERT(!inStep_ && !inHook(), "step() cannot run inside a frame or a hook: frames do not nest");
  struct InStep {
    Engine& e;
    explicit InStep(Engine& engine) : e(engine) {
      e.inStep_ = true;
      e.outerStep_ = std::exchange(g_stepping, &e);
    }
    ~InStep() {  // also when an error no boundary catches leaves the frame
      e.inStep_ = false;
      g_stepping = e.outerStep_;
    }
  } inStep(*this);
  LogSink::Scope logScope(log_);
  ++clock_.frame;
  double scaled = std::min(unscaledDelta, static_cast<double>(config_.maxDelta)) * clock_.timeScale;
  clock_.frameDelta = static_cast<float>(scaled);
  clock_.frameTime += scaled;

  // 1. input state; taps, presses and releases reach the controls, in queue order
  for (const PointerEvent& p : input_.beginFrame()) {
    if (p.kind == PointerEvent::Kind::Tap) taps_.emit([&](const auto& call) { guard(nullptr, "tap", call); }, p.x, p.y);
    else presses_.emit([&](const auto& call) { guard(nullptr, "press", call); }, p);
  }
  // 2. pending start-ups
  lifecycle_.runPendingStarts();
  // 3. due fixed steps
  while (clock_.fixedTime + clock_.fixedDelta <= clock_.frameTime + kTimeEpsilon) {
    clock_.fixedTime += clock_.fixedDelta;
    runFixedStep();
  }
  // 4. per-frame hooks
  lifecycle_.runFrameHooks();
  // 5. timed and condition waits, delayed calls
  scheduler_.runTimedWork();
  // 6. end-of-frame destruction
  runDestruction();
  // 7. a requested scene load
  scenes_.performRequestedLoad();
  // 8. settings flush
  settings_->flushWhenDue();
  // 9. start-ups, then drawing
  lifecycle_.runPendingStarts();
  if (renderer_) {
    ComponentLifecycle::HookScope scope(lifecycle_);
    renderer_->draw(*this);
  }
  // 10. audio
  audio_->endFrame(unscaledDelta);
}

void Engine::runFixedStep() {
  ++clock_.fixedSteps;
  clock_.inFixedStep = true;
  lifecycle_.runPendingStarts();
  lifecycle_.runFixedHooks();
  scheduler_.runFixedWaiters();
  clock_.inFixedStep = false;
}

void Engine::runDestruction() {
  lifecycle_.runDestruction();
  scheduler_.releaseStopped();
}

bool Engine::callOperation(Component& component, std::string_view operation, const char* boundary) {
  const OpInfo* op = component.type().op(operation);
  if (!op) {
    Log::error(component.describe() + " has no operation '" + std::string(operation) + "'");
    return false;
  }
  std::string hook = std::string(boundary) + " " + op->name;
  guard(&component, hook.c_str(), [&] { op->call(component); });
  return true;
}

void Engine::quit() {
  if (quitDone_) return;
  quitDone_ = true;
  lifecycle_.runQuitHooks();
}

Scene& Engine::activeScene() { return scenes_.active(); }

AudioSystem& Audio::system() { return Engine::current().audio(); }

AudioDevice& Audio::device() { return system().device(); }

void Audio::setDevice(std::unique_ptr<AudioDevice> device) { system().setDevice(std::move(device)); }

const std::vector<PlayedVoice>& Audio::plays() { return system().plays(); }

}  // namespace rt
