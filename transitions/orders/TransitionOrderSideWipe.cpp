/*
 * Wipes the grid line by line, with a whole row or column as one group. BuildGroups settles the
 * start side and maps it to a first index, an exclusive end and a step, which EnqueueRows or
 * EnqueueColumns then walks. The side affects only the order of the groups; inside a group the
 * blocks always run by ascending index.
 */
#include "transitions/orders/TransitionOrderSideWipe.h"

#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "transitions/orders/TransitionEnumRandomizer.h"

namespace transitions {

void TransitionOrderSideWipe::Reflect(rt::TypeBuilder<TransitionOrderSideWipe>& t) {
  t.name("TransitionOrderSideWipe").describe("Row by row or column by column from one side to the opposite side.");
  t.field("_startSide", &TransitionOrderSideWipe::_startSide).describe("The side the wipe starts from");
}

void TransitionOrderSideWipe::BuildGroups() {
  TransitionEnumRandomizer::ResolveRandom(_startSide);
  switch (_startSide) {
    // Row 0 is the bottom row, so with 4 rows Top visits 3, 2, 1, 0 and stops at -1.
    case TransitionStartSide::Top: EnqueueRows(_rows - 1, -1, -1); break;
    case TransitionStartSide::Left: EnqueueColumns(0, _columns, 1); break;
    case TransitionStartSide::Bottom: EnqueueRows(0, _rows, 1); break;
    case TransitionStartSide::Right: EnqueueColumns(_columns - 1, -1, -1); break;
    default:
      rt::Log::warning(describe() + ": start side " + std::to_string(static_cast<int>(_startSide)) +
                       " is none of Top, Left, Bottom, Right; no groups enqueued");
      break;
  }
}

void TransitionOrderSideWipe::EnqueueRows(int first, int end, int step) {
  // The != test serves both counting directions, but the step must reach end exactly.
  for (int row = first; row != end; row += step) {
    Group line;
    line.reserve(static_cast<size_t>(_columns));
    for (int column = 0; column < _columns; ++column) line.push_back(_blocks[row][column]);
    EnqueueGroup(std::move(line));
  }
}

void TransitionOrderSideWipe::EnqueueColumns(int first, int end, int step) {
  for (int column = first; column != end; column += step) {
    Group line;
    line.reserve(static_cast<size_t>(_rows));
    for (int row = 0; row < _rows; ++row) line.push_back(_blocks[row][column]);
    EnqueueGroup(std::move(line));
  }
}

}  // namespace transitions
