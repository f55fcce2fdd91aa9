#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// Alternate rows (or columns) sweep in from opposite edges so that the halves interlock like teeth.
class TransitionOrderTeeth : public TransitionOrder {
 public:
  /// Registers the order and its direction for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderTeeth>& t);

  TransitionDirection _direction = TransitionDirection::Horizontal;

 protected:
  /// W groups (Horizontal) or H groups (Vertical).
  void BuildGroups() override;
};

}  // namespace transitions
