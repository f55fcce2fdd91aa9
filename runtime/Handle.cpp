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
  if (!pool.freeSlots.empty()) {
    slot_ = pool.freeSlots.back();
    pool.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(pool.slots.size());
    pool.slots.emplace_back();
  }
  generation_ = pool.nextGeneration++;
  if (pool.nextGeneration == 0) pool.nextGeneration = 1;
  pool.slots[slot_] = {this, generation_};
}

Object::~Object() {
  auto& pool = detail::Pool::get();
  pool.slots[slot_] = {nullptr, 0};
  pool.freeSlots.push_back(slot_);
  ++pool.departures;
}

void Object::markDestroying() {
  destroying_ = true;
  ++detail::Pool::get().departures;
}

}  // namespace rt
