// The slot and generation table behind handles and routine references.
#include "runtime/base/IdPool.h"

#include <gtest/gtest.h>

#include <set>

// Drives rt::IdPool<int> through acquire, release and lookup. An id pairs a slot with a
// generation: release hands the slot to a later acquire, and the new generation keeps ids given
// out earlier from matching it. The int record in a slot is apart from that and outlives its
// holder. Each test builds its own pools, so no state passes between tests.
TEST(IdPoolTest, AFreedSlotIsReusedUnderAFreshGenerationSoOldIdsGoStale) {
  rt::IdPool<int> pool;
  rt::IdPool<int>::Id a = pool.acquire(), b = pool.acquire();
  EXPECT_NE(a.slot, b.slot);
  EXPECT_TRUE(pool.live(a.slot, a.generation) && pool.live(b.slot, b.generation));
  pool.release(a.slot);
  EXPECT_FALSE(pool.live(a.slot, a.generation));
  EXPECT_EQ(pool.generation(a.slot), 0u) << "a free slot has no generation";
  rt::IdPool<int>::Id c = pool.acquire();
  EXPECT_EQ(c.slot, a.slot) << "the freed slot first";
  EXPECT_NE(c.generation, a.generation);
  EXPECT_FALSE(pool.live(a.slot, a.generation)) << "the old id stays stale";
  EXPECT_TRUE(pool.live(c.slot, c.generation));
  // Three acquires but two slots: the third took the freed slot instead of growing the table.
  EXPECT_EQ(pool.capacity(), 2u);
}

TEST(IdPoolTest, EachSlotKeepsItsHoldersRecordAcrossReuse) {
  rt::IdPool<int> pool;
  auto a = pool.acquire();
  pool[a.slot] = 7;
  pool.release(a.slot);
  auto b = pool.acquire();
  ASSERT_EQ(b.slot, a.slot);
  EXPECT_EQ(pool[b.slot], 7) << "the holder resets what it needs";
  pool[b.slot] = 9;
  int sum = 0;
  pool.forEachRecord([&sum](int v) { sum += v; });
  EXPECT_EQ(sum, 9);
}

TEST(IdPoolTest, NoIdIsLiveUnderGenerationZeroOrOutsideTheTable) {
  rt::IdPool<int> pool;
  rt::IdPool<int>::Id a = pool.acquire();
  EXPECT_FALSE(pool.live(a.slot, 0));
  EXPECT_FALSE(pool.live(a.slot + 1, a.generation));
  EXPECT_FALSE(pool.live(12345, a.generation));
  EXPECT_EQ(pool.generation(12345), 0u);
}

TEST(IdPoolTest, GenerationsAreNeverSharedAcrossPoolsThatDrawFromOneCounter) {
  // The tables of one world draw from its counter: a reference kept from one must not reach a holder in another.
  uint32_t counter = 1;
  rt::IdPool<int> first, second;
  first.drawGenerationsFrom(counter);
  second.drawGenerationsFrom(counter);
  std::set<uint32_t> seen;
  for (int i = 0; i < 100; ++i) {
    rt::IdPool<int>::Id x = first.acquire(), y = second.acquire();
    // insert reports false for a generation already in the set, so a repeat in either pool within
    // the 200 draws fails here.
    EXPECT_TRUE(seen.insert(x.generation).second);
    EXPECT_TRUE(seen.insert(y.generation).second);
    EXPECT_FALSE(second.live(x.slot, x.generation));
    first.release(x.slot);
    second.release(y.slot);
  }
}

TEST(IdPoolDeathTest, ReleasingAFreeSlotIsRefused) {
  rt::IdPool<int> pool;
  rt::IdPool<int>::Id a = pool.acquire();
  // This first release is legal; the same call repeated below must end the process, with the
  // quoted text in its message.
  pool.release(a.slot);
  EXPECT_DEATH(pool.release(a.slot), "releasing a slot that is not live");
}
