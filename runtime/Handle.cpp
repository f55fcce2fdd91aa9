/*
 * Ties each Object to a slot of one process-wide pool for its lifetime, and raises the departure
 * count both when destruction is marked and when it happens.
 */
#include "runtime/Handle.h"

namespace rt {

namespace detail {
Pool& Pool::get() {
  static Pool pool;
  return pool;
}
}  // namespace detail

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

void Object::markDestroying() {
  destroying_ = true;
  ++detail::Pool::get().departures;
}

}  // namespace rt
