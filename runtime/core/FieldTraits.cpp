/*
 * Converts colours, curves and key codes between JSON and C++ values, writes object references as
 * paths, and builds the schemas that describe the accepted forms. The float members of colours and
 * curves come in through readFloat, which admits only finite values in float range. A bad value
 * goes to ctx.fail, which never returns, so the code after a check relies on that check having
 * passed. The number text and UTF-8 helpers are free functions that keep no state.
 */
#include "runtime/core/FieldTraits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/Reflection.h"

namespace rt {

using nlohmann::json;

float readFloat(const json& j, FieldContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number, got " + j.dump());
  double d = j.get<double>();
  // The range is tested on the double, before the cast: 1e39 is finite as a double but has no
  // float value.
  if (!std::isfinite(d) || d > 3.4028235e38 || d < -3.4028235e38) ctx.fail("number " + j.dump() + " is not a finite float");
  return static_cast<float>(d);
}

std::string numberText(double v, bool single) {
  char buf[40];
#if defined(__cpp_lib_to_chars)
  auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v)) : std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminator, so the text ends at r.ptr.
  return std::string(buf, r.ptr);
#else
  // The web toolchain's C++ library has integer to_chars only: the fewest significant digits that read back as
  // the same value (9 always do for a float, 17 for a double).
  const int most = single ? 9 : 17;
  for (int digits = 1;; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    bool same = single ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v;
    // A float 0.05 returns at one digit, while the double 0.1 + 0.2 needs all 17. NaN never
    // compares equal to itself, so it gets its own exit.
    if (same || digits == most || std::isnan(v)) return buf;
  }
#endif
}

void FieldTraits<Color>::read(Color& out, const json& j, FieldContext& ctx) {
  if (j.is_object() && j.contains("rgba8")) {
    // Extra members are refused rather than ignored, which matches additionalProperties in the
    // schema.
    for (const auto& [name, _] : j.items())
      if (name != "rgba8") ctx.fail("a colour {\"rgba8\": [r, g, b, a]} has an unknown member '" + name + "'");
    const json& a = j["rgba8"];
    if (!a.is_array() || a.size() != 4) ctx.fail("rgba8 takes four integers from 0 to 255");
    int v[4];
    for (int i = 0; i < 4; ++i) {
      // The type test comes first so that get never meets a string, which would raise the JSON
      // library's own error instead of going through ctx.fail. 255.0 is refused too, since it
      // parses as a floating-point number.
      if (!a[i].is_number_integer() || a[i].get<long long>() < 0 || a[i].get<long long>() > 255)
        ctx.fail("rgba8 takes four integers from 0 to 255, got " + a.dump());
      v[i] = a[i].get<int>();
    }
    out = Color::from8(v[0], v[1], v[2], v[3]);
    return;
  }
  if (!j.is_array() || (j.size() != 4 && j.size() != 3))
    ctx.fail("expected a colour [r, g, b, a] of floats from 0 to 1, or {\"rgba8\": [r, g, b, a]}, got " + j.dump());
  // Alpha starts at 1, so the three-element [1, 0.5, 0] reads as an opaque colour.
  float v[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) v[i] = readFloat(j[i], ctx);
  out = {v[0], v[1], v[2], v[3]};
}

json FieldTraits<Color>::schema() {
  return {{"oneOf",
           {{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}},
            {{"type", "object"},
             {"properties",
              {{"rgba8",
                {{"type", "array"},
                 {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}}},
                 {"minItems", 4},
                 {"maxItems", 4}}}}},
             {"required", {"rgba8"}},
             {"additionalProperties", false}}}}};
}

void FieldTraits<Curve>::read(Curve& out, const json& j, FieldContext& ctx) {
  if (!j.is_array()) ctx.fail("expected a curve: an array of keys {\"time\", \"value\", \"inTangent\", \"outTangent\"}");
  std::vector<Keyframe> keys;
  for (size_t i = 0; i < j.size(); ++i) {
    const json& k = j[i];
    if (!k.is_object() || !k.contains("time") || !k.contains("value"))
      ctx.fail("key " + std::to_string(i) + " needs at least \"time\" and \"value\"");
    for (const auto& [name, _] : k.items())
      if (name != "time" && name != "value" && name != "inTangent" && name != "outTangent")
        ctx.fail("key " + std::to_string(i) + " has an unknown member '" + name + "'");
    Keyframe key;
    // Bounded times and tangents keep every step of the evaluation far from overflow.
    auto bounded = [&](const char* member, float limit) {
      // k is const, and indexing a const JSON object requires the member to exist, so callers
      // check contains before calling this.
      float v = readFloat(k[member], ctx);
      if (v < -limit || v > limit)
        ctx.fail("key " + std::to_string(i) + " \"" + member + "\" " + k[member].dump() + " is outside -" +
                 json(limit).dump() + " to " + json(limit).dump());
      return v;
    };
    key.time = bounded("time", Curve::MaxKeyTime);
    // The value has no limit of its own beyond being a finite float.
    key.value = readFloat(k["value"], ctx);
    if (k.contains("inTangent")) key.inTangent = bounded("inTangent", Curve::MaxKeyTangent);
    if (k.contains("outTangent")) key.outTangent = bounded("outTangent", Curve::MaxKeyTangent);
    keys.push_back(key);
  }
  // out is assigned only after every key has passed, so a refused key leaves the previous curve in
  // place.
  out = Curve(std::move(keys));
}

// Writes all four members of each key, including tangents that the source data may have left out.
json FieldTraits<Curve>::write(const Curve& c) {
  json a = json::array();
  for (const auto& k : c.keys())
    a.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
  return a;
}

// The limits come from the same Curve constants that read enforces, so the two stay in step.
json FieldTraits<Curve>::schema() {
  return {{"type", "array"},
          {"items",
           {{"type", "object"},
            {"properties",
             {{"time", {{"type", "number"}, {"minimum", -Curve::MaxKeyTime}, {"maximum", Curve::MaxKeyTime}}},
              {"value", {{"type", "number"}}},
              {"inTangent", {{"type", "number"}, {"minimum", -Curve::MaxKeyTangent}, {"maximum", Curve::MaxKeyTangent}}},
              {"outTangent", {{"type", "number"}, {"minimum", -Curve::MaxKeyTangent}, {"maximum", Curve::MaxKeyTangent}}}}},
            {"required", {"time", "value"}},
            {"additionalProperties", false}}}};
}

void FieldTraits<KeyCode>::read(KeyCode& out, const json& j, FieldContext& ctx) {
  if (j.is_number_integer()) {
    auto v = j.get<long long>();
    // Codes 0 to 511 are accepted as numbers; anything that is not an integer, 65.0 included, has
    // to be a key name.
    if (v < 0 || v > 511) ctx.fail("key code " + j.dump() + " is out of range");
    out = {static_cast<int>(v)};
    return;
  }
  if (!j.is_string() || !keyFromName(j.get<std::string>(), out)) ctx.fail("expected a key name or code, got " + j.dump());
}

json FieldTraits<KeyCode>::schema() { return {{"type", {"string", "integer"}}, {"description", "key name or code"}}; }

// An empty handle is written as null, which read turns back into no object.
json FieldTraits<Handle<GameObject>>::write(const Handle<GameObject>& h) { return h ? json(h->path()) : json(nullptr); }

std::size_t utf8Length(std::string_view text) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped: é is C3 A9, where C3 counts and A9
  // does not, giving 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Stops at the byte that starts the first character past the limit. For "aéb" (61 C3 A9 62) and
// chars 2, the starts at 0 and 1 are passed, the continuation at 2 is skipped, and the start at 3
// is returned. A text with no more than chars characters yields its full size.
std::size_t utf8PrefixBytes(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == chars) return i;
  return text.size();
}

}  // namespace rt
