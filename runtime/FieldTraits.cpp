/*
 * Converts field values such as colours, curves and keys between JSON and C++, and answers lookups
 * in the type registry. Each read checks the shape and range of its JSON, reports a problem
 * through ctx.fail and assigns out only after its checks. Code after a check uses the value as
 * proven, so fail must not return. The schema functions describe the forms that the reads accept,
 * so a change to one calls for a change to the other.
 */
#include "runtime/FieldTraits.h"

#include <cctype>
#include <charconv>

#include "runtime/AudioClip.h"
#include "runtime/Reflection.h"
#include "runtime/Sprite.h"

namespace rt {

using nlohmann::json;

float readFloat(const json& j, FieldContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number, got " + j.dump());
  double d = j.get<double>();
  // The range is tested on the double, before the cast: 1e39 is finite here but does not fit a
  // float, and casting it would be undefined.
  if (!std::isfinite(d) || d > 3.4028235e38 || d < -3.4028235e38) ctx.fail("number " + j.dump() + " is not a finite float");
  return static_cast<float>(d);
}

std::string numberText(double v, bool single) {
  char buf[40];
  // to_chars gives the shortest text that reads back to the same value, so the type matters: 0.1f
  // gives "0.1" as a float but a long run of digits as a double. It writes no terminating zero,
  // hence the string built up to r.ptr.
  auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v)) : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void FieldTraits<Color>::read(Color& out, const json& j, FieldContext& ctx) {
  if (j.is_object() && j.contains("rgba8")) {
    for (const auto& [name, _] : j.items())
      if (name != "rgba8") ctx.fail("a colour {\"rgba8\": [r, g, b, a]} has an unknown member '" + name + "'");
    const json& a = j["rgba8"];
    if (!a.is_array() || a.size() != 4) ctx.fail("rgba8 takes four integers from 0 to 255");
    int v[4];
    for (int i = 0; i < 4; ++i) {
      // The check reads a long long so that a number too big for int is refused before the
      // narrower get below.
      if (!a[i].is_number_integer() || a[i].get<long long>() < 0 || a[i].get<long long>() > 255)
        ctx.fail("rgba8 takes four integers from 0 to 255, got " + a.dump());
      v[i] = a[i].get<int>();
    }
    out = Color::from8(v[0], v[1], v[2], v[3]);
    return;
  }
  if (!j.is_array() || (j.size() != 4 && j.size() != 3))
    ctx.fail("expected a colour [r, g, b, a] of floats from 0 to 1, or {\"rgba8\": [r, g, b, a]}, got " + j.dump());
  // Alpha starts at 1, so a colour of three numbers is opaque: [1, 0.5, 0] becomes {1, 0.5, 0, 1}.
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
    // Refusing unknown members turns a misspelt tangent into an error; otherwise it would silently
    // keep its default.
    for (const auto& [name, _] : k.items())
      if (name != "time" && name != "value" && name != "inTangent" && name != "outTangent")
        ctx.fail("key " + std::to_string(i) + " has an unknown member '" + name + "'");
    // Tangents that the JSON leaves out keep the defaults of Keyframe.
    Keyframe key;
    // Bounded times and tangents keep every step of the evaluation far from overflow.
    auto bounded = [&](const char* member, float limit) {
      float v = readFloat(k[member], ctx);
      if (v < -limit || v > limit)
        ctx.fail("key " + std::to_string(i) + " \"" + member + "\" " + k[member].dump() + " is outside -" +
                 json(limit).dump() + " to " + json(limit).dump());
      return v;
    };
    key.time = bounded("time", Curve::MaxKeyTime);
    key.value = readFloat(k["value"], ctx);
    if (k.contains("inTangent")) key.inTangent = bounded("inTangent", Curve::MaxKeyTangent);
    if (k.contains("outTangent")) key.outTangent = bounded("outTangent", Curve::MaxKeyTangent);
    keys.push_back(key);
  }
  // The curve is replaced in one step once the whole array has passed, so a bad key does not leave
  // half a curve behind. An empty array gives a curve without keys.
  out = Curve(std::move(keys));
}

// Writes both tangents even where they equal the defaults, using the member names that read
// accepts.
json FieldTraits<Curve>::write(const Curve& c) {
  json a = json::array();
  for (const auto& k : c.keys())
    a.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
  return a;
}

// The limits come from the same Curve constants that read enforces, so the two cannot drift apart.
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
    // Checked as a long long, before the cast to int could cut a huge number down to a valid code.
    if (v < 0 || v > 511) ctx.fail("key code " + j.dump() + " is out of range");
    out = {static_cast<int>(v)};
    return;
  }
  // The is_string test has to come first, because get<std::string> throws on any other JSON type.
  if (!j.is_string() || !keyFromName(j.get<std::string>(), out)) ctx.fail("expected a key name or code, got " + j.dump());
}

json FieldTraits<KeyCode>::schema() { return {{"type", {"string", "integer"}}, {"description", "key name or code"}}; }

// An empty reference is written as null, and the test also keeps s-> from being used on nothing.
json FieldTraits<SpriteRef>::write(const SpriteRef& s) { return s ? json(s->path) : json(nullptr); }

json FieldTraits<ClipRef>::write(const ClipRef& c) { return c ? json(c->path()) : json(nullptr); }

json FieldTraits<Handle<GameObject>>::write(const Handle<GameObject>& h) { return h ? json(h->path()) : json(nullptr); }

// ---------------------------------------------------------------- key names

namespace {
struct NamedKey {
  const char* name;
  int code;
};
// Names must be lower case here, because keyFromName lowers its input before it compares.
constexpr NamedKey kNamedKeys[] = {
    {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab},     {"return", KeyCode::Return},
    {"escape", KeyCode::Escape},       {"space", KeyCode::Space}, {"delete", KeyCode::Delete},
    {"up", KeyCode::Up},               {"down", KeyCode::Down},   {"right", KeyCode::Right},
    {"left", KeyCode::Left},
};
}  // namespace

// Letters and digits have their own character as code, so 'a' gives "a". After those come the
// named keys, then f1 to f12 by distance from F1 (F1 + 4 gives "f5"), and what is left is written
// as a decimal number.
std::string keyName(KeyCode key) {
  if ((key.code >= 'a' && key.code <= 'z') || (key.code >= '0' && key.code <= '9'))
    return std::string(1, static_cast<char>(key.code));
  for (const auto& k : kNamedKeys)
    if (k.code == key.code) return k.name;
  if (key.code >= KeyCode::F1 && key.code < KeyCode::F1 + 12) return "f" + std::to_string(key.code - KeyCode::F1 + 1);
  return std::to_string(key.code);
}

// Matches without regard to case and leaves out untouched when it returns false.
bool keyFromName(std::string_view name, KeyCode& out) {
  std::string lower;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9'))) {
    out = {lower[0]};
    return true;
  }
  for (const auto& k : kNamedKeys)
    if (lower == k.name) {
      out = {k.code};
      return true;
    }
  // A lone "f" was already taken as a letter above. At most two digits follow, so n cannot pass
  // 99: "F10" gives n = 10 and the code F1 + 9, while "f13" falls through to false.
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int n = 0;
    for (size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return false;
      n = n * 10 + (lower[i] - '0');
    }
    if (n >= 1 && n <= 12) {
      out = {KeyCode::F1 + n - 1};
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- registry

TypeRegistry& TypeRegistry::get() {
  // Made on the first call, so registrations that run during static initialisation find it ready
  // whatever the order of the source files.
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f->name == n) return f.get();
  return nullptr;
}

// The result points into ops itself, and Engine::scheduleCall stores that address until the call
// is due, so ops must not change while calls are pending.
const OpInfo* TypeInfo::op(std::string_view n) const {
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

}  // namespace rt
