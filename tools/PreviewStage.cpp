#include "tools/PreviewStage.h"

#include <algorithm>
#include <random>
#include <string_view>

#include "ads/Register.h"
#include "app/Register.h"
#include "runtime/RegisterTypes.h"
#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SceneDrawer.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/platform/SdlVideoDevice.h"
#include "transitions/Register.h"
#include "transitions/TransitionOrder.h"
#include "transitions/Transitioner.h"

namespace preview {

namespace {
constexpr int kChequer = 12;                // chequer square in output pixels
constexpr double kMeasureFrame = 1.0 / 240;  // frame length while the duration is measured
constexpr double kLongest = 60;             // longer than any valid transition (two times of at most 5 s)

// The first component of type T in a loaded scene's (dormant) objects, their children included.
template <class T>
T* findIn(const rt::Scene& scene) {
  T* found = nullptr;
  std::function<void(rt::GameObject&)> visit = [&](rt::GameObject& g) {
    if (found || g.isTemplate()) return;
    if (T* t = g.getComponent<T>()) {
      found = t;
      return;
    }
    for (rt::Transform* child : g.transform().children()) visit(child->gameObject());
  };
  for (rt::GameObject* root : scene.roots) visit(*root);
  return found;
}
}  // namespace

std::unique_ptr<PreviewStage> PreviewStage::open(const StageConfig& config, std::string& error) {
  std::unique_ptr<PreviewStage> stage(new PreviewStage);
  stage->config_ = config;
  // Without a seed the stage still needs one: the duration is measured on one play and drawn on a replay.
  if (!stage->config_.seed) stage->config_.seed = std::random_device{}();
  if (!stage->build(error)) return nullptr;
  // Measure the play, then replay it from the start for drawing.
  stage->start();
  if (!stage->manager_->CurrentTransition()) {
    error = "the transition setup refused this transition (see the warning above)";
    return nullptr;
  }
  bool ended = false;
  auto& phases = transitions::Transitioner::PhaseChanged(*stage->engine_);
  uint64_t id = phases.subscribe(
      [&ended](transitions::TransitionPhase phase, transitions::TransitionType, const transitions::TransitionOrder&) {
        ended = ended || phase != transitions::TransitionPhase::Start;
      });
  while (!ended && stage->time_ < kLongest) stage->advanceTo(stage->time_ + kMeasureFrame);
  phases.unsubscribe(id);
  if (!ended) {
    error = "the transition did not end within " + std::to_string(static_cast<int>(kLongest)) + " s";
    return nullptr;
  }
  stage->duration_ = stage->time_;
  double duration = stage->duration_;
  if (!stage->build(error)) return nullptr;
  stage->duration_ = duration;
  stage->start();
  return stage;
}

PreviewStage::~PreviewStage() {
  drawer_.reset();
  engine_.reset();  // before the device: the engine's objects hold no device resources, the drawer did
  device_.reset();
}

bool PreviewStage::build(std::string& error) {
  drawer_.reset();
  engine_.reset();
  manager_ = nullptr;
  time_ = 0;
  pixelsValid_ = false;
  rt::EngineConfig ec;
  ec.assetsDir = config_.scene.parent_path().parent_path();
  ec.seed = config_.seed;
  ec.screenWidth = config_.width;
  ec.screenHeight = config_.height;
  engine_ = std::make_unique<rt::Engine>(ec);
  // Every type a scene of the app may name, as the app registers them.
  rt::registerRuntimeTypes();
  transitions::registerTransitionTypes();
  ads::registerAdTypes();
  app::registerAppTypes();
  if (!device_) {
    device_ = rt::SdlVideoDevice::openOffscreen(config_.width, config_.height, error);
    if (!device_) return false;
  }
  drawer_ = std::make_unique<rt::SceneDrawer>(*device_);

  // The scene stays loaded but dormant: only its manager's settings, templates and camera are used,
  // and nothing of the app runs or draws.
  rt::Scene& scene = engine_->scenes().createScene("Scene");
  if (!rt::SceneLoader::loadFile(*engine_, config_.scene, scene)) {
    error = "the scene " + config_.scene.string() + " was refused (see the message above)";
    return false;
  }
  const auto* sceneManager = findIn<transitions::Transitioner>(scene);
  if (!sceneManager) {
    error = "the scene " + config_.scene.string() + " has no Transitioner";
    return false;
  }
  if (!sceneManager->_transitionBlockTemplate) {
    error = "the scene " + config_.scene.string() + "'s Transitioner has no block template";
    return false;
  }
  const rt::Camera* sceneCamera = findIn<rt::Camera>(scene);

  rt::GameObject& cameraObject = engine_->createObject("Main Camera");
  cameraObject.setTag("MainCamera");  // the drawer projects through the main camera
  auto& camera = cameraObject.addComponent<rt::Camera>();
  if (sceneCamera) {
    camera.setOrthographic(sceneCamera->orthographic());
    camera.setOrthographicSize(sceneCamera->orthographicSize());
    camera.setFieldOfView(sceneCamera->fieldOfView());
    camera.setNearClipPlane(sceneCamera->nearClipPlane());
    camera.transform().setLocalPosition(sceneCamera->transform().localPosition());
  }
  if (config_.perspective) camera.setOrthographic(!*config_.perspective);
  if (config_.orthoSize) camera.setOrthographicSize(*config_.orthoSize);
  if (config_.aspect) camera.setAspect(*config_.aspect);
  if (config_.fov) camera.setFieldOfView(*config_.fov);
  if (config_.nearClip) camera.setNearClipPlane(*config_.nearClip);

  const rt::TypeInfo* orderType = rt::TypeRegistry::get().find(config_.order);
  if (!orderType) {
    error = "order '" + config_.order + "' is not registered";
    return false;
  }
  rt::GameObject& orderTemplate = engine_->createDormant(config_.order, nullptr, nullptr, true);
  rt::Component& order = orderTemplate.addComponent(*orderType);
  // The scene's own settings of this order first, so that its order previews as it plays there.
  if (rt::GameObject* sceneOrder = sceneManager->_transitionOrderTemplate.get())
    for (const auto& c : sceneOrder->components())
      if (&c->type() == orderType) {
        rt::FieldContext plainValues;
        for (const auto& f : orderType->fields)
          if (!f->hidden) f->read(order, f->write(*c), plainValues);
      }
  if (config_.configureOrder) config_.configureOrder(order);

  auto& manager = engine_->createObject("Transitioner").addComponent<transitions::Transitioner>();
  manager._widthOfTransitionInBlocks = config_.widthInBlocks.value_or(sceneManager->_widthOfTransitionInBlocks);
  manager._automaticallyTransitionIn = true;
  manager._transitionCamera = &camera;
  manager._transitionBlockTemplate = sceneManager->_transitionBlockTemplate;
  manager._transitionBlockSprite = sceneManager->_transitionBlockSprite;
  manager._transitionBlockColor = sceneManager->_transitionBlockColor;
  manager._transitionBlockAnimationTime = sceneManager->_transitionBlockAnimationTime;
  manager._transitionOrderTemplate = rt::TemplateRef{&orderTemplate, orderTemplate.name()};
  manager._transitionTime = sceneManager->_transitionTime;
  manager._skipEveryXBlockUpdates = sceneManager->_skipEveryXBlockUpdates;
  manager_ = &manager;

  colors_.block = rt::toRgba8(manager._transitionBlockColor);
  colors_.light = {226, 226, 226, 255};
  colors_.dark = {170, 170, 170, 255};
  if (colors_.block == colors_.light) colors_.light.r -= 8;
  if (colors_.block == colors_.dark) colors_.dark.r += 8;
  engine_->step(0.0);  // the camera's and the manager's start-up
  return true;
}

void PreviewStage::start() {
  if (config_.type == transitions::TransitionType::Out) manager_->TransitionOutNoSceneSwitch();
  else manager_->TransitionInNoSceneSwitch();
  engine_->step(0.0);  // the blocks' start-up: time 0 shows their start pose
  settings_ = nlohmann::ordered_json::object();
  if (rt::GameObject* object = manager_->CurrentTransition().get())
    if (auto* order = object->getComponent<transitions::TransitionOrder>())
      for (const auto& f : order->type().fields)
        if (!f->hidden && std::string_view(f->kind()) == "enum") settings_[f->name] = f->write(*order);
}

void PreviewStage::advanceTo(double t) {
  constexpr double kFrame = 1.0 / 60;  // the app's frame at most, so timed waits end as they do there
  while (time_ + 1e-9 < t) {
    double step = std::min(kFrame, t - time_);
    engine_->step(step);
    time_ += step;
  }
  pixelsValid_ = false;
}

void PreviewStage::draw() {
  drawer_->build(*engine_);
  const rt::DrawList& scene = drawer_->list();
  rt::PixelRect view = scene.view();
  list_.reset(scene.outputWidth(), scene.outputHeight(), view, colors_.light);
  for (int y = 0; y * kChequer < view.height; ++y)
    for (int x = (y % 2); x * kChequer < view.width; x += 2)
      list_.addRect(rt::DrawList::kNoTexture, static_cast<float>(view.x + x * kChequer),
                    static_cast<float>(view.y + y * kChequer),
                    static_cast<float>(std::min(kChequer, view.width - x * kChequer)),
                    static_cast<float>(std::min(kChequer, view.height - y * kChequer)), colors_.dark);
  // The app's own frame on top, quad by quad (a batch's indices only say how its quads are split).
  const auto& v = scene.vertices();
  for (const rt::DrawBatch& b : scene.batches())
    for (uint32_t q = b.firstVertex; q + 4 <= b.firstVertex + b.vertexCount; q += 4) {
      float xy[8], uv[8];
      for (int k = 0; k < 4; ++k) {
        xy[2 * k] = v[q + k].x, xy[2 * k + 1] = v[q + k].y;
        uv[2 * k] = v[q + k].u, uv[2 * k + 1] = v[q + k].v;
      }
      // Corners of one quad may carry different colours only through the drawer; it gives all four the same.
      list_.addQuad(b.texture, xy, uv, v[q].color);
    }
  device_->present(list_);
  pixelsValid_ = false;
}

const std::vector<uint8_t>& PreviewStage::pixels() {
  if (!pixelsValid_) {
    std::string error;
    if (!device_->readPixels({0, 0, config_.width, config_.height}, pixels_, error))
      pixels_.assign(static_cast<size_t>(config_.width) * config_.height * 4, 0);
    pixelsValid_ = true;
  }
  return pixels_;
}

bool PreviewStage::savePng(const std::filesystem::path& file, std::string& error) {
  return device_->screenshot(file, {0, 0, config_.width, config_.height}, error);
}

}  // namespace preview
