/*
 * Wipes the grid in diagonal groups, starting at a chosen corner. The corner sets both the range
 * of diagonal numbers and how a number maps to cells.
 */
#include "transitions/orders/TransitionOrderCornerWipe.h"

#include "runtime/core/Reflection.h"
#include "transitions/orders/TransitionEnumRandomizer.h"

namespace transitions {

void TransitionOrderCornerWipe::Reflect(rt::TypeBuilder<TransitionOrderCornerWipe>& t) {
  t.name("TransitionOrderCornerWipe").describe("Diagonal bands from one corner to the opposite corner.");
  t.field("_transitionStartCorner", &TransitionOrderCornerWipe::_transitionStartCorner)
      .describe("The corner the wipe starts from");
}

void TransitionOrderCornerWipe::BuildGroups() {
  // Must come first, because the switch and EnqueueDiagonals both read the field. The drawn corner
  // replaces Random in this object.
  TransitionEnumRandomizer::ResolveRandom(_transitionStartCorner);
  const int s = _columns + _rows;
  switch (_transitionStartCorner) {
    // The ranges are wider than the grid needs. With 3 columns and 2 rows, s is 5 and the index
    // starts at -5, but the first cell, column 0 of row 1, comes at -1.
    case TransitionStartCorner::TopLeft: EnqueueDiagonals(-s, s, 1, 0, _rows, 1); break;
    case TransitionStartCorner::TopRight: EnqueueDiagonals(s, -1, -1, 0, _rows, 1); break;
    case TransitionStartCorner::BottomLeft: EnqueueDiagonals(0, s, 1, 0, _rows, 1); break;
    default: EnqueueDiagonals(s, -s, -1, 0, _rows, 1); break;  // BottomRight, and any other value
  }
}

void TransitionOrderCornerWipe::EnqueueDiagonals(int firstIndex, int endIndex, int indexStep, int firstRow, int endRow,
                                                 int rowStep) {
  // From a top-right or bottom-left corner a diagonal is column + row; from the other two it is column - row.
  const bool sumKey = _transitionStartCorner == TransitionStartCorner::TopRight ||
                      _transitionStartCorner == TransitionStartCorner::BottomLeft;
  // The end is exclusive and tested with !=, so the step must land on it exactly.
  for (int index = firstIndex; index != endIndex; index += indexStep) {
    Group diagonal;
    for (int row = firstRow; row != endRow; row += rowStep) {
      int column = sumKey ? index - row : index + row;
      // Must precede the lookup, since column can be negative or past the last one.
      if (IsInGrid(column, row)) diagonal.push_back(_blocks[row][column]);
    }
    EnqueueGroup(std::move(diagonal));
  }
}

}  // namespace transitions
