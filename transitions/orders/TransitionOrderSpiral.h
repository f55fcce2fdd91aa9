#pragma once
#include <vector>

#include "transitions/TransitionOrder.h"

namespace transitions {

/// One block at a time along a spiral that starts at a corner, runs along the edges and winds inward.
class TransitionOrderSpiral : public TransitionOrder {
 public:
  /// Registers the order, its turning sense and its start corner for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderSpiral>& t);

  SpiralDirection _spiralDirection = SpiralDirection::Clockwise;
  TransitionStartCorner _transitionStartCorner = TransitionStartCorner::TopLeft;

 protected:
  /// W * H single-block groups in walk order.
  void BuildGroups() override;

 private:
  void StartWalk();
  void MarkVisited(int column, int row);
  bool TryStep();
  void Turn();

  int _stepColumn = 0;
  int _stepRow = 0;
  int _currentColumn = 0;
  int _currentRow = 0;
  std::vector<std::vector<bool>> _visited;  // [row][column]
};

}  // namespace transitions
