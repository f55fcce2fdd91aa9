// The slot and generation table behind handles and routine references.
#include "runtime/IdPool.h"

#include <gtest/gtest.h>

#include <set>

// Hands slots out and takes them back, then asks which pairs of slot and generation still count as
// live. A slot number returns to use after its release, so the generation is what tells an old id
// from its successor, and zero stands for a slot with no holder. The tests build their own pools
// and pass nothing on to one another.
TEST(IdPoolTest, AFreedSlotIsReusedUnderAFreshGenerationSoOldIdsGoStale) {
  rt::IdPool pool;
  rt::IdPool::Id a = pool.acquire(), b = pool.acquire();
  EXPECT_NE(a.slot, b.slot);
  EXPECT_TRUE(pool.live(a.slot, a.generation) && pool.live(b.slot, b.generation));
  pool.release(a.slot);
  EXPECT_FALSE(pool.live(a.slot, a.generation));
  EXPECT_EQ(pool.generation(a.slot), 0u) << "a free slot has no generation";
  rt::IdPool::Id c = pool.acquire();
  EXPECT_EQ(c.slot, a.slot) << "the freed slot first";
  EXPECT_NE(c.generation, a.generation);
  EXPECT_FALSE(pool.live(a.slot, a.generation)) << "the old id stays stale";
  EXPECT_TRUE(pool.live(c.slot, c.generation));
  EXPECT_EQ(pool.capacity(), 2u);
}

TEST(IdPoolTest, NoIdIsLiveUnderGenerationZeroOrOutsideTheTable) {
  rt::IdPool pool;
  rt::IdPool::Id a = pool.acquire();
  EXPECT_FALSE(pool.live(a.slot, 0));
  // One slot has been handed out, so its neighbour has no holder, however real the generation is.
  EXPECT_FALSE(pool.live(a.slot + 1, a.generation));
  EXPECT_FALSE(pool.live(12345, a.generation));
  EXPECT_EQ(pool.generation(12345), 0u);
}

TEST(IdPoolTest, GenerationsAreNeverSharedAcrossPools) {
  // A reference kept from one engine must not reach a later holder of the same slot in another.
  rt::IdPool first, second;
  // Both pools feed one set, so a repeat within a pool fails just as one across pools does.
  std::set<uint32_t> seen;
  for (int i = 0; i < 100; ++i) {
    rt::IdPool::Id x = first.acquire(), y = second.acquire();
    EXPECT_TRUE(seen.insert(x.generation).second);
    EXPECT_TRUE(seen.insert(y.generation).second);
    EXPECT_FALSE(second.live(x.slot, x.generation));
    first.release(x.slot);
    second.release(y.slot);
  }
}

TEST(IdPoolDeathTest, ReleasingAFreeSlotIsRefused) {
  rt::IdPool pool;
  rt::IdPool::Id a = pool.acquire();
  pool.release(a.slot);
  EXPECT_DEATH(pool.release(a.slot), "releasing a slot that is not live");
}
