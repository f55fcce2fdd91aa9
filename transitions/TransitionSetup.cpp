/*
 * Checks the camera and the grid's dimensions first, then creates one configured block as a model
 * and one order object, has the order fill its grid with clones of the model, destroys the model
 * and hangs the order in front of the camera. The camera is stored at the start because the sizing
 * and placement helpers dereference it unchecked, so they may run only after BuildTransition's
 * tests have passed. Each failure logs a warning and yields an empty result, with the objects
 * created so far destroyed.
 */
#include "transitions/TransitionSetup.h"

#include <cmath>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SpriteRenderer.h"
#include "transitions/TransitionBlock.h"
#include "transitions/TransitionOrder.h"

namespace transitions {

namespace {
bool positiveFinite(float x) { return std::isfinite(x) && x > 0; }
}  // namespace

void TransitionSetup::Reflect(rt::TypeBuilder<TransitionSetup>& t) {
  t.name("TransitionSetup").describe("Builds the block grid of each transition in front of the camera.");
}

rt::Handle<rt::GameObject> TransitionSetup::BuildTransition(TransitionType type, int widthInBlocks,
                                                            float blockAnimationTime, const rt::SpriteRef& blockSprite,
                                                            rt::Color blockColor, const rt::TemplateRef& blockTemplate,
                                                            const rt::TemplateRef& orderTemplate,
                                                            int skipEveryXBlockUpdates, rt::Camera* camera) {
  _camera = camera;
  // A view without a positive, finite size or aspect has no grid: the sizing would divide by zero.
  if (!camera) {
    rt::Log::warning(describe() + ": no camera to build the transition in front of");
    return {};
  }
  if (!positiveFinite(camera->orthographicSize()) || !positiveFinite(camera->aspect())) {
    rt::Log::warning(describe() + ": camera " + camera->describe() + " has orthographic size " +
                     std::to_string(camera->orthographicSize()) + " and aspect " + std::to_string(camera->aspect()) +
                     "; both must be positive to size a transition grid");
    return {};
  }
  // An even width gains a column: 20 becomes 21, and 0 becomes 1, so only negative widths are
  // refused below. With 21 columns, index 10 is a true centre with ten columns on either side.
  const int columns = RoundUpToOdd(widthInBlocks);
  if (columns < 1) {
    rt::Log::warning(describe() + ": width of " + std::to_string(widthInBlocks) + " blocks gives no columns");
    return {};
  }
  // Orthographic size 5, aspect 2 and 11 columns give 20 * 1.1 / 11 = 2 per block; the rows are
  // then 10 * 1.1 / 2 = 5.5, rounded up to 6 and made odd as 7.
  const float blockSize = BlockSizeForColumns(columns);
  int rows = 0;
  if (!RowCountForBlockSize(blockSize, rows)) {
    rt::Log::warning(describe() + ": a grid " + std::to_string(columns) + " blocks wide would need more rows than fit");
    return {};
  }
  // Widened before multiplying, because the product of two ints could overflow and slip under the
  // cap.
  if (static_cast<long long>(columns) * rows > MaxBlocks) {
    rt::Log::warning(describe() + ": camera " + camera->describe() + " with orthographic size " +
                     std::to_string(camera->orthographicSize()) + " and aspect " + std::to_string(camera->aspect()) +
                     " needs a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
                     " blocks, more than the " + std::to_string(MaxBlocks) + " a transition may have");
    return {};
  }

  rt::Engine& engine = this->engine();
  rt::GameObject* block = CreateBlockTemplate(type, blockAnimationTime, blockSprite, blockColor, blockTemplate,
                                              skipEveryXBlockUpdates);
  rt::GameObject* order = CreateOrderObject(orderTemplate);
  // Both objects are attempted before either is tested, so one failed call can report both bad
  // templates.
  if (!block || !order) {
    // Nothing half-built stays behind in the scene.
    if (block) engine.destroy(*block);
    if (order) engine.destroy(*order);
    return {};
  }
  // CreateOrderObject returns only objects that have a TransitionOrder, so the result needs no
  // test. Setup must run while the order still stands unrotated at the origin, since it lays the
  // blocks out around that point; attaching to the camera comes afterwards.
  order->getComponent<TransitionOrder>()->Setup(columns, rows, blockSize, type, *block, camera);
  engine.destroy(*block);
  AttachToCamera(*order, blockSize * static_cast<float>(columns));
  return order;
}

// Works on a clone so that the template itself keeps its settings. The caller owns the returned
// object and must destroy it once the grid is built.
rt::GameObject* TransitionSetup::CreateBlockTemplate(TransitionType type, float animationTime,
                                                     const rt::SpriteRef& sprite, rt::Color color,
                                                     const rt::TemplateRef& blockTemplate, int skipEvery) {
  const rt::GameObject* original = blockTemplate.get();
  if (!original) {
    rt::Log::warning(describe() + ": the block template is missing");
    return nullptr;
  }
  rt::Engine& engine = this->engine();
  rt::GameObject& clone = engine.instantiate(*original, transform().position(), rt::Quat::identity());
  ParentLikeSetup(clone);
  auto* block = clone.getComponent<TransitionBlock>();
  if (!block) {
    rt::Log::warning(describe() + ": the block template '" + original->name() + "' lacks a TransitionBlock");
    engine.destroy(clone);
    return nullptr;
  }
  // The configured block's own settings from here; the grid's clones then share them.
  TransitionBlockSettings& s = block->editSettings();
  s._animationTime = animationTime;
  s._transitionType = type;
  s._skipEveryXBlockUpdates = skipEvery;
  // Paired curves share one flag, so animating x alone also keeps y in use.
  s._useScale = IsCurveAnimated(s._xScaleOverTime) || IsCurveAnimated(s._yScaleOverTime);
  s._usePosition = IsCurveAnimated(s._xPositionOverTime) || IsCurveAnimated(s._yPositionOverTime);
  s._useRotation = IsCurveAnimated(s._rotationOverTime);
  s._useAlpha = IsCurveAnimated(s._alphaOverTime);
  auto* renderer = clone.getComponent<rt::SpriteRenderer>();
  if (!renderer) {
    rt::Log::warning(describe() + ": the block template '" + original->name() + "' lacks a SpriteRenderer");
    engine.destroy(clone);
    return nullptr;
  }
  renderer->setSortingLayerName(engine.sortingLayers().back());
  renderer->setSortingOrder(MaxSortingOrder);
  renderer->setColor(color);
  // Without a sprite the template's own stays, whereas the colour is replaced in every case.
  if (sprite) renderer->setSprite(sprite);
  return &clone;
}

rt::GameObject* TransitionSetup::CreateOrderObject(const rt::TemplateRef& orderTemplate) {
  const rt::GameObject* original = orderTemplate.get();
  if (!original) {
    rt::Log::warning(describe() + ": the order template is missing");
    return nullptr;
  }
  rt::Engine& engine = this->engine();
  rt::GameObject& clone = engine.instantiate(*original, rt::Vec3{}, rt::Quat::identity());
  if (!clone.getComponent<TransitionOrder>()) {
    rt::Log::warning(describe() + ": the order template '" + original->name() + "' lacks a TransitionOrder");
    engine.destroy(clone);
    return nullptr;
  }
  return &clone;
}

// The orthographic size is half the view's height, hence the doubling. Perspective cameras are
// sized by it too; GridScaleForWidth later divides the resulting width out again.
float TransitionSetup::BlockSizeForColumns(int columns) const {
  const rt::Camera& camera = *_camera;
  float size = camera.orthographicSize();
  return AddMargin((size + size) * camera.aspect()) / static_cast<float>(columns);
}

bool TransitionSetup::RowCountForBlockSize(float blockSize, int& rows) const {
  float size = _camera->orthographicSize();
  // Written as a negated range test so that NaN fails as well; rows is left untouched on failure.
  float g = std::ceil(AddMargin(size + size) / blockSize);
  // The conversion below is defined only inside int's range, and the odd rounding may add one.
  if (!(g >= 1 && g < 2147483520.0f)) return false;
  rows = RoundUpToOdd(static_cast<int>(g));
  return true;
}

// The scale is set after parenting, so it replaces whatever local scale the change of parent left.
void TransitionSetup::AttachToCamera(rt::GameObject& order, float gridWidth) const {
  const rt::Camera& camera = *_camera;
  rt::Transform& placement = order.transform();
  rt::Transform& view = camera.transform();
  placement.setParent(&view, true);
  placement.setPosition(view.position() + view.forward() * (camera.nearClipPlane() + NearPlaneOffset));
  placement.setRotation(view.rotation());
  placement.setLocalScale(GridScaleForWidth(gridWidth));
}

// An orthographic grid already has the view's size. For perspective, the view's width at the
// grid's distance is divided by the grid's width: near plane 0.3, field of view 60 degrees, aspect
// 2 and width 22 give about 0.76 / 22 = 0.035.
rt::Vec3 TransitionSetup::GridScaleForWidth(float gridWidth) const {
  const rt::Camera& camera = *_camera;
  if (camera.orthographic()) return {1, 1, 1};
  float distance = camera.nearClipPlane() + NearPlaneOffset;
  float s = AddMargin((distance + distance) * std::tan(camera.fieldOfView() * 0.5f * 0.017453292f) * camera.aspect()) /
            gridWidth;
  return {s, s, 1};
}

void TransitionSetup::ParentLikeSetup(rt::GameObject& object) const { object.transform().setParent(transform().parent(), true); }

// Fewer than two keys count as constant, and exactly two are compared by value. Three or more
// count as animated without a look at their values, even if all are equal.
bool TransitionSetup::IsCurveAnimated(const rt::Curve& curve) {
  int keys = curve.length();
  if (keys < 2) return false;
  if (keys > 2) return true;
  return curve.key(0).value != curve.key(1).value;
}

}  // namespace transitions
