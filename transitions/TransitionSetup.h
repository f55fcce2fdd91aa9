#pragma once
// Turns the transition manager's settings into a ready grid of blocks just
// beyond the camera's near clip plane: sizes an odd-by-odd grid to the view,
// configures one block from the block template, clones the order template,
// lets the order build its grid and groups, and attaches the order object to
// the camera, scaled so that the grid covers the view with a 10% margin.
#include "runtime/draw/Camera.h"
#include "runtime/core/Component.h"
#include "runtime/core/FieldValues.h"
#include "runtime/core/ReflectFwd.h"
#include "transitions/TransitionTypes.h"

namespace transitions {

/// Builds transition grids; lives on the transition manager's object.
class TransitionSetup : public rt::Component {
 public:
  /// The drawing order of every block: the largest signed 16-bit value.
  static constexpr int MaxSortingOrder = 32767;
  /// How far beyond the near clip distance the grid is placed (and sized for a perspective camera).
  static constexpr float NearPlaneOffset = 1e-05f;
  /// The grid is this much wider than the view and at least this much taller.
  static constexpr float GridMargin = 1.1f;
  /// The most blocks a grid may have; a larger one is refused. A block costs
  /// about 650 bytes of heap with every block playing (transitions_bench
  /// BM_TransitionStep, heap_bytes_per_block: 642 at 6,649 blocks, its arena
  /// slots included), so a grid at the cap takes about 0.3 GB, within a
  /// phone's memory; the app's own grids stay below 7,000 blocks. The preview
  /// tool applies the same cap.
  static constexpr long long MaxBlocks = 500'000;

  /// Registers the component (it has no settings of its own).
  static void Reflect(rt::TypeBuilder<TransitionSetup>& t);

  /// Builds one transition's grid in front of the camera; returns the order object, or none after a warning.
  rt::Handle<rt::GameObject> BuildTransition(TransitionType type, int widthInBlocks, float blockAnimationTime,
                                             const rt::SpriteRef& blockSprite, rt::Color blockColor,
                                             const rt::TemplateRef& blockTemplate, const rt::TemplateRef& orderTemplate,
                                             int skipEveryXBlockUpdates, rt::Camera* camera);

 private:
  rt::GameObject* CreateBlockTemplate(TransitionType type, float animationTime, const rt::SpriteRef& sprite,
                                      rt::Color color, const rt::TemplateRef& blockTemplate, int skipEvery);
  rt::GameObject* CreateOrderObject(const rt::TemplateRef& orderTemplate);
  float BlockSizeForColumns(int columns) const;
  bool RowCountForBlockSize(float blockSize, int& rows) const;
  void AttachToCamera(rt::GameObject& order, float gridWidth) const;
  rt::Vec3 GridScaleForWidth(float gridWidth) const;
  void ParentLikeSetup(rt::GameObject& object) const;
  static bool IsCurveAnimated(const rt::Curve& curve);
  static int RoundUpToOdd(int n) { return n % 2 == 0 ? n + 1 : n; }
  static float AddMargin(float x) { return x * GridMargin; }

  rt::Handle<rt::Camera> _camera;
};

}  // namespace transitions
