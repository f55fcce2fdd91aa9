#pragma once
// A camera: projection settings and the background colour. The main camera is
// the first active camera whose object is tagged "MainCamera".
#include "runtime/core/Component.h"
#include "runtime/base/Math.h"
#include "runtime/core/ReflectFwd.h"

namespace rt {

/// A camera component.
class Camera : public Component {
 public:
  // The ranges scene data may set (and the preview tool accepts): beyond them
  // a view is so thin, wide or far that its transition grid cannot be built.
  /// Smallest fixed aspect (width over height); 0 still means "follow the screen".
  static constexpr float MinAspect = 0.05f;
  /// Largest fixed aspect.
  static constexpr float MaxAspect = 20;
  /// Narrowest vertical field of view, in degrees.
  static constexpr float MinFieldOfView = 1;
  /// Widest vertical field of view, in degrees.
  static constexpr float MaxFieldOfView = 179;
  /// Nearest near clip distance.
  static constexpr float MinNearClipPlane = 0.001f;
  /// Farthest near clip distance.
  static constexpr float MaxNearClipPlane = 1000;
  /// Smallest orthographic half height.
  static constexpr float MinOrthographicSize = 0.001f;
  /// Largest orthographic half height.
  static constexpr float MaxOrthographicSize = 100000;

  static void Reflect(TypeBuilder<Camera>& t);
  /// The main camera of a stage's loaded scenes, or null.
  static Camera* main(const Stage& stage);

  /// True for an orthographic projection.
  bool orthographic() const { return orthographic_; }
  /// Switches between orthographic and perspective.
  void setOrthographic(bool o) { orthographic_ = o; }
  /// Half the view height in world units (orthographic): the set size on a screen of the reference height; a camera
  /// that follows the screen's aspect grows it with a taller screen (Engine::screenGrowth), so the world keeps its
  /// size on the screen.
  float orthographicSize() const { return orthographicSize_ * growth(); }
  /// Sets half the view height at the reference screen height.
  void setOrthographicSize(float s) { orthographicSize_ = s; }
  /// Vertical field of view in degrees (perspective): the set one at the reference height, widened with a taller
  /// screen as the orthographic size grows.
  float fieldOfView() const;
  /// Sets the vertical field of view at the reference screen height.
  void setFieldOfView(float f) { fieldOfView_ = f; }
  /// View width / view height: the set aspect, or the screen's when none is set.
  float aspect() const;
  /// Sets a fixed aspect (0 or less: follow the screen).
  void setAspect(float a) { aspect_ = a; }
  /// Near clip distance.
  float nearClipPlane() const { return near_; }
  /// Sets the near clip distance.
  void setNearClipPlane(float n) { near_ = n; }
  /// Far clip distance.
  float farClipPlane() const { return far_; }
  /// The background (clear) colour.
  Color backgroundColor() const { return background_; }
  /// Sets the background colour.
  void setBackgroundColor(Color c) { background_ = c; }

 private:
  // How much more of the world's height the screen shows than the reference screen: 1 for a fixed aspect.
  float growth() const;

  bool orthographic_ = true;
  float orthographicSize_ = 5;
  float fieldOfView_ = 60;
  float aspect_ = 0;
  float near_ = 0.3f;
  float far_ = 1000;
  Color background_{0.19f, 0.3f, 0.47f, 1};
};

}  // namespace rt
