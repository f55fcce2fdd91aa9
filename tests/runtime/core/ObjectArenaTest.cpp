// The arena behind scene objects and components, and the values they keep
// apart: slot sizes and alignment, objects made one after another lying one
// after another, the lowest free slot first, chunks given back, and what a
// placement or tint kept apart still means to its object.
#include "runtime/core/ObjectArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/ArenaValue.h"
#include "runtime/Engine.h"
#include "runtime/core/Reflection.h"
#include "runtime/draw/SpriteRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

uintptr_t chunkOf(const void* p) { return address(p) & ~(uintptr_t{rt::ObjectArena::kChunkBytes} - 1); }

// True when the test binary's objects come from the arena (not so under AddressSanitizer).
bool objectsFromArena() {
  rt::ObjectArena arena;
  void* a = rt::ObjectArena::allocateFrom(arena, 16);
  const size_t before = arena.liveBytes();
  rt::ObjectArena::releaseToOwner(a, 16);
  return before == 16 && arena.liveBytes() == 0;
}

}  // namespace

TEST(ObjectArenaTest, SlotsAreMultiplesOf16UpTo256BytesThenOf64AndAlignedToTheirRounding) {
  struct Case {
    size_t size, slot, alignment;
  };
  const Case cases[] = {{1, 16, 16},    {16, 16, 16},   {17, 32, 16},   {48, 48, 16},   {64, 64, 16},
                        {65, 80, 16},   {88, 96, 16},   {152, 160, 16}, {256, 256, 16}, {257, 320, 64},
                        {300, 320, 64}, {448, 448, 64}, {4096, 4096, 64}};
  rt::ObjectArena arena;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(rt::ObjectArena::slotSize(c.size), c.slot);
    std::vector<void*> slots;
    for (int i = 0; i < 3; ++i) slots.push_back(arena.allocate(c.size));
    for (void* p : slots) EXPECT_EQ(address(p) % c.alignment, 0u);
    for (void* p : slots) std::memset(p, 0xab, c.size);  // every byte is the caller's
    for (void* p : slots) arena.release(p, c.size);
  }
  EXPECT_EQ(arena.liveBytes(), 0u);
  EXPECT_EQ(rt::ObjectArena::slotSize(5000), 5000u) << "larger requests come from the global heap";
}

TEST(ObjectArenaTest, SlotsOfOneSizeAreHandedOutInAddressOrderAndDifferentSizesApart) {
  rt::ObjectArena arena;
  std::vector<char*> grid, others;
  for (int i = 0; i < 100; ++i) {
    grid.push_back(static_cast<char*>(arena.allocate(216)));
    others.push_back(static_cast<char*>(arena.allocate(40)));  // interleaved, as a block's parts are made
  }
  for (size_t i = 1; i < grid.size(); ++i) {
    EXPECT_EQ(grid[i] - grid[i - 1], 224) << "slot " << i;
    EXPECT_EQ(others[i] - others[i - 1], 48) << "slot " << i;
  }
  EXPECT_NE(chunkOf(grid[0]), chunkOf(others[0]));
  EXPECT_EQ(arena.liveBytes(), 100u * (224 + 48));
  for (char* p : grid) arena.release(p, 216);
  for (char* p : others) arena.release(p, 40);
}

TEST(ObjectArenaTest, TheFreeSlotOfLowestAddressGoesFirstSoARebuiltGridLiesInOrderWhateverWasFreedBefore) {
  rt::ObjectArena arena;
  std::vector<void*> first;
  for (int i = 0; i < 200; ++i) first.push_back(arena.allocate(192));
  arena.release(first[150], 192);
  arena.release(first[7], 192);
  EXPECT_EQ(arena.allocate(192), first[7]);
  EXPECT_EQ(arena.allocate(192), first[150]);
  // Freed in an order of its own (every third slot, then the rest backwards), the run comes back in order.
  for (size_t i = 0; i < first.size(); i += 3) arena.release(first[i], 192);
  for (size_t i = first.size(); i-- > 0;)
    if (i % 3 != 0) arena.release(first[i], 192);
  EXPECT_EQ(arena.liveBytes(), 0u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(arena.allocate(192), first[i]) << "slot " << i;
  // Around a slot still in use, a new run fills the holes in order.
  for (size_t i = 0; i < first.size(); ++i)
    if (i != 5) arena.release(first[i], 192);
  for (size_t i = 0; i < 10; ++i) {
    if (i == 5) continue;
    EXPECT_EQ(arena.allocate(192), first[i]) << "slot " << i;
  }
}

TEST(ObjectArenaTest, ChunksLeftEmptyGoBackButTheCurrentOneAndOneSpare) {
  rt::ObjectArena arena;
  const size_t perChunk = (rt::ObjectArena::kChunkBytes - 64) / 4096;
  std::vector<void*> slots;
  for (size_t i = 0; i < 4 * perChunk + 1; ++i) slots.push_back(arena.allocate(4096));
  EXPECT_EQ(arena.chunkBytes(), 5 * rt::ObjectArena::kChunkBytes);
  std::vector<uintptr_t> chunks;
  for (void* p : slots) chunks.push_back(chunkOf(p));
  EXPECT_EQ(std::unique(chunks.begin(), chunks.end()) - chunks.begin(), 5) << "each chunk filled before the next";
  for (void* p : slots) arena.release(p, 4096);
  EXPECT_EQ(arena.liveBytes(), 0u);
  EXPECT_EQ(arena.chunkBytes(), 2 * rt::ObjectArena::kChunkBytes);
  // Growing again takes the spare before mapping another chunk, and slots freed in full chunks are found again.
  slots.clear();
  for (size_t i = 0; i < 2 * perChunk; ++i) slots.push_back(arena.allocate(4096));
  EXPECT_EQ(arena.chunkBytes(), 2 * rt::ObjectArena::kChunkBytes);
  arena.release(slots[3], 4096);
  void* again = arena.allocate(4096);
  EXPECT_EQ(again, slots[3]);
  EXPECT_EQ(arena.chunkBytes(), 2 * rt::ObjectArena::kChunkBytes);
  for (void* p : slots) arena.release(p, 4096);
}

TEST(ObjectArenaTest, AnArenaValueCopiesItsValueIntoASlotOfItsOwn) {
  rt::World world;  // values are made for the objects of a world
  rt::World::Building building(world);
  rt::ArenaValue<rt::Color> a(rt::Color{0.1f, 0.2f, 0.3f, 0.4f});
  rt::ArenaValue<rt::Color> b(a);
  EXPECT_NE(&*a, &*b);
  EXPECT_EQ(*b, *a);
  rt::ArenaValue<rt::Color> c;
  EXPECT_EQ(*c, rt::Color{}) << "value-initialised";
  const rt::Color* slot = &*c;
  c = a;
  EXPECT_EQ(&*c, slot) << "assignment copies the value, the slot stays";
  EXPECT_EQ(*c, *a);
  a->r = 0.9f;
  EXPECT_EQ(c->r, 0.1f);
}

TEST(ObjectArenaTest, APlacementOrTintWrittenThroughItsStorageIsWhatTheObjectShowsAndClones) {
  rt::Engine engine;
  rt::GameObject& go = engine.createObject("Block");
  rt::SpriteRenderer& renderer = go.addComponent<rt::SpriteRenderer>();
  rt::Transform::Local& local = go.transform().localStorage();
  local.position = {1, 2, 3};
  local.rotation = rt::Quat::fromEuler({0, 0, 30});
  local.scale = {4, 5, 6};
  renderer.colorStorage() = {0.5f, 0.25f, 0.125f, 0.75f};
  testsupport::expectNear(go.transform().localPosition(), {1, 2, 3});
  testsupport::expectSameRotation(go.transform().localRotation(), rt::Quat::fromEuler({0, 0, 30}));
  testsupport::expectNear(go.transform().localScale(), {4, 5, 6});
  EXPECT_EQ(renderer.color(), (rt::Color{0.5f, 0.25f, 0.125f, 0.75f}));
  go.transform().setLocalPosition({7, 8, 9});
  testsupport::expectNear(local.position, {7, 8, 9});

  rt::GameObject& clone = engine.instantiate(go, {0, 0, 0}, rt::Quat{});
  EXPECT_NE(&clone.transform().localStorage(), &local);
  testsupport::expectNear(clone.transform().localScale(), {4, 5, 6});
  EXPECT_EQ(clone.getComponent<rt::SpriteRenderer>()->color(), renderer.color());
  // The tint reads and writes through the renderer's registered field as before.
  const rt::FieldInfo* field = renderer.type().field("color");
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->kind(), "color");
  EXPECT_EQ(field->write(renderer), nlohmann::json({0.5f, 0.25f, 0.125f, 0.75f}));
}

TEST(ObjectArenaTest, ObjectsMadeOneAfterAnotherKeepTheirPlacementsAndTintsDense) {
  if (!objectsFromArena()) GTEST_SKIP() << "objects come from the global heap under AddressSanitizer";
  rt::Engine engine;
  rt::GameObject& block = engine.createDormant("Block", nullptr, nullptr, true);
  block.addComponent<rt::SpriteRenderer>();
  std::vector<rt::GameObject*> grid;
  for (int i = 0; i < 64; ++i) grid.push_back(&engine.instantiate(block, {0, 0, 0}, rt::Quat{}));
  const size_t placement = rt::ObjectArena::slotSize(sizeof(rt::Transform::Local));
  const size_t tint = rt::ObjectArena::slotSize(sizeof(rt::Color));
  EXPECT_EQ(placement, 48u) << "the placement's version fills its slot's padding: it costs no memory";
  for (size_t i = 1; i < grid.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(address(&grid[i]->transform().localStorage()) - address(&grid[i - 1]->transform().localStorage()),
              placement);
    EXPECT_EQ(address(&grid[i]->getComponent<rt::SpriteRenderer>()->colorStorage()) -
                  address(&grid[i - 1]->getComponent<rt::SpriteRenderer>()->colorStorage()),
              tint);
  }
}
