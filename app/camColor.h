#pragma once
// Paints the camera's background every frame from the saved background index:
// eleven fixed colours, a random grey (11) and a random colour (12).
#include <array>

#include "runtime/draw/Camera.h"
#include "runtime/core/Component.h"
#include "runtime/core/Handle.h"
#include "runtime/base/Math.h"
#include "runtime/core/ReflectFwd.h"

namespace app {

/// Number of background choices (indexes 0 to 12).
inline constexpr int kBackgroundChoices = 13;
/// The random grey's index.
inline constexpr int kRandomGrey = 11;
/// The random colour's index.
inline constexpr int kRandomColor = 12;

/// The fixed background colours of indexes 0 to 10, as 8-bit red, green, blue (alpha 255).
inline constexpr std::array<std::array<int, 3>, kRandomGrey> kBackgroundTable{{
    {255, 255, 255},
    {0, 0, 0},
    {236, 48, 48},
    {251, 142, 21},
    {246, 242, 0},
    {18, 205, 11},
    {139, 255, 219},
    {138, 187, 255},
    {201, 138, 255},
    {255, 138, 216},
    {255, 167, 238},
}};

/// The background colour of an index (0 to 12) given this frame's three random components (each 0 to 254).
rt::Color backgroundColor(int index, int r, int g, int b);

/// Repaints the camera on its own object from the saved background index every frame.
class camColor : public rt::Component {
 public:
  /// Registers the type's public fields and operations by name for scene data.
  static void Reflect(rt::TypeBuilder<camColor>& t);

  /// The camera on this component's object (taken at start-up).
  rt::Handle<rt::Camera> Cam;
  /// The background index read on the last frame.
  int BGChoose_Code = 0;

 protected:
  void onStart() override;
  void onUpdate() override;
};

}  // namespace app
