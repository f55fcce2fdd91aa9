#include "transitions/orders/TransitionOrderRandom.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/base/Random.h"
#include "runtime/core/Reflection.h"

namespace transitions {

void TransitionOrderRandom::Reflect(rt::TypeBuilder<TransitionOrderRandom>& t) {
  t.name("TransitionOrderRandom").describe("Random groups of blocks, drawn anew for every transition.");
  t.field("_blocksPerGroup", &TransitionOrderRandom::_blocksPerGroup).range(1, 50).describe("Blocks started together");
}

namespace {
// The blocks still in the pool, in their grid order, as a Fenwick tree of
// counts: taking the k-th remaining block costs O(log N) where erasing it from
// the middle of a list cost O(N), and the remaining blocks keep their order.
class Pool {
 public:
  explicit Pool(size_t n) : _tree(n + 1, 0), _size(n) {
    for (size_t i = 1; i <= n; ++i) {
      _tree[i] += 1;
      size_t parent = i + (i & (~i + 1));
      if (parent <= n) _tree[parent] += _tree[i];
    }
    _top = 1;
    while (_top * 2 <= n) _top *= 2;
  }
  size_t size() const { return _size; }
  /// Removes the k-th remaining position (0-based) and returns it.
  size_t take(size_t k) {
    size_t at = 0;
    size_t rest = k + 1;
    for (size_t step = _top; step > 0; step /= 2) {
      if (at + step < _tree.size() && _tree[at + step] < rest) {
        at += step;
        rest -= _tree[at];
      }
    }
    // at + 1 is the smallest position whose prefix count reaches k + 1.
    for (size_t i = at + 1; i < _tree.size(); i += i & (~i + 1)) _tree[i] -= 1;
    --_size;
    return at;
  }

 private:
  std::vector<uint32_t> _tree;  // 1-based
  size_t _size;
  size_t _top = 1;
};
}  // namespace

void TransitionOrderRandom::BuildGroups() {
  const size_t columns = static_cast<size_t>(_columns);
  Pool pool(static_cast<size_t>(_rows) * columns);  // row by row from row 0, each row from column 0
  // A size below 1 would never shrink the pool.
  const int perGroup = std::max(1, _blocksPerGroup);
  while (pool.size() > 0) {
    Group group;
    group.reserve(std::min(static_cast<size_t>(perGroup), pool.size()));
    for (int i = 0; i < perGroup && pool.size() > 0; ++i) {
      int index = rt::Random::range(0, static_cast<int>(pool.size()));
      size_t cell = pool.take(static_cast<size_t>(index));
      group.push_back(_blocks[cell / columns][cell % columns]);
    }
    EnqueueGroup(std::move(group));
  }
}

}  // namespace transitions
