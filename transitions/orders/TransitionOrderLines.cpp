/*
 * Enqueues the blocks one by one in a raster scan that begins at a chosen corner. BuildGroups
 * settles corner and direction first, since GetScanRanges turns the corner into a row range and a
 * column range, and the direction then picks which range forms the outer loop. Each line runs the
 * same way; the scan does not zigzag.
 */
#include "transitions/orders/TransitionOrderLines.h"

#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "transitions/orders/TransitionEnumRandomizer.h"

namespace transitions {

void TransitionOrderLines::Reflect(rt::TypeBuilder<TransitionOrderLines>& t) {
  t.name("TransitionOrderLines").describe("One block at a time, line after line, starting at a corner.");
  t.field("_startCorner", &TransitionOrderLines::_startCorner).describe("The corner the first line starts at");
  t.field("_direction", &TransitionOrderLines::_direction).describe("Lines along rows (Horizontal) or columns (Vertical)");
}

void TransitionOrderLines::BuildGroups() {
  TransitionEnumRandomizer::ResolveRandom(_startCorner);
  TransitionEnumRandomizer::ResolveRandom(_direction);
  // These zeros are the result for an unknown corner: first equals end, so neither loop body runs
  // and the zero step is harmless.
  int firstRow = 0, endRow = 0, rowStep = 0, firstColumn = 0, endColumn = 0, columnStep = 0;
  GetScanRanges(firstRow, endRow, rowStep, firstColumn, endColumn, columnStep);
  // On 3 columns by 2 rows from TopRight, Horizontal visits row 1 at columns 2, 1, 0 and then row
  // 0; Vertical visits column 2 at rows 1, 0 and then column 1.
  if (_direction == TransitionDirection::Horizontal) {
    for (int row = firstRow; row != endRow; row += rowStep)
      for (int column = firstColumn; column != endColumn; column += columnStep) EnqueueBlock(_blocks[row][column]);
  } else {
    for (int column = firstColumn; column != endColumn; column += columnStep)
      for (int row = firstRow; row != endRow; row += rowStep) EnqueueBlock(_blocks[row][column]);
  }
}

void TransitionOrderLines::GetScanRanges(int& firstRow, int& endRow, int& rowStep, int& firstColumn, int& endColumn,
                                         int& columnStep) {
  // Each triple is first index, exclusive end and step. Row 0 is the bottom row, so scanning from
  // the top counts down and ends at -1. The loops test with !=, so the step must land exactly on
  // the end.
  const int top[3] = {_rows - 1, -1, -1}, bottom[3] = {0, _rows, 1};
  const int left[3] = {0, _columns, 1}, right[3] = {_columns - 1, -1, -1};
  const int* rows = nullptr;
  const int* columns = nullptr;
  switch (_startCorner) {
    case TransitionStartCorner::TopLeft: rows = top, columns = left; break;
    case TransitionStartCorner::TopRight: rows = top, columns = right; break;
    case TransitionStartCorner::BottomLeft: rows = bottom, columns = left; break;
    case TransitionStartCorner::BottomRight: rows = bottom, columns = right; break;
    default:
      rt::Log::warning(describe() + ": start corner " + std::to_string(static_cast<int>(_startCorner)) +
                       " is none of TopLeft, TopRight, BottomLeft, BottomRight; no lines to scan");
      return;  // both ranges stay empty
  }
  firstRow = rows[0], endRow = rows[1], rowStep = rows[2];
  firstColumn = columns[0], endColumn = columns[1], columnStep = columns[2];
}

}  // namespace transitions
