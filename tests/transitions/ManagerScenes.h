#pragma once
// Scenes built in code for the transition manager's tests: a scene list whose
// scenes each hold a camera tagged "MainCamera" (9:16, orthographic size 5, so
// the default width of 9 gives a 9 x 17 grid) and whatever a test adds. The
// first scene usually holds the manager, with its block and order templates.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/Scene.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionOrder.h"
#include "transitions/Transitioner.h"

namespace transitions::testing {

/// Two groups: the rows below the centre row, then the rest (one group for a grid one row high).
class HalvesOrder : public TransitionOrder {
 public:
  static void Reflect(rt::TypeBuilder<HalvesOrder>& t) { t.name("TestHalvesOrder"); }

 protected:
  void BuildGroups() override {
    Group lower, upper;
    for (int r = 0; r < _rows; ++r)
      for (int c = 0; c < _columns; ++c) (r < _centerRow ? lower : upper).push_back(_blocks[r][c]);
    EnqueueGroup(lower);
    EnqueueGroup(upper);
  }
};

/// A template holding a TransitionBlock (which brings its sprite renderer).
inline rt::TemplateRef blockTemplate(rt::Engine& engine) {
  rt::GameObject& t = engine.createDormant("Block", nullptr, nullptr, /*asTemplate=*/true);
  t.addComponent<TransitionBlock>();
  return {rt::Handle<rt::GameObject>(&t), "Block"};
}

/// A template holding an order of type O.
template <class O>
rt::TemplateRef orderTemplate(rt::Engine& engine) {
  rt::GameObject& t = engine.createDormant("Order", nullptr, nullptr, /*asTemplate=*/true);
  t.addComponent<O>();
  return {rt::Handle<rt::GameObject>(&t), "Order"};
}

/// Adds the scene's main camera.
inline rt::Camera& addCamera(rt::Engine& engine, rt::Scene& scene) {
  rt::GameObject& go = engine.createDormant("Main Camera", nullptr, &scene);
  go.setTag("MainCamera");
  auto& camera = go.addComponent<rt::Camera>();
  camera.setAspect(9.0f / 16.0f);
  camera.setOrthographicSize(5);
  return camera;
}

/// Adds a manager with both templates set; tweak changes its configuration.
inline Transitioner& addManager(rt::Engine& engine, rt::Scene& scene,
                                const std::function<void(Transitioner&)>& tweak = {}) {
  rt::GameObject& go = engine.createDormant("Transitioner", nullptr, &scene);
  auto& manager = go.addComponent<Transitioner>();
  manager._transitionBlockTemplate = blockTemplate(engine);
  manager._transitionOrderTemplate = orderTemplate<HalvesOrder>(engine);
  if (tweak) tweak(manager);
  return manager;
}

/// One scene of the list: its name and what it holds besides its camera.
struct SceneDef {
  std::string name;
  std::function<void(rt::Engine&, rt::Scene&)> contents;
};

/// A scene list built in code.
class CodeScenes : public rt::SceneSource {
 public:
  explicit CodeScenes(std::vector<SceneDef> defs) : defs_(std::move(defs)) {}
  int count() const override { return static_cast<int>(defs_.size()); }
  std::string name(int index) const override { return index >= 0 && index < count() ? defs_[index].name : ""; }
  int indexOf(std::string_view n) const override {
    for (int i = 0; i < count(); ++i)
      if (defs_[i].name == n) return i;
    return -1;
  }
  bool build(rt::Engine& engine, int index, rt::Scene& scene) override {
    addCamera(engine, scene);
    if (defs_[index].contents) defs_[index].contents(engine, scene);
    return true;
  }

 private:
  std::vector<SceneDef> defs_;
};

/// The usual list: "Main" with a manager (configured by tweak), then "Second" and "Third" with only a camera.
inline std::vector<SceneDef> threeScenes(std::function<void(Transitioner&)> tweak = {}) {
  return {{"Main", [tweak](rt::Engine& e, rt::Scene& s) { addManager(e, s, tweak); }},
          {"Second", {}},
          {"Third", {}}};
}

/// An engine running a code-built scene list from its first scene, recording every scene arrival.
class ManagerWorld {
 public:
  /// Records one scene arrival.
  struct Arrival {
    std::string scene;
    uint64_t frame;
    uint64_t fixedStep;
  };

  explicit ManagerWorld(std::vector<SceneDef> scenes) : engine(seeded()) {
    engine.scenes().setSource(std::make_unique<CodeScenes>(std::move(scenes)));
    engine.scenes().sceneLoaded().subscribe([this](const rt::Scene& s, rt::LoadMode) {
      arrivals.push_back({s.name, engine.frameCount(), engine.fixedStepCount()});
    });
    engine.scenes().loadSceneNow(0);
  }

  /// A memory-only engine configuration with a fixed seed.
  static rt::EngineConfig seeded() {
    rt::EngineConfig config;
    config.seed = 7;
    return config;
  }

  /// The one live manager (searched without logging).
  Transitioner* manager() const { return engine.findObjectOfType<Transitioner>(); }
  /// The one live manager; throws when there is none, so that a test fails instead of crashing.
  Transitioner& sharedManager() const {
    if (Transitioner* m = manager()) return *m;
    throw std::runtime_error("no live Transitioner in the loaded scenes");
  }
  /// The names of the arrived scenes, in order.
  std::vector<std::string> arrivedScenes() const {
    std::vector<std::string> names;
    for (const auto& a : arrivals) names.push_back(a.scene);
    return names;
  }
  /// Runs frames until pred holds (checked after each frame) or max frames have run; true when it held.
  bool runUntil(const std::function<bool()>& pred, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      engine.step();
      if (pred()) return true;
    }
    return false;
  }
  /// Runs frames until the manager is ready again; true when it became ready.
  bool runUntilReady(int maxFrames = 1200) {
    return runUntil([this] { return sharedManager().CanTransition(); }, maxFrames);
  }

  rt::Engine engine;
  std::vector<Arrival> arrivals;
};

/// The order of the manager's live order object, or null.
inline TransitionOrder* liveOrder(const Transitioner& m) {
  rt::GameObject* o = m.CurrentTransition().get();
  return o ? o->getComponent<TransitionOrder>() : nullptr;
}

/// Whether the live order's blocks play forward (Out) or backward (In); throws when there is none.
inline TransitionType liveType(const Transitioner& m) {
  TransitionOrder* order = liveOrder(m);
  if (!order) throw std::runtime_error("the manager has no live order object");
  return order->blocks().at(0).at(0)->settings()._transitionType;
}

}  // namespace transitions::testing
