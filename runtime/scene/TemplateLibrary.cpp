#include "runtime/scene/TemplateLibrary.h"

#include "runtime/core/GameObject.h"

namespace rt {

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

std::shared_ptr<TemplateSet> TemplateLibrary::make(std::string label, std::string source) {
  auto set = std::make_shared<TemplateSet>();
  set->id = ++lastId_;
  set->label = std::move(label);
  set->source = std::move(source);
  return set;
}

void TemplateLibrary::forget(const std::string& key, const TemplateSet* set) {
  if (auto it = sets_.find(key); it != sets_.end() && it->second.get() == set) sets_.erase(it);
}

std::string TemplateScope::add(std::shared_ptr<TemplateSet> set) {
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
