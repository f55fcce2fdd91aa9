#pragma once
// A drawing backend. The engine calls it at the end of every frame, after the
// last start-up pass, so nothing is drawn before its start-up has run.

namespace rt {

class Stage;

/// Draws the loaded scenes.
class Renderer {
 public:
  virtual ~Renderer() = default;
  /// Draws one frame.
  virtual void draw(Stage& stage) = 0;
};

}  // namespace rt
