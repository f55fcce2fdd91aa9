#include "transitions/orders/TransitionOrderRandom.h"

#include <algorithm>

#include "runtime/Random.h"

namespace transitions {

void TransitionOrderRandom::Reflect(rt::TypeBuilder<TransitionOrderRandom>& t) {
  t.name("TransitionOrderRandom").describe("Random groups of blocks, drawn anew for every transition.");
  t.field("_blocksPerGroup", &TransitionOrderRandom::_blocksPerGroup).range(1, 50).describe("Blocks started together");
}

void TransitionOrderRandom::BuildGroups() {
  Group pool;
  pool.reserve(static_cast<size_t>(_rows) * static_cast<size_t>(_columns));
  for (int row = 0; row < _rows; ++row)
    for (int column = 0; column < _columns; ++column) pool.push_back(_blocks[row][column]);
  // A size below 1 would never shrink the pool.
  const int perGroup = std::max(1, _blocksPerGroup);
  while (!pool.empty()) {
    Group group;
    group.reserve(static_cast<size_t>(std::min<size_t>(static_cast<size_t>(perGroup), pool.size())));
    for (int i = 0; i < perGroup && !pool.empty(); ++i) {
      int index = rt::Random::range(0, static_cast<int>(pool.size()));
      group.push_back(pool[static_cast<size_t>(index)]);
      pool.erase(pool.begin() + index);  // the rest keep their relative order
    }
    EnqueueGroup(std::move(group));
  }
}

}  // namespace transitions
