/*
 * Describes scene and template files as a JSON Schema, put together from nested brace lists.
 * sceneSchema() walks the type registry, has componentSchema() describe each type that has a
 * factory, and files the results under "definitions". Objects, instances and components point to
 * each other there by "$ref", which is how a child can be an object again without endless nesting.
 * Nothing is cached, so each call shows the types registered at that moment. Default values come
 * from a component built just for the purpose.
 */
#include "runtime/scene/Schema.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/core/Reflection.h"
#include "runtime/scene/SceneBuilder.h"
#include "runtime/core/World.h"
#include "runtime/RegisterTypes.h"

namespace rt {

using nlohmann::json;

namespace {

// A brace list becomes a JSON object when each element is a pair starting with a string, and an
// array otherwise; the nesting of braces here depends on that. Equal minItems and maxItems fix the
// length, so [1, 2] and [1, 2, 3, 4] both fail.
json vec3(const char* what) {
  return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}, {"description", what}};
}

json plainObjectSchema(const json& components);
json instanceSchema();

// The presence of "template" alone picks the branch: {"name": "A"} is checked as a plain object,
// {"template": "T"} as an instance. A value that is no object at all falls to the else branch and
// fails on its "type".
json objectSchema() {
  json components = {{"type", "array"}, {"items", {{"$ref", "#/definitions/component"}}}};
  // An object that names a template is an instance of it, with members of its own.
  return {{"if", {{"type", "object"}, {"required", {"template"}}}},
          {"then", {{"$ref", "#/definitions/instance"}}},
          {"else", plainObjectSchema(components)}};
}

// Nothing is required, so {} passes, but a misspelled member fails through additionalProperties.
json plainObjectSchema(const json& components) {
  return {{"type", "object"},
          {"properties",
           {{"name", {{"type", "string"}, {"description", "Object name; a template's root defaults to the template's name"}}},
            {"active", {{"type", "boolean"}, {"default", true}, {"description", "The object's own active flag"}}},
            {"tag", {{"type", "string"}, {"description", "Tag (\"MainCamera\" marks the main camera's object)"}}},
            {"position", vec3("Local position [x, y, z]")},
            {"rotation", vec3("Local rotation as Euler angles in degrees [x, y, z]")},
            {"scale", vec3("Local scale [x, y, z]")},
            {"components", components},
            {"children", {{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}}}}}},
          {"additionalProperties", false}};
}

// Lists neither "tag" nor "components", so an instance carrying them fails. Only the keys of
// "overrides" are checked, not their values: "Panel/Icon:Image.color" matches as path, colon and
// member, and "active" matches without a path, while a bare "Image" fails for want of a field. The
// limits in the description are taken from SceneBuilder's constants and follow them when they
// change.
json instanceSchema() {
  return {{"type", "object"},
          {"description",
           "An instance of a template: a clone of it with its own name, placement and active flag, field overrides "
           "and added children. The name resolves to the scene's own template first, then to its template files' "
           "in order; instances nest at most " +
               std::to_string(SceneBuilder::kMaxInstanceDepth) + " deep, and a scene builds at most " +
               std::to_string(SceneBuilder::kMaxObjects) + " objects"},
          {"properties",
           {{"template", {{"type", "string"}, {"minLength", 1}, {"description", "The template's name"}}},
            {"name", {{"type", "string"}, {"description", "Object name; defaults to the template's name"}}},
            {"active", {{"type", "boolean"}, {"description", "The instance's own active flag"}}},
            {"position", vec3("Local position [x, y, z]")},
            {"rotation", vec3("Local rotation as Euler angles in degrees [x, y, z]")},
            {"scale", vec3("Local scale [x, y, z]")},
            {"overrides",
             {{"type", "object"},
              {"description",
               "Values by \"[Path/In/Instance:]member\", where member is \"Type.field\", \"Type.enabled\", "
               "\"active\", \"position\", \"rotation\" or \"scale\"; Type names the object's first component of "
               "that type (or a subtype); each is checked like the field it names"},
              {"propertyNames",
               {{"pattern", "^([^:]+:)?([A-Za-z_][A-Za-z0-9_]*\\.[A-Za-z_][A-Za-z0-9_]*|active|position|rotation|scale)$"}}}}},
            {"children", {{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}},
                          {"description", "Objects added under the instance's root, after the template's children"}}}}},
          {"required", {"template"}},
          {"additionalProperties", false}};
}

// No member is listed by name, so the additionalProperties schema applies to each one, whatever
// the template is called. A template may itself be an instance, as the object definition allows
// both.
json templatesSchema() {
  return {{"type", "object"},
          {"additionalProperties", {{"$ref", "#/definitions/object"}}},
          {"description", "Object trees kept for cloning, by template name"}};
}

/// Float-valued numbers as their shortest decimal that reads back as the same float (0.3, not 0.30000001192092896).
json shortFloats(json j) {
  // Integers, booleans and strings skip this branch and come back unchanged.
  if (j.is_number_float()) {
    float f = static_cast<float>(j.get<double>());
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, so a finite value is
    // matched by the last round at the latest. For 1.25 the tries are "1", "1.2" and "1.25", and
    // the third one stops the loop.
    for (int precision = 1; precision <= 9; ++precision) {
      std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
      // The parsed value must be narrowed before comparing: as doubles, 0.3 and the widened float
      // 0.30000001192092896 differ, and the short form would never match.
      if (static_cast<float>(std::strtod(buf, nullptr)) == f) break;
    }
    return std::strtod(buf, nullptr);
  }
  // Reaches the numbers inside vector-like and nested defaults, replacing each element in place.
  if (j.is_array() || j.is_object())
    for (auto& e : j) e = shortFloats(e);
  return j;
}

}  // namespace

json componentSchema(const TypeInfo& type) {
  // Starts as an explicit object, since a default json is null and a type without visible fields
  // would then get "properties": null.
  json fields = json::object();
  // A fresh component shows the defaults; it lives in a world of its own, as no engine owns it.
  World scratch;
  // Declared after scratch, so it is destroyed first and its world outlives it.
  std::unique_ptr<Component> fresh;
  // A type without a factory still gets a schema, only without defaults.
  if (type.factory) {
    World::Building building(scratch);
    fresh = type.factory();
  }
  for (const auto& f : type.fields) {
    // As "fields" admits no unlisted member, a hidden field written in a scene file fails this
    // schema.
    if (f->hidden) continue;
    json s = f->schema();
    if (!f->description.empty()) s["description"] = f->description;
    if (!f->header.empty()) s["title"] = f->header;
    json range = json::object();
    // A float field's bound as the decimal it was written as, so the schema's edge is the loader's.
    if (f->min) range["minimum"] = shortFloats(*f->min);
    if (f->max) range["maximum"] = shortFloats(*f->max);
    // With a minimum of 2 and a maximum of 10, the anyOf accepts 0 and 5 but not 1. The check for
    // an empty range matters because an empty schema accepts everything, which would make the
    // anyOf pointless.
    if (f->zeroOutsideRange && !range.empty()) s["anyOf"] = {{{"const", 0}}, range};
    else s.update(range);
    if (f->maxLength) s["maxLength"] = *f->maxLength;
    if (fresh) s["default"] = shortFloats(f->write(*fresh));
    fields[f->name] = std::move(s);
  }
  // Only "type" is required, so an entry with no "fields" passes.
  json entry = {{"type", "object"},
                {"properties",
                 {{"type", {{"const", type.name}}},
                  {"enabled", {{"type", "boolean"}, {"default", true}}},
                  {"fields", {{"type", "object"}, {"properties", fields}, {"additionalProperties", false}}}}},
                {"required", {"type"}},
                {"additionalProperties", false}};
  if (!type.description.empty()) entry["description"] = type.description;
  entry["title"] = type.name;
  return entry;
}

json sceneSchema() {
  // Explicit object and arrays keep the schema's shape even when no type is registered.
  json byType = json::object();
  json names = json::array();
  json cases = json::array();
  for (const TypeInfo* t : TypeRegistry::get().all()) {
    if (!t->factory) continue;  // abstract: a scene cannot add it
    byType[t->name] = componentSchema(*t);
    // The enum is what refuses an unknown type: none of the conditional cases would match it, so
    // they would let it through.
    names.push_back(t->name);
    // The "$ref" path must match both the key used in byType and the "components" entry under
    // "definitions" below. An "if" on "type" also holds when that member is absent, but such an
    // entry fails anyway on the required "type".
    cases.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}}},
                     {"then", {{"$ref", "#/definitions/components/" + t->name}}}});
  }
  // The "type" member picks the one entry schema that applies, so an editor reports that type's own fields.
  json component = {{"type", "object"},
                    {"required", {"type"}},
                    {"properties", {{"type", {{"enum", names}, {"description", "Component type"}}}}},
                    {"allOf", cases}};
  // Nothing in the scene schema refers to this definition; it is there to be picked by its path.
  // "$schema" is listed so that a file may name its schema although other extra members are
  // refused.
  json templateFile = {{"type", "object"},
                       {"properties", {{"$schema", {{"type", "string"}}}, {"templates", templatesSchema()}}},
                       {"required", {"templates"}},
                       {"additionalProperties", false}};
  return {{"$schema", "http://json-schema.org/draft-07/schema#"},
          {"title", "Scene file"},
          {"type", "object"},
          {"properties",
           {{"$schema", {{"type", "string"}}},
            {"name", {{"type", "string"}, {"minLength", 1}, {"description", "The scene's name in the scene list"}}},
            {"templateFiles",
             {{"type", "array"},
              {"items", {{"type", "string"}}},
              {"description",
               "Template files, as paths relative to the assets folder; no two of them define the same template name"}}},
            {"templates", templatesSchema()},
            {"objects", {{"type", "array"}, {"items", {{"$ref", "#/definitions/object"}}}}}}},
          {"required", {"name"}},
          {"additionalProperties", false},
          {"definitions",
           {{"object", objectSchema()},
            {"instance", instanceSchema()},
            {"component", component},
            {"components", byType},
            {"templateFile", templateFile}}}};
}

}  // namespace rt
