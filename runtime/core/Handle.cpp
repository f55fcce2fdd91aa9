/*
 * Ties each object to the world being built, which supplies both its memory and the index it
 * stores. A handle-table entry is taken only on demand and given back by the destructor, while a
 * destruction mark hides the object from handles earlier.
 */
#include "runtime/core/Handle.h"

#include "runtime/core/ObjectArena.h"

namespace rt {

static_assert(detail::kWorldBits <= 8, "an object keeps its world's index in one byte");

namespace {
World& buildingWorld() {
  World* w = World::building();
  RT_ASSERT(w != nullptr, "scene objects and components are made by their engine");
  return *w;
}
}  // namespace

void* Object::operator new(std::size_t size) { return ObjectArena::allocateFrom(buildingWorld().objects(), size); }

void Object::operator delete(void* p, std::size_t size) { ObjectArena::releaseToOwner(p, size); }

Object::Object() : world_(static_cast<uint8_t>(buildingWorld().index())) { world().noteDrawChange(); }

void Object::takeSlot() const {
  World& w = world();
  auto id = w.handles().acquire();
  // The slot is stored with the world's index in it; the table itself is addressed by the bare
  // id.slot.
  slot_ = w.tag(id.slot);
  generation_ = id.generation;
  // The table gives out the objects it names for change; no object is made const, so this one may be.
  w.handles()[id.slot] = const_cast<Object*>(this);
}

Object::~Object() {
  World& w = world();
  // Generation 0 means no handle was ever made, so there is no entry to clear.
  if (generation_ != 0) {
    const uint32_t index = World::slotOf(slot_);
    w.handles()[index] = nullptr;
    w.handles().release(index);
  }
  w.depart();
  w.noteDrawChange();
}

void Object::markDestroying(LifecycleKey) {
  destroying_ = true;
  World& w = world();
  w.depart();
  w.noteDrawChange();
}

}  // namespace rt
