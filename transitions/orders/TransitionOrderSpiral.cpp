/*
 * Walks the grid as a spiral, enqueuing each block as its own group. StartWalk places the walk on
 * a corner with a heading along an edge, then BuildGroups alternates TryStep and Turn until no
 * free cell lies ahead. The current cell, the heading and the visited table are members shared by
 * these methods, so they must be reset in BuildGroups before the first step.
 */
#include "transitions/orders/TransitionOrderSpiral.h"

#include "runtime/core/Reflection.h"
#include "transitions/orders/TransitionEnumRandomizer.h"

namespace transitions {

void TransitionOrderSpiral::Reflect(rt::TypeBuilder<TransitionOrderSpiral>& t) {
  t.name("TransitionOrderSpiral").describe("One block at a time along a spiral from a corner inward.");
  t.field("_spiralDirection", &TransitionOrderSpiral::_spiralDirection).describe("Turning sense as seen on screen");
  t.field("_transitionStartCorner", &TransitionOrderSpiral::_transitionStartCorner)
      .describe("The corner the spiral starts from");
}

void TransitionOrderSpiral::BuildGroups() {
  TransitionEnumRandomizer::ResolveRandom(_spiralDirection);
  TransitionEnumRandomizer::ResolveRandom(_transitionStartCorner);
  // Rebuilding the table clears the marks of an earlier run, which would otherwise stop the walk
  // early.
  _visited.assign(static_cast<size_t>(_rows), std::vector<bool>(static_cast<size_t>(_columns), false));
  StartWalk();
  while (true) {
    EnqueueBlock(_blocks[_currentRow][_currentColumn]);
    // One turn is enough: if the cell after it is also blocked, the spiral is finished. On 3
    // columns by 2 rows, clockwise from TopLeft, the walk goes right over three blocks, down one,
    // left two, then turns up to a visited cell and ends.
    if (TryStep()) continue;
    Turn();
    if (!TryStep()) break;
  }
}

void TransitionOrderSpiral::StartWalk() {
  const bool clockwise = _spiralDirection == SpiralDirection::Clockwise;
  // Headings as (column step, row step): right (1, 0), down (0, -1), left (-1, 0), up (0, 1).
  switch (_transitionStartCorner) {
    case TransitionStartCorner::TopLeft:
      _currentRow = _rows - 1, _currentColumn = 0;
      if (clockwise) _stepColumn = 1, _stepRow = 0;  // right
      else _stepColumn = 0, _stepRow = -1;           // down
      break;
    case TransitionStartCorner::TopRight:
      _currentRow = _rows - 1, _currentColumn = _columns - 1;
      if (clockwise) _stepColumn = 0, _stepRow = -1;  // down
      else _stepColumn = -1, _stepRow = 0;            // left
      break;
    case TransitionStartCorner::BottomLeft:
      _currentRow = 0, _currentColumn = 0;
      if (clockwise) _stepColumn = 0, _stepRow = 1;  // up
      else _stepColumn = 1, _stepRow = 0;            // right
      break;
    default:  // BottomRight, and any other value
      _currentRow = 0, _currentColumn = _columns - 1;
      if (clockwise) _stepColumn = -1, _stepRow = 0;  // left
      else _stepColumn = 0, _stepRow = 1;             // up
      break;
  }
  // The start cell is never entered through TryStep, so it is marked here.
  MarkVisited(_currentColumn, _currentRow);
}

void TransitionOrderSpiral::MarkVisited(int column, int row) { _visited[row][column] = true; }

bool TransitionOrderSpiral::TryStep() {
  int row = _currentRow + _stepRow;
  int column = _currentColumn + _stepColumn;
  // The bounds test must come first, as it guards the table lookup. On failure the position stays
  // unchanged, so the caller can turn and try again.
  if (!IsInGrid(column, row) || _visited[row][column]) return false;
  _currentRow = row;
  _currentColumn = column;
  MarkVisited(column, row);
  return true;
}

void TransitionOrderSpiral::Turn() {
  // A clockwise quarter turn on screen (y up) maps (dc, dr) to (dr, -dc); counter-clockwise to (-dr, dc).
  int dc = _stepColumn, dr = _stepRow;
  // Right (1, 0) becomes down (0, -1) clockwise. The copies are needed because the first
  // assignment overwrites _stepColumn.
  if (_spiralDirection == SpiralDirection::Clockwise) _stepColumn = dr, _stepRow = -dc;
  else _stepColumn = -dr, _stepRow = dc;
}

}  // namespace transitions
