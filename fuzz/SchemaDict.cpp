// Prints a libFuzzer dictionary for scene files, derived from the scene
// schema: every member name, component type, enum value and range bound the
// schema knows, each as the JSON token a scene file would spell it with; and
// the instances' override keys ("Type.field") of every component type.
#include <cstdio>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/Register.h"
#include "app/Register.h"
#include "runtime/RegisterTypes.h"
#include "runtime/core/Reflection.h"
#include "runtime/scene/Schema.h"
#include "transitions/Register.h"

namespace {

void collect(const nlohmann::json& s, std::set<std::string>& tokens) {
  if (s.is_object()) {
    for (const auto& [key, value] : s.items()) {
      if (key == "properties" && value.is_object())
        for (const auto& [name, _] : value.items()) tokens.insert(nlohmann::json(name).dump() + ":");
      if ((key == "enum" || key == "const") && !value.is_object()) {
        if (value.is_array())
          for (const auto& v : value) tokens.insert(v.dump());
        else
          tokens.insert(value.dump());
      }
      if ((key == "minimum" || key == "maximum") && value.is_number()) tokens.insert(value.dump());
      if (key != "description" && key != "title") collect(value, tokens);
    }
  } else if (s.is_array()) {
    for (const auto& v : s) collect(v, tokens);
  }
}

/// A dictionary entry: the token in double quotes, with quotes and backslashes escaped.
std::string entry(const std::string& token) {
  std::string out = "\"";
  for (char c : token) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main() {
  rt::registerRuntimeTypes();
  transitions::registerTransitionTypes();
  ads::registerAdTypes();
  app::registerAppTypes();
  std::set<std::string> tokens = {"{", "}", "[", "]", ",", "true", "false", "null", "0", "-1", "1e38", "1e400",
                                  "0.5", "{\"rgba8\": [0, 0, 0, 255]}", "[0, 0, 0]", "\"sprites/block.png\"",
                                  "\"clips/beep.wav\"", "\"templates/shared.json\"", "\"MainCamera\"", "\"../\""};
  collect(rt::sceneSchema(), tokens);
  // Instances and their overrides: template names as the seeds spell them, and each member an override may name.
  for (const char* t : {"{\"template\": \"T0\"}", "\"template\": \"T1\"", "\"overrides\": {", "\":active\"",
                        "\"Child:position\":", "\"A/B:\"", "\"templates\": {\"T0\": {}}"})
    tokens.insert(t);
  for (const rt::TypeInfo* type : rt::TypeRegistry::get().all()) {
    if (!type->factory) continue;
    tokens.insert(nlohmann::json(type->name + ".enabled").dump() + ":");
    for (const auto& f : type->fields)
      if (!f->hidden) tokens.insert(nlohmann::json(type->name + "." + f->name).dump() + ":");
  }
  for (const auto& t : tokens) std::printf("%s\n", entry(t).c_str());
  return 0;
}
