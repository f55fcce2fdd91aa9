#pragma once
// The building stage of loading a scene: object trees, template instances and
// their overrides, from a parsed document into dormant objects of an engine.
// Objects are built in file order; every component's fields are read once all
// trees of the set (a scene's objects, or one set of templates) exist, so that
// references among them resolve. What one load builds is bounded: at most
// kMaxObjects objects, templates counted, and instances nested at most
// kMaxInstanceDepth deep; nothing here recurses as deep as the data says.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/scene/ScenePlace.h"
#include "runtime/scene/TemplateLibrary.h"

namespace rt {

class Component;
class Engine;
class GameObject;
class Transform;
struct Scene;

/// Builds one scene load's objects and templates; every refusal throws Refusal, after which discard() takes back
/// what was built.
class SceneBuilder {
 public:
  /// The most objects one scene load builds, the templates it builds counted.
  static constexpr std::size_t kMaxObjects = 100000;
  /// The deepest instances nest: an instance of a template that holds an instance of another counts two.
  static constexpr int kMaxInstanceDepth = 32;

  SceneBuilder(Engine& engine, TemplateLibrary& library) : engine_(engine), library_(library) {}

  /// The templates of one set of definitions (label: where they are, for messages), kept in the library under
  /// key: the kept set when neither the definitions nor a set of scope has changed, else built now. Names resolve
  /// in the set itself, then in scope.
  std::shared_ptr<TemplateSet> templates(const std::string& key, const std::string& label, const nlohmann::json& defs,
                                         const TemplateScope& scope, const ScenePlace& place);
  /// Builds a scene's "objects" dormant into scene, template names resolving in scope.
  void objects(const nlohmann::json& list, const TemplateScope& scope, const ScenePlace& place, Scene& scene);
  /// Removes everything this builder made and forgets the sets it kept (the load was refused).
  void discard(Scene& scene);

 private:
  struct Pending;
  struct Tree;

  GameObject& buildTree(const nlohmann::json& j, Transform* parent, Scene* scene, const std::string& defaultName,
                        const std::string& parentPath, const GameObject* parentObject, const ScenePlace& base,
                        Tree& tree);
  GameObject& buildInstance(const nlohmann::json& j, Transform* parent, Scene* scene, const std::string& defaultName,
                            const std::string& parentPath, const ScenePlace& here, const ScenePlace& base, Tree& tree);
  void buildChildren(const nlohmann::json& j, GameObject& go, const ScenePlace& base, Tree& tree);
  GameObject& cloneDormant(const GameObject& original, Transform* parent, Scene* scene, bool asTemplate);
  void applyPlacement(GameObject& go, const nlohmann::json& j, const ScenePlace& at);
  void applyOverride(GameObject& root, const std::string& templateName, const std::string& key,
                     const nlohmann::json& value, const ScenePlace& base, Tree& tree);
  /// The template names of a set of definitions, each after those of the set it is built from (which sources
  /// gets); refuses a template built from itself.
  std::vector<std::string> instanceOrder(const nlohmann::json& defs, std::unordered_set<std::string>& sources,
                                         const ScenePlace& place);
  void readFields(const std::vector<Pending>& pending, const TemplateScope& scope);
  /// Counts objects about to be built, refusing at place beyond kMaxObjects.
  void count(std::size_t objects, const ScenePlace& place);
  /// Records a root this load built.
  void built(GameObject& root, bool asTemplate);

  Engine& engine_;
  TemplateLibrary& library_;
  std::size_t objects_ = 0;
  std::vector<GameObject*> sceneRoots_;
  std::vector<GameObject*> templateRoots_;  // template roots built by this load, in order
  std::vector<std::pair<std::string, std::shared_ptr<TemplateSet>>> newSets_;
  std::deque<nlohmann::json> overrideFields_;  // the instances' field overrides, read with the other fields
};

}  // namespace rt
