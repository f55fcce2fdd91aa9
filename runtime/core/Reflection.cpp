/*
 * Finds types by name through a hash map, and their fields and operations by a scan in
 * registration order.
 */
#include "runtime/core/Reflection.h"

namespace rt {

TypeRegistry& TypeRegistry::get() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  // The map's keys are std::string, so the view is copied to search it.
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f->name == n) return f.get();
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
  // Of operations sharing a name, the first registered wins.
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

}  // namespace rt
