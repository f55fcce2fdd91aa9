#include "runtime/Engine.h"

#include <algorithm>
#include <utility>

#include "runtime/assets/Assets.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/base/Log.h"
#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"

namespace rt {

namespace {
// Engine::current()'s answer: the engines alive, oldest first, and the one whose frame runs. Only that convenience
// reads these; nothing of an engine's own state is here.
std::vector<Engine*> g_live;
Engine* g_stepping = nullptr;

// Makes an engine the one whose frame runs while it lives, then gives the place back to the engine whose frame ran
// before (also when an error that no boundary catches leaves the frame).
class Stepping {
 public:
  explicit Stepping(Engine& engine) : outer_(std::exchange(g_stepping, &engine)) {}
  ~Stepping() { g_stepping = outer_; }
  Stepping(const Stepping&) = delete;
  Stepping& operator=(const Stepping&) = delete;

 private:
  Engine* outer_;
};

std::unique_ptr<SettingsStore> makeSettings(const std::filesystem::path& file) {
  return file.empty() ? std::make_unique<SettingsStore>() : std::make_unique<SettingsStore>(file);
}
}  // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      screen_(config_.screenWidth, config_.screenHeight),
      settings_(makeSettings(config_.settingsFile)),
      assets_(std::make_unique<Assets>(config_.assetsDir)),
      audio_(std::make_unique<AudioSystem>(*this)),
      frame_({clock_, input_, taps_, presses_, lifecycle_, scheduler_, scenes_, *settings_, *audio_}, config_.maxDelta) {
  RT_ASSERT(config_.fixedDelta > 0, "the fixed step must be positive");
  clock_.fixedDelta = config_.fixedDelta;
  g_live.push_back(this);
  if (config_.seed) Random::seed(*config_.seed);
}

Engine::~Engine() {
  RT_ASSERT(!inHook() && !frame_.running(), "an engine cannot be destroyed inside a frame or a hook");
  quit();
  // Every object goes through the ordinary destruction, so disable and destroy hooks run at shutdown too.
  lifecycle_.destroyAll();
  frame_.runDestruction();
  // Routines whose owners are gone have been stopped; free any frame left.
  scheduler_.clear();
  // Values set after the last frame's flush (in quit or destroy hooks, or after the last step) reach the file.
  settings_->flush();
  std::erase(g_live, this);
}

Engine& Engine::current() {
  Engine* e = g_stepping ? g_stepping : g_live.empty() ? nullptr : g_live.back();
  RT_ASSERT(e != nullptr, "no engine exists");
  return *e;
}

void Engine::step(double unscaledDelta) {
  RT_ASSERT(!frame_.running() && !inHook(), "step() cannot run inside a frame or a hook: frames do not nest");
  Stepping stepping(*this);
  LogSink::Scope logScope(log_);
  frame_.run(unscaledDelta);
}

void Engine::run(int frames) {
  for (int i = 0; i < frames; ++i) step();
}

void Engine::quit() {
  if (quitDone_) return;
  quitDone_ = true;
  lifecycle_.runQuitHooks();
}

void Engine::setFixedDeltaTime(float seconds) {
  RT_ASSERT(seconds > 0, "the fixed step must be positive");
  config_.fixedDelta = clock_.fixedDelta = seconds;
}

void Engine::setSortingLayers(std::vector<std::string> layers) {
  RT_ASSERT(!layers.empty(), "there must be at least one sorting layer");
  sortingLayers_ = std::move(layers);
}

bool Engine::reducedMotion() const {
  return settings_->hasKey(kReducedMotionKey) ? settings_->getInt(kReducedMotionKey) != 0 : config_.prefersReducedMotion;
}

GameObject& Engine::createObject(std::string name, GameObject* parent) {
  return lifecycle_.createObject(std::move(name), parent);
}

GameObject& Engine::instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
  return lifecycle_.instantiate(original, position, rotation, parent);
}

GameObject& Engine::createDormant(std::string name, Transform* parent, Scene* scene, bool asTemplate) {
  return lifecycle_.createDormant(std::move(name), parent, scene, asTemplate);
}

void Engine::guard(Component* component, const char* hook, const std::function<void()>& fn) {
  lifecycle_.guard(component, hook, fn);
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

AudioSystem& Audio::system() { return Engine::current().audio(); }

AudioDevice& Audio::device() { return system().device(); }

void Audio::setDevice(std::unique_ptr<AudioDevice> device) { system().setDevice(std::move(device)); }

const std::vector<PlayedVoice>& Audio::plays() { return system().plays(); }

}  // namespace rt
