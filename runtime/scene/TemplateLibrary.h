#pragma once
// Templates a scene loader has built. Templates outlive the scenes that name
// them (a component may hold one), so a loader keeps them per file for as long
// as it lives and rebuilds a file's set only when its definitions change, when
// a set they may name has been rebuilt, or when their engine has gone.
// A set rebuilt in place is retired, not dropped: objects that outlive scene
// loads (the transition manager) may still refer to its templates. collect()
// frees the retired sets that nothing outside them refers to any more, so a
// scene rebuilt again and again (live editing) holds its templates once, plus
// those its survivors still use.
//
// One rule resolves a template name, for instances and template-reference
// fields alike: the scene's own templates first, then its template files in
// the order it lists them. Two template files of one scene may not define the
// same name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/Handle.h"

namespace rt {

class Engine;
class GameObject;

/// Templates built from one set of definitions (a scene's own, or a template file's).
struct TemplateSet {
  /// One template: its dormant tree and what building an instance of it costs.
  struct Entry {
    Handle<GameObject> root;
    int depth = 1;            // instances nested in an instance of it, itself counted
    std::size_t objects = 1;  // objects in its tree
  };
  uint64_t id = 0;      // unique within its library
  std::string label;    // where the definitions are, for messages ("templates/board.json")
  std::string source;   // the definitions they were built from (and the sets they name), as dumped JSON
  std::vector<std::string> names;  // in the order they were built
  std::unordered_map<std::string, Entry> byName;

  /// Adds a built template.
  void add(const std::string& name, Entry entry) {
    names.push_back(name);
    byName.emplace(name, std::move(entry));
  }
  /// True while every template tree still exists (they end with their engine).
  bool alive() const;
  /// The template of a name, or null.
  const Entry* find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &it->second;
  }
};

/// The template sets of one loader, by file.
class TemplateLibrary {
 public:
  /// The set kept under key if it was built from source and still exists, else null.
  std::shared_ptr<TemplateSet> reuse(const std::string& key, const std::string& source) const;
  /// A new empty set with an id of this library.
  std::shared_ptr<TemplateSet> make(std::string label, std::string source);
  /// Keeps a set under key, in place of the one before, which is retired.
  void keep(const std::string& key, std::shared_ptr<TemplateSet> set);
  /// Forgets the set under key if it is this one (a refused load takes back what it kept); the set it retired is
  /// kept again.
  void forget(const std::string& key, const TemplateSet* set);
  /// Frees the templates of the retired sets that no component outside them refers to (through a template field),
  /// nor one of a retired set still referred to.
  void collect(Engine& engine);
  /// The sets kept and the retired ones not yet freed.
  std::size_t setCount() const { return sets_.size() + retired_.size(); }

 private:
  std::unordered_map<std::string, std::shared_ptr<TemplateSet>> sets_;
  std::vector<std::pair<std::string, std::shared_ptr<TemplateSet>>> retired_;  // in the order they were replaced
  uint64_t lastId_ = 0;
};

/// The templates one scene (or one set being built) can name, in the order a name resolves.
class TemplateScope {
 public:
  /// Adds a set after those already in scope; returns the first name it shares with one of them (empty: none).
  std::string add(std::shared_ptr<TemplateSet> set);
  /// Puts a set in front of those in scope: its names resolve first.
  void addFirst(std::shared_ptr<TemplateSet> set) { sets_.insert(sets_.begin(), std::move(set)); }
  /// The set a name resolves to, or null.
  const TemplateSet* setOf(const std::string& name) const;
  /// The template a name resolves to, or null.
  const TemplateSet::Entry* find(const std::string& name) const {
    const TemplateSet* s = setOf(name);
    return s ? s->find(name) : nullptr;
  }
  /// The sets in scope, in resolution order.
  const std::vector<std::shared_ptr<TemplateSet>>& sets() const { return sets_; }

 private:
  std::vector<std::shared_ptr<TemplateSet>> sets_;
};

}  // namespace rt
