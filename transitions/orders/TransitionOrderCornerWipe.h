#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// Spreads from one corner block in diagonal bands to the opposite corner.
class TransitionOrderCornerWipe : public TransitionOrder {
 public:
  /// Registers the order and its start corner for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderCornerWipe>& t);

  TransitionStartCorner _transitionStartCorner = TransitionStartCorner::TopLeft;

 protected:
  /// W + H - 1 groups; group k holds the blocks at step distance k from the start cell, by ascending row.
  void BuildGroups() override;

 private:
  void EnqueueDiagonals(int firstIndex, int endIndex, int indexStep, int firstRow, int endRow, int rowStep);
};

}  // namespace transitions
