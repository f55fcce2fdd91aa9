#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// Starts every block of the grid in one group.
class TransitionOrderAllAtOnce : public TransitionOrder {
 public:
  /// Registers the order for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderAllAtOnce>& t);

 protected:
  /// One group: row 0 to the top row, each left to right.
  void BuildGroups() override;
};

}  // namespace transitions
