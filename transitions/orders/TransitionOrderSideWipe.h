#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// Starts with the whole row or column along one side and moves line by line to the opposite side.
class TransitionOrderSideWipe : public TransitionOrder {
 public:
  /// Registers the order and its start side for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderSideWipe>& t);

  TransitionStartSide _startSide = TransitionStartSide::Top;

 protected:
  /// H groups (rows) from Top or Bottom, W groups (columns) from Left or Right.
  void BuildGroups() override;

 private:
  void EnqueueRows(int first, int end, int step);
  void EnqueueColumns(int first, int end, int step);
};

}  // namespace transitions
