/*
 * Keeps built template sets by key, retires those that are replaced, and resolves template names
 * across the sets in a scope. A set comes from make(), enters the library only through keep(), and
 * can be found again by reuse(); forget() undoes a keep(). Sets are shared pointers, while their
 * object trees are reached through handles that can become null, so a set can outlast its trees.
 */
#include "runtime/scene/TemplateLibrary.h"

#include <unordered_map>

#include "runtime/Engine.h"
#include "runtime/core/GameObject.h"
#include "runtime/core/Reflection.h"
#include "runtime/core/TreeWalk.h"

namespace rt {

// One missing root fails the whole set; a set without templates counts as alive.
bool TemplateSet::alive() const {
  for (const auto& [_, entry] : byName)
    if (!entry.root) return false;
  return true;
}

std::shared_ptr<TemplateSet> TemplateLibrary::reuse(const std::string& key, const std::string& source) const {
  auto it = sets_.find(key);
  if (it == sets_.end() || it->second->source != source || !it->second->alive()) return nullptr;
  return it->second;
}

// Ids start at 1.
std::shared_ptr<TemplateSet> TemplateLibrary::make(std::string label, std::string source) {
  auto set = std::make_shared<TemplateSet>();
  set->id = ++lastId_;
  set->label = std::move(label);
  set->source = std::move(source);
  return set;
}

void TemplateLibrary::keep(const std::string& key, std::shared_ptr<TemplateSet> set) {
  auto& slot = sets_[key];
  // Keeping the same set again must not retire it, or collect() could free templates that are
  // still current.
  if (slot && slot != set) retired_.emplace_back(key, std::move(slot));
  slot = std::move(set);
}

// The identity check leaves a set kept later under the same key alone. The refused set's objects
// are not discarded here.
void TemplateLibrary::forget(const std::string& key, const TemplateSet* set) {
  auto it = sets_.find(key);
  if (it == sets_.end() || it->second.get() != set) return;
  sets_.erase(it);
  // Searches from the newest end: if A1 and then A2 were retired before A3, forgetting A3 brings
  // back A2 and leaves A1 retired.
  for (size_t i = retired_.size(); i-- > 0;)
    if (retired_[i].first == key) {
      sets_[key] = std::move(retired_[i].second);
      retired_.erase(retired_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void TemplateLibrary::collect(Engine& engine) {
  if (retired_.empty()) return;
  // Which retired set each object of their trees belongs to, and whose template each root is.
  std::unordered_map<const GameObject*, size_t> owner, rootOf;
  for (size_t i = 0; i < retired_.size(); ++i)
    for (const auto& [_, entry] : retired_[i].second->byName)
      if (GameObject* root = entry.root.get()) {
        rootOf[root] = i;
        walkTree(*root, [&](GameObject& g) {
          owner[&g] = i;
          return Walk::Descend;
        });
      }
  // What refers to what: a set is in use when a component outside every retired set refers to one of its
  // templates, or one of a retired set in use does.
  const size_t outside = retired_.size();
  // The extra last row stands for everything outside the retired sets; with two retired sets it is
  // row 2.
  std::vector<std::vector<size_t>> refers(retired_.size() + 1);
  std::vector<const GameObject*> roots;
  for (const Component* c : engine.allComponents()) {
    if (c->isDestroying()) continue;
    roots.clear();
    for (const auto& f : c->type().fields) f->templateRoots(*c, roots);
    if (roots.empty()) continue;
    auto from = owner.find(&c->gameObject());
    const size_t source = from == owner.end() ? outside : from->second;
    // Roots of sets that are not retired are missing from rootOf and are skipped.
    for (const GameObject* r : roots)
      if (auto to = rootOf.find(r); to != rootOf.end() && to->second != source) refers[source].push_back(to->second);
  }
  std::vector<bool> used(retired_.size(), false);
  // Marks what can be reached from outside. If outside refers to set 0 and set 0 to set 1, both
  // stay; sets 2 and 3 that refer only to each other are freed.
  std::vector<size_t> work{outside};
  while (!work.empty()) {
    const size_t at = work.back();
    work.pop_back();
    for (size_t to : refers[at])
      if (!used[to]) {
        // Marking before pushing queues each set at most once, so cycles end.
        used[to] = true;
        work.push_back(to);
      }
  }
  std::vector<GameObject*> freed;
  std::vector<std::pair<std::string, std::shared_ptr<TemplateSet>>> kept;
  for (size_t i = 0; i < retired_.size(); ++i) {
    if (used[i]) {
      // Keeps the order of retirement, which forget() relies on.
      kept.push_back(std::move(retired_[i]));
      continue;
    }
    for (const auto& [_, entry] : retired_[i].second->byName)
      if (GameObject* root = entry.root.get()) freed.push_back(root);
  }
  // The roots had to be gathered before this, as the assignment drops the sets that lead to them.
  retired_ = std::move(kept);
  if (!freed.empty()) engine.discardDormant(freed);
}

std::string TemplateScope::add(std::shared_ptr<TemplateSet> set) {
  // Checked before the set joins, or it would clash with its own names. A clashing set is still
  // added, and the earlier one keeps winning the shared name.
  for (const auto& name : set->names)
    if (setOf(name)) {
      sets_.push_back(std::move(set));
      return name;
    }
  sets_.push_back(std::move(set));
  return {};
}

const TemplateSet* TemplateScope::setOf(const std::string& name) const {
  for (const auto& s : sets_)
    if (s->find(name)) return s.get();
  return nullptr;
}

}  // namespace rt
