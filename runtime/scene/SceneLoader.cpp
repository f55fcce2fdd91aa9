#include "runtime/scene/SceneLoader.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/scene/Assets.h"
#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/RegisterTypes.h"

namespace rt {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Deeper documents are refused before parsing, so that nothing downstream
// (printing a value, walking children) recurses without bound.
constexpr int kMaxDepth = 256;
// Values quoted in messages are cut to this length to keep one readable line.
constexpr size_t kMaxQuote = 120;
constexpr size_t kMaxMessage = 600;

/// A refused file; the message already names the place.
struct Refusal {
  std::string message;
};

std::string cut(std::string s, size_t limit) {
  if (s.size() > limit) s = s.substr(0, limit) + "...";
  return s;
}

std::string quote(const json& j) { return cut(j.dump(), kMaxQuote); }

struct TextPos {
  size_t line = 1, column = 1;
};

TextPos positionOf(const std::string& text, size_t offset) {
  TextPos p;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

std::string at(const std::string& label, TextPos p) {
  return label + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

/// The offset where brackets nest deeper than the limit, or npos.
size_t tooDeepAt(const std::string& text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

/// The parser's message without its "[json.exception...] " tag and "parse error at line, column: " prefix.
std::string parserMessage(std::string what) {
  if (!what.empty() && what[0] == '[')
    if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
  if (what.rfind("parse error", 0) == 0)
    if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
  return what;
}

/// The size error of a file above the cap, or empty.
std::string sizeProblem(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec || size <= SceneLoader::kMaxFileBytes) return {};
  return "file is " + std::to_string(size) + " bytes, more than the " + std::to_string(SceneLoader::kMaxFileBytes) +
         " bytes (16 MB) a scene or template file may have";
}

bool readText(const fs::path& file, std::string& out, std::string& error) {
  if (std::string why = fileProblem(file); !why.empty()) {
    error = "file " + why;
    return false;
  }
  if (error = sizeProblem(file); !error.empty()) return false;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!in.good() && !in.eof()) {
    error = "file cannot be read";
    return false;
  }
  out = ss.str();
  // The file may have grown since its size was looked at.
  if (out.size() > SceneLoader::kMaxFileBytes) {
    error = "file is more than the " + std::to_string(SceneLoader::kMaxFileBytes) +
            " bytes (16 MB) a scene or template file may have";
    return false;
  }
  return true;
}

/// Builds the document like the parser's own builder, but stops at a key that
/// its object already has: a repeated key would otherwise silently win.
class UniqueKeysBuilder {
 public:
  explicit UniqueKeysBuilder(json& out) : dom_(out, true) {}
  bool null() { leaf(); return dom_.null(); }
  bool boolean(bool v) { leaf(); return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { leaf(); return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { leaf(); return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const std::string& s) { leaf(); return dom_.number_float(v, s); }
  bool string(std::string& v) { leaf(); return dom_.string(v); }
  bool binary(json::binary_t& v) { leaf(); return dom_.binary(v); }
  bool start_object(std::size_t n) { enter(true); return dom_.start_object(n); }
  bool end_object() { frames_.pop_back(); return dom_.end_object(); }
  bool start_array(std::size_t n) { enter(false); return dom_.start_array(n); }
  bool end_array() { frames_.pop_back(); return dom_.end_array(); }
  bool key(std::string& k) {
    Frame& f = frames_.back();
    if (!f.keys.insert(k).second) {
      duplicate_ = "duplicate key '" + cut(k, kMaxQuote) + "' in " + pointerTo(frames_.size() - 1);
      return false;
    }
    f.key = k;
    return dom_.key(k);
  }
  template <class Exception>
  bool parse_error(std::size_t pos, const std::string& token, const Exception& ex) {
    return dom_.parse_error(pos, token, ex);
  }
  /// Why the parse stopped early, or empty.
  const std::string& duplicate() const { return duplicate_; }

 private:
  struct Frame {
    bool isObject;
    std::string key;  // the latest key of an object
    long long index = -1;  // the latest element of an array
    std::unordered_set<std::string> keys;
  };
  void leaf() {
    if (!frames_.empty() && !frames_.back().isObject) ++frames_.back().index;
  }
  void enter(bool isObject) {
    leaf();
    frames_.push_back({isObject, {}, -1, {}});
  }
  std::string pointerTo(size_t depth) const {
    std::string p;
    for (size_t i = 0; i < depth; ++i)
      p += "/" + (frames_[i].isObject ? cut(frames_[i].key, kMaxQuote) : std::to_string(frames_[i].index));
    return p.empty() ? "the top-level object" : "the object at " + p;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Frame> frames_;
  std::string duplicate_;
};

/// Parses a document; on failure sets error to "label:line:column: message" (the position where known).
bool parseDocument(const std::string& text, const std::string& label, json& out, std::string& error) {
  if (size_t deep = tooDeepAt(text); deep != std::string::npos) {
    error = at(label, positionOf(text, deep)) + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  try {
    UniqueKeysBuilder builder(out);
    if (json::sax_parse(text, &builder)) return true;
    error = label + ": " + builder.duplicate();
    return false;
  } catch (const json::parse_error& e) {
    error = at(label, positionOf(text, e.byte > 0 ? e.byte - 1 : 0)) + ": " + parserMessage(e.what());
  } catch (const json::exception& e) {
    // Number overflow and the like carry no offset; find the quoted token instead.
    std::string msg = parserMessage(e.what());
    auto q1 = msg.find('\''), q2 = msg.rfind('\'');
    size_t pos = std::string::npos;
    if (q1 != std::string::npos && q2 > q1 + 1) pos = text.find(msg.substr(q1 + 1, q2 - q1 - 1));
    error = (pos == std::string::npos ? label : at(label, positionOf(text, pos))) + ": " + msg;
  }
  return false;
}

/// A file's name for messages: relative to the assets folder when inside it.
std::string labelOf(const fs::path& file, const fs::path& assetsRoot) {
  if (!assetsRoot.empty()) {
    std::error_code ec;
    fs::path rel = fs::weakly_canonical(file, ec).lexically_relative(fs::weakly_canonical(assetsRoot, ec));
    if (!ec && !rel.empty() && *rel.begin() != "..") return rel.generic_string();
  }
  return file.string();
}

/// Templates built from one set of definitions (a scene's own, or a template file's).
struct TemplateSet {
  uint64_t id = nextId();
  std::string source;  // the definitions they were built from (and the sets they name), as dumped JSON
  std::vector<std::pair<std::string, Handle<GameObject>>> roots;
  /// True while every template tree still exists (they end with their engine).
  bool alive() const {
    for (const auto& r : roots)
      if (!r.second) return false;
    return true;
  }
  const Handle<GameObject>* find(const std::string& name) const {
    for (const auto& r : roots)
      if (r.first == name) return &r.second;
    return nullptr;
  }
  static uint64_t nextId() {
    static uint64_t last = 0;
    return ++last;
  }
};

/// Templates outlive the scenes that name them (a component may hold one), so
/// they are kept per file for the engine's life and rebuilt only when their
/// definitions change or their engine has gone.
std::unordered_map<std::string, std::shared_ptr<TemplateSet>>& templateCache() {
  static std::unordered_map<std::string, std::shared_ptr<TemplateSet>> cache;
  return cache;
}

/// Objects by their path from the root, built on the first reference.
class PathIndex {
 public:
  explicit PathIndex(std::vector<GameObject*> roots) : roots_(std::move(roots)) {}
  /// The object at path; matches gets how many objects have that path.
  GameObject* find(const std::string& path, int& matches) {
    if (!built_) build();
    auto it = map_.find(path);
    matches = it == map_.end() ? 0 : it->second.second;
    return it == map_.end() ? nullptr : it->second.first;
  }

 private:
  void build() {
    built_ = true;
    std::vector<std::pair<GameObject*, std::string>> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back({*it, (*it)->name()});
    while (!stack.empty()) {
      auto [g, path] = std::move(stack.back());
      stack.pop_back();
      auto& slot = map_[path];
      if (slot.second++ == 0) slot.first = g;
      const auto& kids = g->transform().children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        stack.push_back({&(*it)->gameObject(), path + "/" + (*it)->gameObject().name()});
    }
  }
  std::vector<GameObject*> roots_;
  std::unordered_map<std::string, std::pair<GameObject*, int>> map_;
  bool built_ = false;
};

/// A component built in the first pass whose fields the second pass reads.
struct PendingFields {
  Component* component;
  const json* fields;
  PathIndex* index;
  std::string templateName;
};

const char* const kObjectMembers[] = {"name", "active", "tag", "position", "rotation", "scale", "components", "children"};
const char* const kInstanceMembers[] = {"template", "name", "active", "position", "rotation", "scale", "overrides",
                                        "children"};

/// Builds one scene file (and the templates it uses) and reads every field; throws Refusal.
class Builder final : public FieldContext {
 public:
  explicit Builder(Engine& engine) : engine_(engine) {}

  void loadScene(const fs::path& file, const std::string& label, Scene& scene) {
    file_ = label;
    json doc = parse(file, label);
    if (!doc.is_object()) refuse("a scene file must be a JSON object");
    for (const auto& [key, _] : doc.items())
      if (key != "name" && key != "templateFiles" && key != "templates" && key != "objects" && key != "$schema")
        refuse("unknown member '" + key + "' of the scene file");
    auto name = doc.find("name");
    if (name == doc.end() || !name->is_string() || name->get<std::string>().empty())
      refuse("the scene file needs a \"name\" string");
    scene.name = name->get<std::string>();

    // Template files first: the scene's own templates may name theirs.
    if (auto tf = doc.find("templateFiles"); tf != doc.end()) {
      if (!tf->is_array()) refuse("\"templateFiles\" must be an array of asset paths");
      for (size_t i = 0; i < tf->size(); ++i) {
        const json& p = (*tf)[i];
        if (!p.is_string()) refuse("templateFiles[" + std::to_string(i) + "]: expected an asset path, got " + quote(p));
        std::string err;
        fs::path tfile = engine_.assets().resolve(p.get<std::string>(), err);
        if (tfile.empty()) refuse("templateFiles[" + std::to_string(i) + "]: " + err);
        scopes_.push_back(templateFile(tfile, label));
        file_ = label;
      }
    }
    if (auto t = doc.find("templates"); t != doc.end()) {
      auto own = templateSet("scene:" + label, *t, scopes_);
      scopes_.insert(scopes_.begin(), own);
    }

    auto objects = doc.find("objects");
    if (objects == doc.end()) return;
    if (!objects->is_array()) refuse("\"objects\" must be an array");
    std::vector<PendingFields> pending;
    for (const auto& o : *objects) {
      buildTree(o, nullptr, &scene, false, "GameObject", "", nullptr, pending);
    }
    PathIndex index(sceneRoots_);
    for (auto& p : pending) p.index = &index;
    readFields(pending);
  }

  /// Removes everything this builder made (the load was refused).
  void discard(Scene& scene) {
    for (GameObject* g : sceneRoots_) std::erase(scene.roots, g);
    engine_.discardDormant(sceneRoots_);
    sceneRoots_.clear();
    auto& cache = templateCache();
    for (const auto& [key, set] : newSets_) {
      for (auto& [_, root] : set->roots)
        if (GameObject* g = root.get()) engine_.discardDormant(*g);
      if (auto it = cache.find(key); it != cache.end() && it->second == set) cache.erase(it);
    }
    newSets_.clear();
  }

  // --- FieldContext ---
  GameObject* object(const json& j) override {
    if (!j.is_string()) fail("expected an object path \"Root/Child\", got " + quote(j));
    int matches = 0;
    GameObject* g = index_ ? index_->find(j.get<std::string>(), matches) : nullptr;
    const char* within = templateName_.empty() ? "this scene" : "this template";
    if (matches == 0) fail("no object at path '" + j.get<std::string>() + "' in " + std::string(within));
    if (matches > 1)
      fail("path '" + j.get<std::string>() + "' names " + std::to_string(matches) + " objects in " + within);
    return g;
  }
  TemplateRef templateRef(const json& j) override {
    if (!j.is_string()) fail("expected a template name, got " + quote(j));
    std::string name = j.get<std::string>();
    for (const auto& set : scopes_)
      if (const Handle<GameObject>* h = set->find(name)) return TemplateRef{*h, name};
    fail("no template named '" + name + "' in this file or its template files");
  }
  SpriteRef sprite(const json& j) override {
    if (!j.is_string()) fail("expected a sprite asset path, got " + quote(j));
    std::string err;
    SpriteRef s = engine_.assets().sprite(j.get<std::string>(), err);
    if (!s) fail(err);
    return s;
  }
  ClipRef clip(const json& j) override {
    if (!j.is_string()) fail("expected a clip asset path, got " + quote(j));
    std::string err;
    ClipRef c = engine_.assets().clip(j.get<std::string>(), err);
    if (!c) fail(err);
    return c;
  }

 private:
  [[noreturn]] void refuse(const std::string& message) {
    throw Refusal{cut(where() + ": " + message, kMaxMessage)};
  }

  std::string where() const {
    std::string s = file_;
    if (!templateName_.empty()) s += ": template '" + templateName_ + "'";
    if (object_) s += ": object '" + object_->path() + "'";
    else if (!objectText_.empty()) s += ": " + objectText_;
    if (!component_.empty()) s += ", component '" + component_ + "'";
    if (!field_.empty()) s += ", field '" + field_ + "'";
    return s;
  }

  void clearPlace() {
    object_ = nullptr;
    objectText_.clear();
    component_.clear();
    field_.clear();
  }

  json parse(const fs::path& file, const std::string& label) {
    std::string text, err;
    if (!readText(file, text, err)) refuse(err);
    json doc;
    if (!parseDocument(text, label, doc, err)) throw Refusal{cut(prefix_ + err, kMaxMessage)};
    return doc;
  }

  std::shared_ptr<TemplateSet> templateFile(const fs::path& file, const std::string& sceneLabel) {
    std::string label = labelOf(file, engine_.assets().root());
    std::string savedPrefix = prefix_;
    prefix_ = sceneLabel + ": template file ";
    file_ = prefix_ + label;
    json doc = parse(file, label);
    if (!doc.is_object()) refuse("a template file must be a JSON object {\"templates\": {...}}");
    for (const auto& [key, _] : doc.items())
      if (key != "templates" && key != "$schema") refuse("unknown member '" + key + "' of the template file");
    auto t = doc.find("templates");
    if (t == doc.end()) refuse("a template file needs a \"templates\" object");
    auto set = templateSet("file:" + label, *t, {});
    prefix_ = savedPrefix;
    return set;
  }

  /// The templates of one set of definitions, from the cache or built now; references resolve within scopes plus the set itself.
  std::shared_ptr<TemplateSet> templateSet(const std::string& key, const json& defs,
                                           std::vector<std::shared_ptr<TemplateSet>> scopes) {
    if (!defs.is_object()) refuse("\"templates\" must be an object of named objects");
    // Rebuilt when the definitions change, or when a set they may name has been rebuilt.
    std::string source = defs.dump();
    for (const auto& scope : scopes) source += " " + std::to_string(scope->id);
    auto& cache = templateCache();
    if (auto it = cache.find(key); it != cache.end() && it->second->source == source && it->second->alive())
      return it->second;

    auto set = std::make_shared<TemplateSet>();
    set->source = std::move(source);
    std::vector<PendingFields> pending;
    std::vector<std::unique_ptr<PathIndex>> indexes;
    size_t firstRoot = templateRoots_.size();
    auto savedScopes = std::move(scopes_);
    scopes_ = std::move(scopes);
    scopes_.insert(scopes_.begin(), set);
    try {
      std::vector<std::string> sources;
      for (const std::string& name : instanceOrder(defs, sources)) {
        const json& def = defs[name];
        templateName_ = name;
        size_t first = pending.size();
        GameObject& root = buildTree(def, nullptr, nullptr, true, name, "", nullptr, pending);
        set->roots.push_back({name, Handle<GameObject>(&root)});
        indexes.push_back(std::make_unique<PathIndex>(std::vector<GameObject*>{&root}));
        for (size_t i = first; i < pending.size(); ++i) {
          pending[i].index = indexes.back().get();
          pending[i].templateName = name;
        }
        // A template that others of this set are built from needs its fields before it is cloned.
        if (std::find(sources.begin(), sources.end(), name) != sources.end()) {
          std::vector<PendingFields> own(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
          pending.resize(first);
          readFields(own);
        }
      }
      readFields(pending);
    } catch (const Refusal&) {
      for (size_t i = firstRoot; i < templateRoots_.size(); ++i) engine_.discardDormant(*templateRoots_[i]);
      templateRoots_.resize(firstRoot);
      throw;
    }
    templateName_.clear();
    scopes_ = std::move(savedScopes);
    cache[key] = set;
    newSets_.push_back({key, set});
    return set;
  }

  Vec3 readVec3(const json& j, const char* member) {
    field_ = member;
    if (!j.is_array() || j.size() != 3) refuse("expected [x, y, z], got " + quote(j));
    float v[3];
    for (size_t i = 0; i < 3; ++i) {
      try {
        v[i] = readFloat(j[i], *this);
      } catch (const FieldError& e) {
        refuse(e.what());
      }
    }
    field_.clear();
    return {v[0], v[1], v[2]};
  }

  GameObject& buildTree(const json& j, Transform* parent, Scene* scene, bool asTemplate, const std::string& defaultName,
                        const std::string& parentPath, GameObject* parentObject,
                        std::vector<PendingFields>& pending) {
    clearPlace();
    if (parentObject) objectText_ = "a child of '" + parentObject->path() + "'";
    if (!j.is_object()) refuse("an object must be a JSON object, got " + quote(j));
    if (j.contains("template")) return buildInstance(j, parent, scene, asTemplate, defaultName, parentPath, pending);
    std::string name = defaultName;
    if (auto n = j.find("name"); n != j.end()) {
      if (!n->is_string()) refuse("\"name\" must be a string, got " + quote(*n));
      name = n->get<std::string>();
    }
    for (const auto& [key, _] : j.items()) {
      bool known = false;
      for (const char* m : kObjectMembers) known = known || key == m;
      if (!known) {
        objectText_ = "object '" + (parentPath.empty() ? name : parentPath + "/" + name) + "'";
        refuse("unknown member '" + key + "'");
      }
    }
    GameObject& go = engine_.createDormant(name, parent, scene, asTemplate);
    if (!parent) (asTemplate ? templateRoots_ : sceneRoots_).push_back(&go);
    object_ = &go;

    if (auto a = j.find("active"); a != j.end()) {
      field_ = "active";
      if (!a->is_boolean()) refuse("expected true or false, got " + quote(*a));
      field_.clear();
      go.setActive(a->get<bool>());
    }
    if (auto t = j.find("tag"); t != j.end()) {
      field_ = "tag";
      if (!t->is_string()) refuse("expected a string, got " + quote(*t));
      field_.clear();
      go.setTag(t->get<std::string>());
    }
    if (auto p = j.find("position"); p != j.end()) go.transform().setLocalPosition(readVec3(*p, "position"));
    if (auto r = j.find("rotation"); r != j.end()) go.transform().setLocalEulerAngles(readVec3(*r, "rotation"));
    if (auto s = j.find("scale"); s != j.end()) go.transform().setLocalScale(readVec3(*s, "scale"));

    if (auto comps = j.find("components"); comps != j.end()) {
      if (!comps->is_array()) refuse("\"components\" must be an array");
      std::vector<Component*> claimed;
      for (size_t i = 0; i < comps->size(); ++i) {
        const json& c = (*comps)[i];
        component_ = "#" + std::to_string(i);
        if (!c.is_object()) refuse("a component must be a JSON object {\"type\", \"fields\"}, got " + quote(c));
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) refuse("a component needs a \"type\" string");
        component_ = type->get<std::string>();
        for (const auto& [key, _] : c.items())
          if (key != "type" && key != "enabled" && key != "fields") refuse("unknown member '" + key + "' of the component");
        const TypeInfo* info = TypeRegistry::get().find(component_);
        if (!info) refuse("unknown component type '" + component_ + "'");
        if (!info->factory) refuse("component type '" + component_ + "' is abstract and cannot be added");
        auto fields = c.find("fields");
        if (fields != c.end() && !fields->is_object()) refuse("\"fields\" must be an object, got " + quote(*fields));
        auto enabled = c.find("enabled");
        if (enabled != c.end() && !enabled->is_boolean()) refuse("\"enabled\" must be true or false, got " + quote(*enabled));

        // A type listed after one that requires it takes over the one added for the requirement.
        Component* comp = nullptr;
        for (const auto& existing : go.components())
          if (&existing->type() == info && std::find(claimed.begin(), claimed.end(), existing.get()) == claimed.end())
            comp = existing.get();
        if (!comp) comp = &go.addComponent(*info);
        claimed.push_back(comp);
        if (enabled != c.end()) comp->setEnabled(enabled->get<bool>());
        if (fields != c.end()) pending.push_back({comp, &*fields, nullptr, templateName_});
      }
      component_.clear();
    }

    if (auto kids = j.find("children"); kids != j.end()) {
      if (!kids->is_array()) refuse("\"children\" must be an array");
      std::string path = go.path();
      for (const auto& k : *kids) buildTree(k, &go.transform(), nullptr, asTemplate, "GameObject", path, &go, pending);
      clearPlace();
      object_ = &go;
    }
    return go;
  }

  // --- template instances ---
  // An object naming a template is a clone of it, with its own name, placement,
  // active flag and field overrides, and children added after the template's:
  //   {"template": "Board", "name": "Board", "position": [0, 1, 0], "active": true,
  //    "overrides": {"SoundManager.Button_Code": 2, "Icon:Image.sprite": "sprites/x.png",
  //                  "Icon/Mark:active": false, "Icon:position": [0, 1, 0]},
  //    "children": [<object>...]}
  // An override key is [path inside the instance ":"] member, where member is
  // "Type.field", "Type.enabled", "active", "position", "rotation" or "scale"; the path is
  // relative to the instance's root (none: the root itself), and Type names the
  // object's first component of that type (or a subtype).

  GameObject& buildInstance(const json& j, Transform* parent, Scene* scene, bool asTemplate,
                            const std::string& defaultName, const std::string& parentPath,
                            std::vector<PendingFields>& pending) {
    const json& t = j["template"];
    std::string name;
    if (auto n = j.find("name"); n != j.end()) {
      if (!n->is_string()) refuse("\"name\" must be a string, got " + quote(*n));
      name = n->get<std::string>();
    }
    if (!t.is_string()) refuse("\"template\" must be a template name, got " + quote(t));
    const std::string templateName = t.get<std::string>();
    // A template's root defaults to that template's name, any other instance to the name of the root it clones.
    bool named = !name.empty() || (asTemplate && !parent);
    if (name.empty()) name = asTemplate && !parent ? defaultName : templateName;
    objectText_ = "object '" + (parentPath.empty() ? name : parentPath + "/" + name) + "'";
    for (const auto& [key, _] : j.items())
      if (std::find(std::begin(kInstanceMembers), std::end(kInstanceMembers), key) == std::end(kInstanceMembers))
        refuse("unknown member '" + key + "' of a template instance");
    GameObject* original = nullptr;
    for (const auto& set : scopes_)
      if (const Handle<GameObject>* h = set->find(templateName)) original = h->get();
    if (!original) refuse("no template named '" + templateName + "' in this file or its template files");

    GameObject& go = cloneDormant(*original, parent, scene, asTemplate);
    if (!parent) (asTemplate ? templateRoots_ : sceneRoots_).push_back(&go);
    if (named) go.setName(name);
    object_ = &go;
    applyPlacement(go, j);

    if (auto o = j.find("overrides"); o != j.end()) {
      field_ = "overrides";
      if (!o->is_object()) refuse("expected an object of \"[path:]member\": value, got " + quote(*o));
      field_.clear();
      for (const auto& [key, value] : o->items()) applyOverride(go, templateName, key, value, pending);
      clearPlace();
      object_ = &go;
    }
    if (auto kids = j.find("children"); kids != j.end()) {
      if (!kids->is_array()) refuse("\"children\" must be an array");
      std::string path = go.path();
      for (const auto& k : *kids) buildTree(k, &go.transform(), nullptr, asTemplate, "GameObject", path, &go, pending);
      clearPlace();
      object_ = &go;
    }
    return go;
  }

  /// A dormant copy of a template's tree, with every component and its settings; references inside the tree
  /// follow the copy. Built like any loaded object, so that it wakes with the scene.
  GameObject& cloneDormant(const GameObject& original, Transform* parent, Scene* scene, bool asTemplate) {
    CloneMap map;
    std::function<GameObject&(const GameObject&, Transform*, Scene*)> copy =
        [&](const GameObject& src, Transform* under, Scene* into) -> GameObject& {
      GameObject& dst = engine_.createDormant(src.name(), under, into, asTemplate);
      map.pairs.push_back({&src, &dst});
      dst.setTag(src.tag());
      dst.setActive(src.activeSelf());
      dst.transform().setLocalPosition(src.transform().localPosition());
      dst.transform().setLocalRotation(src.transform().localRotation());
      dst.transform().setLocalScale(src.transform().localScale());
      std::vector<Component*> claimed;
      for (const auto& c : src.components()) {
        if (c->isDestroying()) continue;
        // A component added for the requirement of an earlier one stands for the original's own.
        Component* made = nullptr;
        for (const auto& existing : dst.components())
          if (&existing->type() == &c->type() &&
              std::find(claimed.begin(), claimed.end(), existing.get()) == claimed.end())
            made = existing.get();
        if (!made) made = &dst.addComponent(c->type());
        claimed.push_back(made);
        made->setEnabled(c->enabled());
        map.pairs.push_back({c.get(), made});
      }
      for (const Transform* t : src.transform().children())
        if (!t->gameObject().isDestroying()) copy(t->gameObject(), &dst.transform(), nullptr);
      return dst;
    };
    GameObject& root = copy(original, parent, parent ? nullptr : scene);
    // Fields are copied once the whole tree exists, so references inside it follow the copy.
    for (const auto& [src, dst] : map.pairs)
      if (const auto* from = dynamic_cast<const Component*>(src))
        from->type().copyFields(*from, *static_cast<Component*>(dst), map);
    return root;
  }

  /// Sets the active flag and placement members present in j on go.
  void applyPlacement(GameObject& go, const json& j) {
    if (auto a = j.find("active"); a != j.end()) {
      field_ = "active";
      if (!a->is_boolean()) refuse("expected true or false, got " + quote(*a));
      field_.clear();
      go.setActive(a->get<bool>());
    }
    if (auto p = j.find("position"); p != j.end()) go.transform().setLocalPosition(readVec3(*p, "position"));
    if (auto r = j.find("rotation"); r != j.end()) go.transform().setLocalEulerAngles(readVec3(*r, "rotation"));
    if (auto s = j.find("scale"); s != j.end()) go.transform().setLocalScale(readVec3(*s, "scale"));
  }

  /// Applies one override of an instance: placement and the active flag at once, fields with the other fields.
  void applyOverride(GameObject& root, const std::string& templateName, const std::string& key, const json& value,
                     std::vector<PendingFields>& pending) {
    clearPlace();
    object_ = &root;
    field_ = "overrides";
    auto fail = [&](const std::string& why) { refuse("override '" + key + "': " + why); };
    std::string path, member = key;
    if (auto colon = key.rfind(':'); colon != std::string::npos) {
      path = key.substr(0, colon);
      member = key.substr(colon + 1);
      if (path.empty()) fail("the path before ':' is empty");
    }
    GameObject* target = &root;
    for (size_t start = 0; !path.empty() && start <= path.size();) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      target = target->findChild(std::string_view(path).substr(start, end - start));
      if (!target) fail("no object '" + path + "' in the template '" + templateName + "'");
      start = end + 1;
    }
    object_ = target;
    if (member == "active" || member == "position" || member == "rotation" || member == "scale") {
      field_.clear();
      applyPlacement(*target, json{{member, value}});
      return;
    }
    auto dot = member.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == member.size())
      fail("expected \"Type.field\", \"active\", \"position\", \"rotation\" or \"scale\" after the path");
    std::string typeName = member.substr(0, dot), fieldName = member.substr(dot + 1);
    const TypeInfo* info = TypeRegistry::get().find(typeName);
    if (!info) fail("unknown component type '" + typeName + "'");
    Component* comp = nullptr;
    for (const auto& c : target->components())
      if (!comp && info->isInstance(*c)) comp = c.get();
    if (!comp) fail("object '" + target->path() + "' has no " + typeName + " component");
    const FieldInfo* f = comp->type().field(fieldName);
    if (!f && fieldName == "enabled") {
      if (!value.is_boolean()) fail("expected true or false, got " + quote(value));
      comp->setEnabled(value.get<bool>());
      return;
    }
    if (!f || f->hidden) fail(comp->type().name + " has no field '" + fieldName + "'");
    // Read with the scene's other fields, so references resolve like theirs; the place names the field.
    overrideFields_.push_back(json{{fieldName, value}});
    pending.push_back({comp, &overrideFields_.back(), nullptr, templateName_});
    field_.clear();
  }

  /// The template names of a set of definitions, each after the templates of the same set it is built from
  /// (which sources lists).
  std::vector<std::string> instanceOrder(const json& defs, std::vector<std::string>& sources) {
    std::vector<std::string> order;
    std::vector<std::string> visiting;
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
      if (std::find(order.begin(), order.end(), name) != order.end()) return;
      if (std::find(visiting.begin(), visiting.end(), name) != visiting.end()) {
        std::string chain;
        for (const auto& v : visiting) chain += "'" + v + "' -> ";
        templateName_ = name;
        refuse("template is built from itself: " + chain + "'" + name + "'");
      }
      visiting.push_back(name);
      std::function<void(const json&)> scan = [&](const json& o) {
        if (!o.is_object()) return;
        if (auto t = o.find("template"); t != o.end() && t->is_string() && defs.contains(t->get<std::string>())) {
          visit(t->get<std::string>());
          sources.push_back(t->get<std::string>());
        }
        if (auto kids = o.find("children"); kids != o.end() && kids->is_array())
          for (const auto& k : *kids) scan(k);
      };
      scan(defs[name]);
      visiting.pop_back();
      order.push_back(name);
    };
    for (const auto& [name, _] : defs.items()) visit(name);
    return order;
  }

  void readFields(const std::vector<PendingFields>& pending) {
    for (const auto& p : pending) {
      clearPlace();
      object_ = &p.component->gameObject();
      templateName_ = p.templateName;
      component_ = p.component->type().name;
      index_ = p.index;
      for (const auto& [key, value] : p.fields->items()) {
        field_ = key;
        const FieldInfo* f = p.component->type().field(key);
        if (!f || f->hidden) refuse(component_ + " has no field '" + key + "'");
        try {
          f->read(*p.component, value, *this);
        } catch (const FieldError& e) {
          refuse(e.what());
        } catch (const std::exception& e) {
          refuse(e.what());
        }
      }
    }
    clearPlace();
    index_ = nullptr;
  }

  Engine& engine_;
  std::string file_;    // the file being read, for messages
  std::string prefix_;  // what leads to it (a template file names the scene that uses it)
  std::string templateName_;
  GameObject* object_ = nullptr;
  std::string objectText_;
  std::string component_;
  std::string field_;
  PathIndex* index_ = nullptr;
  std::vector<GameObject*> sceneRoots_;
  std::vector<GameObject*> templateRoots_;  // template roots built by this load, in order
  std::vector<std::shared_ptr<TemplateSet>> scopes_;  // template lookup order
  std::vector<std::pair<std::string, std::shared_ptr<TemplateSet>>> newSets_;
  std::deque<json> overrideFields_;  // the instances' field overrides, read with the other fields
};

bool loadSceneFile(Engine& engine, const fs::path& file, const std::string& label, Scene& scene) {
  registerRuntimeTypes();
  Builder builder(engine);
  try {
    builder.loadScene(file, label, scene);
    return true;
  } catch (const Refusal& r) {
    builder.discard(scene);
    Log::error("scene refused: " + r.message);
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- scene list

namespace {

/// Reads a scene file only as far as its top-level "name", building nothing.
class NameReader {
 public:
  bool null() { return leaf(); }
  bool boolean(bool) { return leaf(); }
  bool number_integer(json::number_integer_t) { return leaf(); }
  bool number_unsigned(json::number_unsigned_t) { return leaf(); }
  bool number_float(json::number_float_t, const std::string&) { return leaf(); }
  bool binary(json::binary_t&) { return leaf(); }
  bool string(std::string& v) {
    if (depth_ == 1 && atName_) {
      name = std::move(v);
      return false;  // found: the rest of the file is read when the scene is loaded
    }
    return leaf();
  }
  bool start_object(std::size_t) { return enter(); }
  bool start_array(std::size_t) {
    if (depth_ == 0) return stop("must be a JSON object");
    return enter();
  }
  bool end_object() { --depth_; return true; }
  bool end_array() { --depth_; return true; }
  bool key(std::string& k) {
    atName_ = depth_ == 1 && k == "name";
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t pos, const std::string&, const Exception& ex) {
    errorAt = pos;
    problem = parserMessage(ex.what());
    return false;
  }

  std::optional<std::string> name;
  std::string problem;
  std::size_t errorAt = 0;  // byte offset of a syntax error, when known (not 0)

 private:
  bool leaf() { return depth_ == 0 ? stop("must be a JSON object") : !(depth_ == 1 && atName_) || stop("has a \"name\" that is not a string"); }
  bool enter() {
    if (depth_ == 1 && atName_) return stop("has a \"name\" that is not a string");
    if (++depth_ > kMaxDepth) return stop("is nested deeper than " + std::to_string(kMaxDepth) + " levels");
    return true;
  }
  bool stop(std::string why) {
    problem = std::move(why);
    return false;
  }
  int depth_ = 0;
  bool atName_ = false;
};

/// The line and column of a byte offset of a file.
TextPos positionInFile(const fs::path& file, std::size_t offset) {
  std::ifstream in(file, std::ios::binary);
  TextPos p;
  char c;
  for (std::size_t i = 0; i < offset && in.get(c); ++i) {
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

/// A scene file's name, read without building its document; false with error set when there is none.
bool readSceneName(const fs::path& file, const std::string& label, std::string& name, std::string& error) {
  if (std::string why = fileProblem(file); !why.empty()) {
    error = label + ": file " + why;
    return false;
  }
  if (std::string why = sizeProblem(file); !why.empty()) {
    error = label + ": " + why;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = label + ": file cannot be read";
    return false;
  }
  NameReader reader;
  try {
    json::sax_parse(in, &reader);
  } catch (const json::exception& e) {
    reader.problem = parserMessage(e.what());
  }
  if (reader.name && !reader.name->empty()) {
    name = std::move(*reader.name);
    return true;
  }
  if (reader.errorAt > 0) error = at(label, positionInFile(file, reader.errorAt - 1)) + ": " + reader.problem;
  else if (!reader.problem.empty()) error = label + " " + reader.problem;
  else error = label + " has no \"name\" string";
  return false;
}

}  // namespace

std::unique_ptr<SceneLoader> SceneLoader::open(const fs::path& assetsDir, std::string& error) {
  const std::string label = kListPath;
  std::string text, err;
  const Assets assets(assetsDir);
  fs::path listFile = assets.resolve(kListPath, err);
  if (listFile.empty() || !readText(listFile, text, err)) {
    error = "scene list " + label + " under '" + assetsDir.string() + "': " + err;
    return nullptr;
  }
  json doc;
  if (!parseDocument(text, label, doc, err)) {
    error = "scene list " + err;
    return nullptr;
  }
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    error = "scene list " + label + ": expected {\"scenes\": [\"file.json\", ...]}";
    return nullptr;
  }
  for (const auto& [key, _] : doc.items())
    if (key != "scenes" && key != "$schema") {
      error = "scene list " + label + ": unknown member '" + key + "'";
      return nullptr;
    }
  const json& list = doc["scenes"];
  if (list.empty()) {
    error = "scene list " + label + ": lists no scenes";
    return nullptr;
  }
  std::vector<Entry> entries;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string place = "scene list " + label + ": entry " + std::to_string(i);
    if (!list[i].is_string()) {
      error = place + ": expected a scene file name, got " + quote(list[i]);
      return nullptr;
    }
    std::string name = list[i].get<std::string>();
    place += " '" + name + "'";
    fs::path file = assets.resolveIn("scenes", name, err);
    if (file.empty()) {
      error = place + ": " + err;
      return nullptr;
    }
    std::string entryLabel = "scenes/" + fs::path(name).generic_string();
    std::string sceneName;
    if (!readSceneName(file, entryLabel, sceneName, err)) {
      error = place + ": " + err;
      return nullptr;
    }
    for (size_t k = 0; k < entries.size(); ++k)
      if (entries[k].name == sceneName) {
        error = place + ": scene name '" + sceneName + "' is already used by entry " + std::to_string(k);
        return nullptr;
      }
    entries.push_back({entryLabel, sceneName});
  }
  return std::unique_ptr<SceneLoader>(new SceneLoader(assetsDir, std::move(entries)));
}

std::string SceneLoader::name(int index) const {
  return index >= 0 && index < count() ? entries_[static_cast<size_t>(index)].name : std::string();
}

std::string SceneLoader::file(int index) const {
  return index >= 0 && index < count() ? entries_[static_cast<size_t>(index)].file : std::string();
}

int SceneLoader::indexOf(std::string_view n) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == n) return static_cast<int>(i);
  return -1;
}

bool SceneLoader::build(Engine& engine, int index, Scene& scene) {
  if (index < 0 || index >= count()) {
    Log::error("cannot build scene " + std::to_string(index) + ": the scene list has " + std::to_string(count()) +
               " scenes");
    return false;
  }
  const Entry& e = entries_[static_cast<size_t>(index)];
  // Checked again: the file or a link on its way may have changed since the list was read.
  std::string err;
  fs::path file = Assets(assetsDir_).resolve(e.file, err);
  if (file.empty()) {
    Log::error("scene refused: " + e.file + ": " + err);
    return false;
  }
  return loadSceneFile(engine, file, e.file, scene);
}

bool SceneLoader::loadFile(Engine& engine, const fs::path& file, Scene& scene) {
  return loadSceneFile(engine, file, labelOf(file, engine.assets().root()), scene);
}

}  // namespace rt
