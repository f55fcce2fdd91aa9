/*
 * Puts the whole grid into a single group, so no block waits for another.
 */
#include "transitions/orders/TransitionOrderAllAtOnce.h"

#include "runtime/core/Reflection.h"

namespace transitions {

void TransitionOrderAllAtOnce::Reflect(rt::TypeBuilder<TransitionOrderAllAtOnce>& t) {
  t.name("TransitionOrderAllAtOnce").describe("Every block starts at the same moment.");
}

void TransitionOrderAllAtOnce::BuildGroups() {
  Group all;
  // Both factors are widened before multiplying, so the product is not computed in int.
  all.reserve(static_cast<size_t>(_rows) * static_cast<size_t>(_columns));
  for (int row = 0; row < _rows; ++row)
    for (int column = 0; column < _columns; ++column) all.push_back(_blocks[row][column]);
  EnqueueGroup(std::move(all));
}

}  // namespace transitions
