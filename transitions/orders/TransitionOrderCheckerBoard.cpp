/*
 * Splits the grid by the parity of row + column and enqueues the odd half before the even one.
 */
#include "transitions/orders/TransitionOrderCheckerBoard.h"

#include "runtime/core/Reflection.h"

namespace transitions {

void TransitionOrderCheckerBoard::Reflect(rt::TypeBuilder<TransitionOrderCheckerBoard>& t) {
  t.name("TransitionOrderCheckerBoard").describe("Two interleaved halves, like the squares of a chess board.");
}

void TransitionOrderCheckerBoard::BuildGroups() {
  Group first, second;
  // Row 0, column 0 has sum 0 and goes to the second group; its neighbour in column 1 goes to the
  // first. A grid of one block leaves the first group empty.
  for (int column = 0; column < _columns; ++column)
    for (int row = 0; row < _rows; ++row) ((row + column) % 2 != 0 ? first : second).push_back(_blocks[row][column]);
  EnqueueGroup(std::move(first));
  EnqueueGroup(std::move(second));
}

}  // namespace transitions
