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
  IdPool::Id id = pool.ids.acquire();
  slot_ = id.slot;
  generation_ = id.generation;
  if (pool.objects.size() < pool.ids.capacity()) pool.objects.resize(pool.ids.capacity(), nullptr);
  pool.objects[slot_] = this;
}

Object::~Object() {
  auto& pool = detail::Pool::get();
  pool.objects[slot_] = nullptr;
  pool.ids.release(slot_);
}

}  // namespace rt
