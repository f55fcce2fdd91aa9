#include "runtime/core/Handle.h"

#include "runtime/core/ObjectArena.h"

namespace rt {

namespace {
World& buildingWorld() {
  World* w = World::building();
  RT_ASSERT(w != nullptr, "scene objects and components are made by their engine");
  return *w;
}
}  // namespace

void* Object::operator new(std::size_t size) { return ObjectArena::allocateFrom(buildingWorld().objects(), size); }

void Object::operator delete(void* p, std::size_t size) { ObjectArena::releaseToOwner(p, size); }

Object::Object() {
  World& w = buildingWorld();
  auto id = w.handles().acquire();
  slot_ = w.tag(id.slot);
  generation_ = id.generation;
  w.handles()[id.slot] = this;
  w.noteDrawChange();
}

Object::~Object() {
  World& w = world();
  const uint32_t index = World::slotOf(slot_);
  w.handles()[index] = nullptr;
  w.handles().release(index);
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
