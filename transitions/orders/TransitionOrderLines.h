#pragma once
#include "transitions/TransitionOrder.h"

namespace transitions {

/// One block at a time, line after line from a corner, like writing on a page.
class TransitionOrderLines : public TransitionOrder {
 public:
  /// Registers the order, its start corner and its line direction for scene data.
  static void Reflect(rt::TypeBuilder<TransitionOrderLines>& t);

  TransitionStartCorner _startCorner = TransitionStartCorner::TopLeft;
  TransitionDirection _direction = TransitionDirection::Horizontal;

 protected:
  /// W * H single-block groups: rows of the row range (Horizontal) or columns of the column range (Vertical).
  void BuildGroups() override;

 private:
  void GetScanRanges(int& firstRow, int& endRow, int& rowStep, int& firstColumn, int& endColumn, int& columnStep);
};

}  // namespace transitions
