/*
 * Builds groups that take one block from each line, with even lines advancing from one edge and
 * odd lines from the opposite one. BuildGroups settles the direction, then counts i across the
 * grid and mirrors it for odd lines, so each block lands in exactly one group.
 */
#include "transitions/orders/TransitionOrderTeeth.h"

#include "runtime/core/Reflection.h"
#include "transitions/orders/TransitionEnumRandomizer.h"

namespace transitions {

void TransitionOrderTeeth::Reflect(rt::TypeBuilder<TransitionOrderTeeth>& t) {
  t.name("TransitionOrderTeeth").describe("Alternate rows or columns sweep in from opposite edges.");
  t.field("_direction", &TransitionOrderTeeth::_direction)
      .describe("Horizontal: rows fill from the left and right edges; Vertical: columns from the bottom and top");
}

void TransitionOrderTeeth::BuildGroups() {
  TransitionEnumRandomizer::ResolveRandom(_direction);
  if (_direction == TransitionDirection::Vertical) {
    for (int i = 0; i < _rows; ++i) {
      Group group;
      group.reserve(static_cast<size_t>(_columns));
      for (int c = 0; c < _columns; ++c) group.push_back(_blocks[c % 2 == 0 ? i : _rows - 1 - i][c]);
      EnqueueGroup(std::move(group));
    }
  } else {
    for (int i = 0; i < _columns; ++i) {
      Group group;
      group.reserve(static_cast<size_t>(_rows));
      // With 4 columns and i = 1, even rows give column 1 and odd rows column 2.
      for (int r = 0; r < _rows; ++r) group.push_back(_blocks[r][r % 2 == 0 ? i : _columns - 1 - i]);
      EnqueueGroup(std::move(group));
    }
  }
}

}  // namespace transitions
