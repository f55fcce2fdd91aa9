#pragma once
// JSON Schema of scene files and template files, built from the registered
// component types: each type's fields with their value types, code defaults,
// ranges, enum value names, descriptions and group headings.
#include <nlohmann/json.hpp>

namespace rt {

struct TypeInfo;

/// The schema (draft-07) of scene files, with the component types registered so far; "definitions/templateFile"
/// describes template files.
nlohmann::json sceneSchema();

/// The schema of one component entry {"type", "enabled", "fields"} of a concrete type.
nlohmann::json componentSchema(const TypeInfo& type);

}  // namespace rt
