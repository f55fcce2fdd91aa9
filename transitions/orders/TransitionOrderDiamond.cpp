/*
 * Splits the grid into diamond rings around the centre cell and enqueues one group per ring.
 * BuildGroups settles the direction, turns its loop counter into a radius and hands each ring from
 * GetDiamondRing to EnqueueGroup. The order of the radii alone decides whether the diamond grows
 * or shrinks.
 */
#include "transitions/orders/TransitionOrderDiamond.h"

#include <algorithm>

#include "runtime/core/Reflection.h"
#include "transitions/orders/TransitionEnumRandomizer.h"

namespace transitions {

void TransitionOrderDiamond::Reflect(rt::TypeBuilder<TransitionOrderDiamond>& t) {
  t.name("TransitionOrderDiamond").describe("A diamond grown from the centre outward, or shrunk from the edges inward.");
  t.field("_direction", &TransitionOrderDiamond::_direction)
      .describe("Inward: outermost ring first; Outward: centre block first");
}

void TransitionOrderDiamond::BuildGroups() {
  TransitionEnumRandomizer::ResolveRandom(_direction);
  const int n = std::max(_columns, _rows);
  for (int i = 0; i < n; ++i) {
    // With n = 5, Outward gives radii 0 to 4; any other direction gives 4 down to 0.
    int radius = _direction == DiamondDirection::Outward ? i : n - 1 - i;
    EnqueueGroup(GetDiamondRing(radius));
  }
}

TransitionOrder::Group TransitionOrderDiamond::GetDiamondRing(int radius) const {
  Group ring;
  if (radius < 0) return ring;
  const int cR = _centerRow, cC = _centerColumn;
  if (radius == 0) {
    ring.push_back(_blocks[cR][cC]);
    return ring;
  }
  // k is the row offset and radius - k the column offset. Radius 2 yields two blocks for k = 0,
  // four for k = 1 and two for k = 2, eight in all unless the grid edge clips the ring.
  for (int k = 0; k <= radius; ++k) {
    const int candidates[4][2] = {
        {cR + k, cC + radius - k}, {cR + k, cC - radius + k}, {cR - k, cC - radius + k}, {cR - k, cC + radius - k}};
    // Cells of different k lie in different rows away from the centre, so a
    // repeat can only be among this k's own candidates (the ring's four tips).
    const size_t firstOfK = ring.size();
    for (const auto& [row, column] : candidates) {
      if (!IsInGrid(column, row)) continue;
      const rt::Handle<TransitionBlock>& block = _blocks[row][column];
      bool listed = false;
      for (size_t i = firstOfK; i < ring.size(); ++i)
        if (ring[i].get() == block.get()) listed = true;
      if (!listed) ring.push_back(block);
    }
  }
  return ring;
}

}  // namespace transitions
