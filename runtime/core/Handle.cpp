#include "runtime/core/Handle.h"

#include "runtime/core/ObjectArena.h"

namespace rt {

namespace detail {
Pool& Pool::get() {
  static Pool pool;
  return pool;
}
}  // namespace detail

void* Object::operator new(std::size_t size) { return ObjectArena::allocateObject(size); }

void Object::operator delete(void* p, std::size_t size) { ObjectArena::releaseObject(p, size); }

Object::Object() {
  auto& pool = detail::Pool::get();
  auto id = pool.ids.acquire();
  slot_ = id.slot;
  generation_ = id.generation;
  pool.ids[slot_] = this;
}

Object::~Object() {
  auto& pool = detail::Pool::get();
  pool.ids[slot_] = nullptr;
  pool.ids.release(slot_);
  ++pool.departures;
}

void Object::markDestroying(LifecycleKey) {
  destroying_ = true;
  ++detail::Pool::get().departures;
}

}  // namespace rt
