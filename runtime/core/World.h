#pragma once
// One engine's world of objects: the table behind its handles, its two arenas
// (objects and components; the values they keep apart, ArenaValue.h), a count
// of departures and its routine table. Every handle and routine reference
// carries the index of its world in the top bits of its slot, so an id made in
// one engine resolves only in that engine: two engines in one process never see
// each other's objects, and an id that outlives its world resolves to none.
//
// The table of live worlds below is process-wide, and is the one mutable thing
// that is: it maps a world's index to the world so that an id alone can be
// resolved, and is written only when a world begins or ends (on the engine's
// thread). An entry's generation counter carries on from one world to the next
// at its index, so the ids of a world never equal those of an earlier one.
#include <cstdint>

#include "runtime/base/IdPool.h"
#include "runtime/core/ObjectArena.h"

namespace rt {

class ComponentLifecycle;
class Object;
class RoutineScheduler;
class World;

namespace detail {
/// One entry of the table of live worlds.
struct WorldEntry {
  World* world = nullptr;
  uint32_t generations = 1;  // the next generation the ids of the world at this index get (never 0)
  uint64_t drawChanges = 0;  // the count of changes the next world at this index starts from (World::drawChanges)
};
inline constexpr uint32_t kWorldBits = 8;   // worlds live at once: up to 2^8 - 1 (index 0 names none)
inline constexpr uint32_t kSlotBits = 24;   // ids live at once in one world: up to 2^24
inline WorldEntry g_worlds[1u << kWorldBits];
}  // namespace detail

/// The objects' side of one engine.
class World {
 public:
  /// Takes a free entry of the table of live worlds; asserts that one is free.
  World();
  /// Leaves the table; every object must have been freed (the engine's shutdown frees them).
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The live world of an index, or null (also for index 0 and for an index whose world has ended).
  static World* at(uint32_t index) { return detail::g_worlds[index & ((1u << detail::kWorldBits) - 1)].world; }
  /// The world index an id's slot carries.
  static uint32_t indexOf(uint32_t taggedSlot) { return taggedSlot >> detail::kSlotBits; }
  /// The slot within its world that an id's slot names.
  static uint32_t slotOf(uint32_t taggedSlot) { return taggedSlot & ((1u << detail::kSlotBits) - 1); }
  /// This world's index in the table.
  uint32_t index() const { return index_; }
  /// A slot of this world as an id carries it.
  uint32_t tag(uint32_t slot) const {
    RT_ASSERT(slot >> detail::kSlotBits == 0, "too many ids live in one world");
    return index_ << detail::kSlotBits | slot;
  }
  /// The generation counter this world's id tables draw from (see IdPool).
  uint32_t& generations() { return detail::g_worlds[index_].generations; }

  /// The table behind this world's handles: each live slot holds its object.
  IdPool<Object*>& handles() { return handles_; }
  /// Counts every destruction request and every free of an object of this world: a raw pointer cached before the
  /// count changed may now reach a destroyed or freed object, one cached since may not.
  uint64_t departures() const { return departures_; }
  /// Notes one departure.
  void depart() { ++departures_; }
  /// Counts every change to what this world's objects draw besides their placements' and tints' values: objects
  /// and components made, destroyed or freed, parents and sibling order, active and enabled states, tags, and
  /// writes of components' fields (their setters, and every reflected read or copy). A drawer that kept what it
  /// drew may keep using it while the count stays. It starts above every count of an earlier world at the same
  /// index, so a count seen in one world is never seen again in a later one.
  uint64_t drawChanges() const { return drawChanges_; }
  /// Notes one change to what the objects draw.
  void noteDrawChange() { ++drawChanges_; }
  /// The arena behind this world's objects and components.
  ObjectArena& objects() { return objects_; }
  /// The arena behind the values this world's objects keep apart (ArenaValue.h).
  ObjectArena& values() { return values_; }
  /// The routine table of this world's engine, or null while there is none.
  RoutineScheduler* routines() const { return routines_; }
  /// Sets the routine table (the engine's, for routine references to resolve).
  void setRoutines(RoutineScheduler* routines) { routines_ = routines; }
  /// The lifecycle that owns this world's objects, or null before there is one.
  ComponentLifecycle* lifecycle() const { return lifecycle_; }
  /// Sets the lifecycle (the engine's, which every object of the world reaches through it).
  void setLifecycle(ComponentLifecycle* lifecycle) { lifecycle_ = lifecycle; }

  /// The world that objects made now belong to: the innermost Building scope's, or null outside any.
  static World* building() { return building_; }
  /// Marks the making of objects and components of one world (their memory and handles come from it); scopes nest.
  class Building {
   public:
    explicit Building(World& w) : previous_(building_) { building_ = &w; }
    ~Building() { building_ = previous_; }
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

   private:
    World* previous_;
  };

 private:
  static thread_local World* building_;
  // The arenas come first, so that they go last: every object leaves its table and arena before they go.
  ObjectArena objects_;
  ObjectArena values_;
  IdPool<Object*> handles_;
  uint64_t departures_ = 0;
  uint64_t drawChanges_ = 0;
  RoutineScheduler* routines_ = nullptr;
  ComponentLifecycle* lifecycle_ = nullptr;
  uint32_t index_ = 0;
};

}  // namespace rt
