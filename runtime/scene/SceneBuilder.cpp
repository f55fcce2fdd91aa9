/*
 * Builds dormant game objects from a scene's JSON, for its templates and for its own objects. The
 * work has two passes: the first creates the trees and queues each component's fields as Pending,
 * the second reads those fields, when the objects they refer to exist. Templates are built in an
 * order that puts a template before those cloned from it, and their sets are kept in a library for
 * reuse. A bad document ends in a refusal that carries its place; the roots and new sets recorded
 * on the way let discard() take out what was built.
 */
#include "runtime/scene/SceneBuilder.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "runtime/Engine.h"
#include "runtime/assets/Assets.h"
#include "runtime/core/Reflection.h"

namespace rt {

using nlohmann::json;
using scenedoc::quote;

namespace {

/// Objects by their path from the root, built on the first reference.
class PathIndex {
 public:
  // The tree is walked at the first find() and not again, so objects must have their final names
  // and parents by then.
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
      // The first object met keeps the slot and later ones only raise the count, so two objects at
      // "Root/A" give matches = 2 and the caller can refuse the ambiguity. Children go onto the
      // stack in reverse, which makes the first child the next one visited.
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

const char* const kObjectMembers[] = {"name", "active", "tag", "position", "rotation", "scale", "components", "children"};
const char* const kInstanceMembers[] = {"template", "name", "active", "position", "rotation", "scale", "overrides",
                                        "children"};

/// Reads field values for one component: references resolve in its tree's index and scope.
class FieldReader final : public FieldContext {
 public:
  FieldReader(Engine& engine, const TemplateScope& scope, PathIndex* index, bool inTemplate)
      : engine_(engine), scope_(scope), index_(index), inTemplate_(inTemplate) {}

  GameObject* object(const json& j) override {
    if (!j.is_string()) fail("expected an object path \"Root/Child\", got " + quote(j));
    int matches = 0;
    // Without an index matches stays 0, so the reference is refused as not found.
    GameObject* g = index_ ? index_->find(j.get<std::string>(), matches) : nullptr;
    const char* within = inTemplate_ ? "this template" : "this scene";
    if (matches == 0) fail("no object at path '" + j.get<std::string>() + "' in " + std::string(within));
    if (matches > 1)
      fail("path '" + j.get<std::string>() + "' names " + std::to_string(matches) + " objects in " + within);
    return g;
  }
  TemplateRef templateRef(const json& j) override {
    if (!j.is_string()) fail("expected a template name, got " + quote(j));
    std::string name = j.get<std::string>();
    if (const TemplateSet::Entry* e = scope_.find(name)) return TemplateRef{e->root, name};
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
  Engine& engine_;
  const TemplateScope& scope_;
  PathIndex* index_;
  bool inTemplate_;
};

Vec3 readVec3(const json& j, const ScenePlace& at) {
  // Exactly three numbers are taken. Errors from readFloat know nothing of the document, so they
  // are raised again at the given place.
  if (!j.is_array() || j.size() != 3) at.refuse("expected [x, y, z], got " + quote(j));
  FieldContext plain;
  float v[3];
  for (size_t i = 0; i < 3; ++i) {
    try {
      v[i] = readFloat(j[i], plain);
    } catch (const FieldError& e) {
      at.refuse(e.what());
    }
  }
  return {v[0], v[1], v[2]};
}

/// The component of a type on go that no earlier entry has claimed (one added for the requirement of an earlier
/// component stands for the entry's own), or null.
Component* unclaimed(GameObject& go, const TypeInfo& type, const std::vector<Component*>& claimed) {
  // Types are compared by address, so a component of a subtype does not count as one of the
  // requested type.
  Component* found = nullptr;
  for (const auto& existing : go.components())
    if (&existing->type() == &type && std::find(claimed.begin(), claimed.end(), existing.get()) == claimed.end())
      found = existing.get();
  return found;
}

}  // namespace

/// A component built in the first pass whose fields the second pass reads.
struct SceneBuilder::Pending {
  Component* component;
  const json* fields;
  PathIndex* index;
  ScenePlace base;  // the file and template the fields are read in
};

/// What every object of one set of trees is built with.
struct SceneBuilder::Tree {
  const TemplateScope& scope;
  bool asTemplate;
  std::vector<Pending>& pending;
  int deepest = 0;  // the instance depth of the deepest instance built
};

// Called before the objects are created. Since objects_ stays at or below the limit, the
// subtraction cannot wrap, whereas adding first could: with 2 places left, a template of 3 objects
// is refused and objects_ keeps its value.
void SceneBuilder::count(std::size_t objects, const ScenePlace& place) {
  if (objects > kMaxObjects - objects_)
    place.refuse("the scene builds more than " + std::to_string(kMaxObjects) +
                 " objects (its templates counted), the most a scene may have");
  objects_ += objects;
}

// Roots are recorded right after their creation, before their members are read, so a tree refused
// halfway can still be found and discarded.
void SceneBuilder::built(GameObject& root, bool asTemplate) { (asTemplate ? templateRoots_ : sceneRoots_).push_back(&root); }

std::shared_ptr<TemplateSet> SceneBuilder::templates(const std::string& key, const std::string& label, const json& defs,
                                                     const TemplateScope& scope, const ScenePlace& place) {
  if (!defs.is_object()) place.refuse("\"templates\" must be an object of named objects");
  // Rebuilt when the definitions change, or when a set they may name has been rebuilt.
  std::string source = defs.dump();
  // An instance copies its template, so a rebuilt outer set makes the clones in this set stale
  // even when this set's own text is the same. The ids of the sets in scope are part of the
  // comparison for that reason.
  for (const auto& s : scope.sets()) source += " " + std::to_string(s->id);
  if (auto kept = library_.reuse(key, source)) return kept;

  auto set = library_.make(label, std::move(source));
  TemplateScope inner = scope;
  // The new set is searched before the outer ones, so a name defined here hides the same name
  // outside. It is added while still empty and fills up as the loop goes on.
  inner.addFirst(set);
  std::vector<Pending> pending;
  std::vector<std::unique_ptr<PathIndex>> indexes;
  size_t firstRoot = templateRoots_.size();
  try {
    std::unordered_set<std::string> sources;
    for (const std::string& name : instanceOrder(defs, sources, place)) {
      const json& def = defs.at(name);
      const ScenePlace at = place.inTemplate(name);
      size_t first = pending.size();
      size_t before = objects_;
      Tree tree{inner, true, pending};
      GameObject& root = buildTree(def, nullptr, nullptr, name, "", nullptr, at, tree);
      // A template without instances has deepest 0 and so depth 1; one holding an instance of it
      // gets deepest 1 and depth 2. The object count is the growth of objects_, which includes the
      // objects of cloned templates.
      TemplateSet::Entry entry{Handle<GameObject>(&root), tree.deepest + 1, objects_ - before};
      if (entry.depth > kMaxInstanceDepth)
        at.refuse("instances nest more than " + std::to_string(kMaxInstanceDepth) +
                  " deep (a template built from a template built from ...)");
      set->add(name, entry);
      // Each template gets its own index, so object paths in it cannot reach another template. The
      // indexes are held by pointer because pending keeps their addresses while the vector grows.
      indexes.push_back(std::make_unique<PathIndex>(std::vector<GameObject*>{&root}));
      for (size_t i = first; i < pending.size(); ++i) pending[i].index = indexes.back().get();
      // A template that others of this set are built from needs its fields before it is cloned.
      if (sources.count(name)) {
        // Cloning copies field values as they are at that moment, so fields still waiting would be
        // missing from every clone. This template's entries are taken off the shared list to be
        // read now; the others wait until the whole set exists, and may name any template in it.
        std::vector<Pending> own(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
        pending.resize(first);
        readFields(own, inner);
      }
    }
    readFields(pending, inner);
  } catch (const Refusal&) {
    // Only roots made by this call are discarded; those before firstRoot belong to sets finished
    // earlier. The set has not yet been given to the library, so nothing there needs undoing.
    for (size_t i = firstRoot; i < templateRoots_.size(); ++i) engine_.discardDormant(*templateRoots_[i]);
    templateRoots_.resize(firstRoot);
    throw;
  }
  library_.keep(key, set);
  // Remembered so that discard() can take back the sets made for a scene that is given up. Reused
  // sets return earlier and are not listed, so they outlive it.
  newSets_.push_back({key, set});
  return set;
}

void SceneBuilder::objects(const json& list, const TemplateScope& scope, const ScenePlace& place, Scene& scene) {
  if (!list.is_array()) place.refuse("\"objects\" must be an array");
  std::vector<Pending> pending;
  Tree tree{scope, false, pending};
  // All trees are built before any field is read, so an object may refer to one that comes later
  // in the list.
  for (const auto& o : list) buildTree(o, nullptr, &scene, "GameObject", "", nullptr, place.base(), tree);
  // The index covers all recorded scene roots, not just those of this list. It is a local, and the
  // pointers to it in pending are used only by the readFields call below.
  PathIndex index(sceneRoots_);
  for (auto& p : pending) p.index = &index;
  readFields(pending, scope);
}

// Undoes the build of a scene. The roots leave scene.roots before the engine discards them, so the
// scene is not left with pointers to discarded objects; roots that this builder did not make stay.
void SceneBuilder::discard(Scene& scene) {
  const std::unordered_set<GameObject*> mine(sceneRoots_.begin(), sceneRoots_.end());
  std::erase_if(scene.roots, [&](GameObject* g) { return mine.count(g) != 0; });
  engine_.discardDormant(sceneRoots_);
  sceneRoots_.clear();
  for (const auto& [key, set] : newSets_) {
    // The handle is asked for its object first, as a template's root may be gone already.
    for (auto& [_, entry] : set->byName)
      if (GameObject* g = entry.root.get()) engine_.discardDormant(*g);
    library_.forget(key, set.get());
  }
  newSets_.clear();
}

GameObject& SceneBuilder::buildTree(const json& j, Transform* parent, Scene* scene, const std::string& defaultName,
                                    const std::string& parentPath, const GameObject* parentObject,
                                    const ScenePlace& base, Tree& tree) {
  // The place grows more exact as more is known: first the parent, then the path the object will
  // have, then the object itself. Children receive base and not the refined place, so each
  // describes itself afresh.
  const ScenePlace here = parentObject ? base.atText("a child of '" + parentObject->path() + "'") : base.base();
  if (!j.is_object()) here.refuse("an object must be a JSON object, got " + quote(j));
  // Instances accept other members and are cloned, so they branch off before the checks for plain
  // objects.
  if (j.contains("template")) return buildInstance(j, parent, scene, defaultName, parentPath, here, base, tree);
  std::string name = defaultName;
  if (auto n = j.find("name"); n != j.end()) {
    if (!n->is_string()) here.refuse("\"name\" must be a string, got " + quote(*n));
    name = n->get<std::string>();
  }
  const ScenePlace named = base.atText("object '" + (parentPath.empty() ? name : parentPath + "/" + name) + "'");
  for (const auto& [key, _] : j.items())
    if (std::find(std::begin(kObjectMembers), std::end(kObjectMembers), key) == std::end(kObjectMembers))
      named.refuse("unknown member '" + key + "'");
  count(1, named);
  GameObject& go = engine_.createDormant(name, parent, scene, tree.asTemplate);
  // A child is reached through its parent, so only roots are recorded.
  if (!parent) built(go, tree.asTemplate);
  const ScenePlace at = base.at(go);

  if (auto a = j.find("active"); a != j.end()) {
    if (!a->is_boolean()) at.withField("active").refuse("expected true or false, got " + quote(*a));
    go.setActive(a->get<bool>());
  }
  if (auto t = j.find("tag"); t != j.end()) {
    if (!t->is_string()) at.withField("tag").refuse("expected a string, got " + quote(*t));
    go.setTag(t->get<std::string>());
  }
  if (auto p = j.find("position"); p != j.end()) go.transform().setLocalPosition(readVec3(*p, at.withField("position")));
  if (auto r = j.find("rotation"); r != j.end()) go.transform().setLocalEulerAngles(readVec3(*r, at.withField("rotation")));
  if (auto s = j.find("scale"); s != j.end()) go.transform().setLocalScale(readVec3(*s, at.withField("scale")));

  if (auto comps = j.find("components"); comps != j.end()) {
    if (!comps->is_array()) at.refuse("\"components\" must be an array");
    std::vector<Component*> claimed;
    for (size_t i = 0; i < comps->size(); ++i) {
      const json& c = (*comps)[i];
      // Until the type is known the component is named by its position, such as "#0" for the
      // first; after that by its type.
      ScenePlace cp = at.withComponent("#" + std::to_string(i));
      if (!c.is_object()) cp.refuse("a component must be a JSON object {\"type\", \"fields\"}, got " + quote(c));
      auto type = c.find("type");
      if (type == c.end() || !type->is_string()) cp.refuse("a component needs a \"type\" string");
      const std::string typeName = type->get<std::string>();
      cp = at.withComponent(typeName);
      for (const auto& [key, _] : c.items())
        if (key != "type" && key != "enabled" && key != "fields") cp.refuse("unknown member '" + key + "' of the component");
      const TypeInfo* info = TypeRegistry::get().find(typeName);
      if (!info) cp.refuse("unknown component type '" + typeName + "'");
      if (!info->factory) cp.refuse("component type '" + typeName + "' is abstract and cannot be added");
      auto fields = c.find("fields");
      if (fields != c.end() && !fields->is_object()) cp.refuse("\"fields\" must be an object, got " + quote(*fields));
      auto enabled = c.find("enabled");
      if (enabled != c.end() && !enabled->is_boolean())
        cp.refuse("\"enabled\" must be true or false, got " + quote(*enabled));

      // A type listed after one that requires it takes over the one added for the requirement.
      Component* comp = unclaimed(go, *info, claimed);
      // If A requires B and the list is A, B, adding A has already brought a B, which the second
      // entry takes instead of adding another. Claiming it makes a further B entry look for a
      // component of its own.
      if (!comp) comp = &go.addComponent(*info);
      claimed.push_back(comp);
      if (enabled != c.end()) comp->setEnabled(enabled->get<bool>());
      // Fields wait for the second pass because they may name objects not built yet. The pointer
      // leads into the scene's JSON.
      if (fields != c.end()) tree.pending.push_back({comp, &*fields, nullptr, base});
    }
  }
  buildChildren(j, go, base, tree);
  return go;
}

void SceneBuilder::buildChildren(const json& j, GameObject& go, const ScenePlace& base, Tree& tree) {
  auto kids = j.find("children");
  if (kids == j.end()) return;
  if (!kids->is_array()) base.at(go).refuse("\"children\" must be an array");
  // The path is taken once for all the children; it serves only the messages, as the parent's
  // transform does the attaching.
  const std::string path = go.path();
  for (const auto& k : *kids) buildTree(k, &go.transform(), nullptr, "GameObject", path, &go, base, tree);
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

GameObject& SceneBuilder::buildInstance(const json& j, Transform* parent, Scene* scene, const std::string& defaultName,
                                        const std::string& parentPath, const ScenePlace& here, const ScenePlace& base,
                                        Tree& tree) {
  const json& t = j["template"];
  std::string name;
  if (auto n = j.find("name"); n != j.end()) {
    if (!n->is_string()) here.refuse("\"name\" must be a string, got " + quote(*n));
    name = n->get<std::string>();
  }
  if (!t.is_string()) here.refuse("\"template\" must be a template name, got " + quote(t));
  const std::string templateName = t.get<std::string>();
  // A template's root defaults to that template's name, any other instance to the name of the root it clones.
  const bool templateRoot = tree.asTemplate && !parent;
  // An empty name counts as none. If the template "Board" has a root called "Panel", an instance
  // without a name keeps "Panel", and the text "Board" chosen below appears only in messages
  // raised before the clone exists.
  const bool named = !name.empty() || templateRoot;
  if (name.empty()) name = templateRoot ? defaultName : templateName;
  const ScenePlace object = base.atText("object '" + (parentPath.empty() ? name : parentPath + "/" + name) + "'");
  for (const auto& [key, _] : j.items())
    if (std::find(std::begin(kInstanceMembers), std::end(kInstanceMembers), key) == std::end(kInstanceMembers))
      object.refuse("unknown member '" + key + "' of a template instance");
  const TemplateSet::Entry* entry = tree.scope.find(templateName);
  GameObject* original = entry ? entry->root.get() : nullptr;
  // Covers both an unknown name and an entry whose root no longer exists.
  if (!original) object.refuse("no template named '" + templateName + "' in this file or its template files");
  // An instance costs as many objects as its template holds: three instances of a 10-object
  // template count 30.
  count(entry->objects, object);
  tree.deepest = std::max(tree.deepest, entry->depth);

  GameObject& go = cloneDormant(*original, parent, scene, tree.asTemplate);
  if (!parent) built(go, tree.asTemplate);
  if (named) go.setName(name);
  const ScenePlace at = base.at(go);
  // Placement comes after the clone and replaces only the members that are written; the rest keep
  // the template's values.
  applyPlacement(go, j, at);

  if (auto o = j.find("overrides"); o != j.end()) {
    if (!o->is_object())
      at.withField("overrides").refuse("expected an object of \"[path:]member\": value, got " + quote(*o));
    for (const auto& [key, value] : o->items()) applyOverride(go, templateName, key, value, base, tree);
  }
  // The instance's own children are built after the overrides, so an override path can reach only
  // objects that came from the template. A child sets its values in its own entry.
  buildChildren(j, go, base, tree);
  return go;
}

// Copies in two steps: the first makes each object with its components and notes every original
// beside its copy, the second copies the fields with that map at hand. Objects and components that
// are being destroyed are left out.
GameObject& SceneBuilder::cloneDormant(const GameObject& original, Transform* parent, Scene* scene, bool asTemplate) {
  CloneMap map;
  GameObject* root = nullptr;
  // Depth first in child order, as the tree reads, without recursion: each entry is an original and where its copy goes.
  std::vector<std::pair<const GameObject*, Transform*>> stack{{&original, parent}};
  while (!stack.empty()) {
    auto [src, under] = stack.back();
    stack.pop_back();
    // Only the first object can be a scene root, and only when it has no parent; the others hang
    // under the copy of their parent.
    GameObject& dst = engine_.createDormant(src->name(), under, root ? nullptr : (parent ? nullptr : scene), asTemplate);
    if (!root) root = &dst;
    map.pairs.push_back({src, &dst});
    dst.setTag(src->tag());
    // The object's own flag is copied, not whether it is active in its hierarchy, so an inactive
    // parent of the original does not switch off the copy.
    dst.setActive(src->activeSelf());
    dst.transform().setLocalPosition(src->transform().localPosition());
    dst.transform().setLocalRotation(src->transform().localRotation());
    dst.transform().setLocalScale(src->transform().localScale());
    std::vector<Component*> claimed;
    for (const auto& c : src->components()) {
      if (c->isDestroying()) continue;
      // A component added for the requirement of an earlier one stands for the original's own.
      Component* made = unclaimed(dst, c->type(), claimed);
      if (!made) made = &dst.addComponent(c->type());
      claimed.push_back(made);
      made->setEnabled(c->enabled());
      map.pairs.push_back({c.get(), made});
    }
    const auto& kids = src->transform().children();
    // Pushed in reverse so that the first child is popped first and the copies are created in the
    // original order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (!(*it)->gameObject().isDestroying()) stack.push_back({&(*it)->gameObject(), &dst.transform()});
  }
  // Fields are copied once the whole tree exists, so references inside it follow the copy.
  for (const auto& [src, dst] : map.pairs)
    if (const auto* from = dynamic_cast<const Component*>(src))
      from->type().copyFields(*from, *static_cast<Component*>(dst), map);
  return *root;
}

// Shared by instances and by overrides, which wrap their single value in an object to get here. A
// missing member leaves the current value alone, and there is no scan for unknown members, so
// callers check the names.
void SceneBuilder::applyPlacement(GameObject& go, const json& j, const ScenePlace& at) {
  if (auto a = j.find("active"); a != j.end()) {
    if (!a->is_boolean()) at.withField("active").refuse("expected true or false, got " + quote(*a));
    go.setActive(a->get<bool>());
  }
  if (auto p = j.find("position"); p != j.end()) go.transform().setLocalPosition(readVec3(*p, at.withField("position")));
  if (auto r = j.find("rotation"); r != j.end()) go.transform().setLocalEulerAngles(readVec3(*r, at.withField("rotation")));
  if (auto s = j.find("scale"); s != j.end()) go.transform().setLocalScale(readVec3(*s, at.withField("scale")));
}

void SceneBuilder::applyOverride(GameObject& root, const std::string& templateName, const std::string& key,
                                 const json& value, const ScenePlace& base, Tree& tree) {
  // The place stays at the instance's root until the path has led to its target.
  const GameObject* placed = &root;
  auto fail = [&](const std::string& why) {
    base.at(*placed).withField("overrides").refuse("override '" + key + "': " + why);
  };
  std::string path, member = key;
  // The last colon divides the key, so an object's name may itself hold colons: "A:B:active" gives
  // the path "A:B" and the member "active".
  if (auto colon = key.rfind(':'); colon != std::string::npos) {
    path = key.substr(0, colon);
    member = key.substr(colon + 1);
    if (path.empty()) fail("the path before ':' is empty");
  }
  GameObject* target = &root;
  // Goes down one name at a time: "Icon/Mark" looks for "Icon" from 0 to 4, then "Mark" from 5 to
  // 9, and stops as start becomes 10. With a trailing slash start equals the size once, so an
  // empty name is looked up too and not silently dropped.
  for (size_t start = 0; !path.empty() && start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    target = target->findChild(std::string_view(path).substr(start, end - start));
    if (!target) fail("no object '" + path + "' in the template '" + templateName + "'");
    start = end + 1;
  }
  // From here on, messages point at the object that the path found.
  placed = target;
  if (member == "active" || member == "position" || member == "rotation" || member == "scale") {
    applyPlacement(*target, json{{member, value}}, base.at(*target));
    return;
  }
  // The first dot ends the type name and everything after it is the field. An empty half, as in
  // ".x" or "Type.", is refused.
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
  // The field is looked up on the component's actual type, so a key that names a base type can
  // still set a field that only the subtype has.
  const FieldInfo* f = comp->type().field(fieldName);
  // A declared field called "enabled" wins; only without one does the key set the component's
  // enabled flag, and then at once instead of in the second pass.
  if (!f && fieldName == "enabled") {
    if (!value.is_boolean()) fail("expected true or false, got " + quote(value));
    comp->setEnabled(value.get<bool>());
    return;
  }
  if (!f || f->hidden) fail(comp->type().name + " has no field '" + fieldName + "'");
  // Read with the scene's other fields, so references resolve like theirs; the place names the field.
  overrideFields_.push_back(json{{fieldName, value}});
  // The clone has its copied values already, and the second pass writes the override over them.
  // Pending keeps the address of the wrapped value, so elements of overrideFields_ must not move
  // before readFields is done. Object paths in the value start at the root of the scene or
  // template being read, not at the instance.
  tree.pending.push_back({comp, &overrideFields_.back(), nullptr, base});
}

// Sorts the set so that each template follows those it instantiates, by a depth-first walk with
// its own stack. If A uses B and B uses C, entering A leads to B and then C, and the order is C,
// B, A with B and C in sources. Every name in defs comes out once.
std::vector<std::string> SceneBuilder::instanceOrder(const json& defs, std::unordered_set<std::string>& sources,
                                                     const ScenePlace& place) {
  // The templates of this set an object's tree instantiates, depth first: its own, then its children's in order.
  auto uses = [&](const json& def) {
    std::vector<std::string> found;
    std::vector<const json*> stack{&def};
    while (!stack.empty()) {
      const json& o = *stack.back();
      stack.pop_back();
      if (!o.is_object()) continue;
      // Names that this set does not define belong to outer sets, which exist already, or are
      // refused later in buildInstance; neither affects the order. Malformed entries are passed
      // over here, as buildTree refuses them with a better place.
      if (auto t = o.find("template"); t != o.end() && t->is_string() && defs.contains(t->get<std::string>()))
        found.push_back(t->get<std::string>());
      if (auto kids = o.find("children"); kids != o.end() && kids->is_array())
        for (auto it = kids->rbegin(); it != kids->rend(); ++it) stack.push_back(&*it);
    }
    return found;
  };
  enum class Mark { Visiting, Done };
  std::unordered_map<std::string, Mark> marks;
  struct Visit {
    std::string name;
    std::vector<std::string> uses;
    size_t next = 0;
  };
  std::vector<Visit> visiting;
  std::vector<std::string> order;
  auto enter = [&](const std::string& name) {
    marks[name] = Mark::Visiting;
    visiting.push_back({name, uses(defs.at(name)), 0});
  };
  for (const auto& [top, _] : defs.items()) {
    if (marks.count(top)) continue;
    enter(top);
    while (!visiting.empty()) {
      Visit& v = visiting.back();
      // A template is finished only when all that it uses is finished, which is what puts its
      // sources ahead of it. The mark is set before the name is moved out.
      if (v.next == v.uses.size()) {
        marks[v.name] = Mark::Done;
        order.push_back(std::move(v.name));
        visiting.pop_back();
        continue;
      }
      // Copied, not referenced: enter() pushes onto visiting, which may move its elements and
      // leave v dangling.
      const std::string name = v.uses[v.next++];
      sources.insert(name);
      auto mark = marks.find(name);
      if (mark == marks.end()) {
        enter(name);
      } else if (mark->second == Mark::Visiting) {
        // Meeting a template still being visited means a loop. If A uses B and B uses A, the
        // message reads 'A' -> 'B' -> 'A'. Without this refusal no order could put each one first.
        std::string chain;
        for (const auto& w : visiting) chain += "'" + w.name + "' -> ";
        place.inTemplate(name).refuse("template is built from itself: " + chain + "'" + name + "'");
      }
    }
  }
  return order;
}

// The second pass. Entries are read in the order they were queued, so an override queued later for
// the same field has the last word.
void SceneBuilder::readFields(const std::vector<Pending>& pending, const TemplateScope& scope) {
  for (const auto& p : pending) {
    const std::string& type = p.component->type().name;
    const ScenePlace at = p.base.at(p.component->gameObject()).withComponent(type);
    // The flag only chooses between "this template" and "this scene" in messages; the scope and
    // the index decide what a reference finds.
    FieldReader reader(engine_, scope, p.index, !p.base.templateName.empty());
    for (const auto& [key, value] : p.fields->items()) {
      const ScenePlace field = at.withField(key);
      const FieldInfo* f = p.component->type().field(key);
      // A hidden field gets the same answer as one that does not exist.
      if (!f || f->hidden) field.refuse(type + " has no field '" + key + "'");
      try {
        f->read(*p.component, value, reader);
      } catch (const FieldError& e) {
        field.refuse(e.what());
      } catch (const std::exception& e) {
        // Other standard exceptions, such as those the JSON library throws for a wrong type, also
        // become refusals that name the field.
        field.refuse(e.what());
      }
    }
  }
}

}  // namespace rt
