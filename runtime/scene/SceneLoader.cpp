/*
 * Turns JSON scene files into dormant objects of an engine, and keeps the list of scenes that can
 * be loaded by index. Opening reads the scene list once and checks each entry's file and name, so
 * a loader exists only for a list whose names could all be read. Building a scene reads its
 * document whole, gathers the template sets it names into a scope, and then hands the objects to a
 * builder that looks names up in that scope. A refusal at any of these stages is thrown, and is
 * caught in one place that undoes the build, logs the reason and returns false.
 */
#include "runtime/scene/SceneLoader.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/Engine.h"
#include "runtime/assets/Assets.h"
#include "runtime/base/Log.h"
#include "runtime/scene/SceneBuilder.h"
#include "runtime/scene/ScenePlace.h"

namespace rt {

using nlohmann::json;
namespace fs = std::filesystem;
using scenedoc::quote;

namespace {

/// A document of the file, or a refusal: at place when the file cannot be read, with prefix before the
/// parser's "label:line:column" when it does not parse.
json readDocument(const fs::path& file, const std::string& label, const ScenePlace& place, const std::string& prefix) {
  std::string text, err;
  // The read error does not name the file, so place supplies it. A parse error already starts with
  // the label and position, which is why it is thrown directly below.
  if (!scenedoc::readText(file, text, err)) place.refuse(err);
  json doc;
  if (!scenedoc::parseDocument(text, label, doc, err))
    throw Refusal{scenedoc::cut(prefix + err, scenedoc::kMaxMessage)};
  return doc;
}

/// The templates of a template file that the scene at scenePlace names.
std::shared_ptr<TemplateSet> templateFile(Engine& engine, SceneBuilder& builder, const fs::path& file,
                                          const ScenePlace& scenePlace) {
  const std::string label = scenedoc::labelOf(file, engine.assets().root());
  // For scene scenes/a.json and template file t.json, a syntax error reads "scenes/a.json:
  // template file t.json:3:5: ...", so both files are named.
  const std::string prefix = scenePlace.file + ": template file ";
  const ScenePlace place = ScenePlace::inFile(prefix + label);
  json doc = readDocument(file, label, place, prefix);
  if (!doc.is_object()) place.refuse("a template file must be a JSON object {\"templates\": {...}}");
  for (const auto& [key, _] : doc.items())
    if (key != "templates" && key != "$schema") place.refuse("unknown member '" + key + "' of the template file");
  auto t = doc.find("templates");
  if (t == doc.end()) place.refuse("a template file needs a \"templates\" object");
  // The empty scope means a template file can use only its own templates, never those of another
  // file. The "file:" key keeps its set apart from a scene's own set, which is kept under
  // "scene:".
  return builder.templates("file:" + label, label, *t, TemplateScope{}, place);
}

/// Builds one scene file into scene in stages: its document, the template sets it names, its objects.
void buildScene(Engine& engine, SceneBuilder& builder, const fs::path& file, const std::string& label, Scene& scene) {
  const ScenePlace place = ScenePlace::inFile(label);
  json doc = readDocument(file, label, place, "");
  if (!doc.is_object()) place.refuse("a scene file must be a JSON object");
  // Unknown members are refused because most known ones are optional: a misspelt "object" would
  // otherwise load as a scene without objects.
  for (const auto& [key, _] : doc.items())
    if (key != "name" && key != "templateFiles" && key != "templates" && key != "objects" && key != "$schema")
      place.refuse("unknown member '" + key + "' of the scene file");
  auto name = doc.find("name");
  // The type is tested before get, which would throw a JSON exception instead of a Refusal for a
  // value that is not a string.
  if (name == doc.end() || !name->is_string() || name->get<std::string>().empty())
    place.refuse("the scene file needs a \"name\" string");
  scene.name = name->get<std::string>();

  // Template files first: the scene's own templates may name theirs.
  TemplateScope scope;
  if (auto tf = doc.find("templateFiles"); tf != doc.end()) {
    if (!tf->is_array()) place.refuse("\"templateFiles\" must be an array of asset paths");
    for (size_t i = 0; i < tf->size(); ++i) {
      const json& p = (*tf)[i];
      const std::string entry = "templateFiles[" + std::to_string(i) + "]: ";
      if (!p.is_string()) place.refuse(entry + "expected an asset path, got " + quote(p));
      std::string err;
      fs::path tfile = engine.assets().resolve(p.get<std::string>(), err);
      if (tfile.empty()) place.refuse(entry + err);
      auto set = templateFile(engine, builder, tfile, place);
      bool listed = false;
      // Sets are compared by pointer. With ["a.json", "b.json", "a.json"] the third entry gets the
      // unchanged set kept for the first, and is skipped before its names can count as clashes.
      for (const auto& s : scope.sets()) listed = listed || s == set;
      if (listed) continue;  // the same file named twice
      if (std::string clash = scope.add(set); !clash.empty())
        place.refuse(entry + "template '" + clash + "' is defined in both " + scope.setOf(clash)->label + " and " +
                     set->label);
    }
  }
  // The argument is evaluated before addFirst changes the scope, so the scene's own templates are
  // built against the template files' sets, while the objects below also see the scene's own.
  if (auto t = doc.find("templates"); t != doc.end())
    scope.addFirst(builder.templates("scene:" + label, label, *t, scope, place));
  if (auto objects = doc.find("objects"); objects != doc.end()) builder.objects(*objects, scope, place, scene);
}

bool loadSceneFile(Engine& engine, TemplateLibrary& templates, const fs::path& file, const std::string& label,
                   Scene& scene) {
  // Templates a previous load replaced go once nothing refers to them: the scene they were built for has gone.
  templates.collect(engine);
  // One builder serves one load, so its object count and its record of what to take back start
  // empty. It is declared outside the try so that the handler can still call discard.
  SceneBuilder builder(engine, templates);
  try {
    buildScene(engine, builder, file, label, scene);
    return true;
  } catch (const Refusal& r) {
    builder.discard(scene);
    Log::error("scene refused: " + r.message);
    return false;
  }
}

}  // namespace

// Stops at the first problem, returning null with error naming the list and, where one is at
// fault, the entry.
std::unique_ptr<SceneLoader> SceneLoader::open(const fs::path& assetsDir, std::string& error) {
  const std::string label = kListPath;
  std::string text, err;
  const Assets assets(assetsDir);
  fs::path listFile = assets.resolve(kListPath, err);
  if (listFile.empty() || !scenedoc::readText(listFile, text, err)) {
    error = "scene list " + label + " under '" + assetsDir.string() + "': " + err;
    return nullptr;
  }
  json doc;
  if (!scenedoc::parseDocument(text, label, doc, err)) {
    error = "scene list " + err;
    return nullptr;
  }
  // The order matters: contains runs before the subscript, which on a non-const document would
  // insert a null "scenes", and is_object comes first because subscripting an array by key throws.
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
    place += " '" + shownPath(name) + "'";
    fs::path file = assets.resolveIn("scenes", name, err);
    if (file.empty()) {
      error = place + ": " + err;
      return nullptr;
    }
    // This label is also the path that build resolves later, so it must stay relative to the
    // assets folder, as in scenes/b.json.
    std::string entryLabel = "scenes/" + fs::path(name).generic_string();
    std::string sceneName;
    // Only the name is read here; faults further on in a scene file show up when that scene is
    // built.
    if (!scenedoc::readSceneName(file, entryLabel, sceneName, err)) {
      error = place + ": " + err;
      return nullptr;
    }
    // Names must be unique because indexOf returns the first match, so a second scene of the same
    // name could not be found by name.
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
  // The lower bound is tested before the cast, so the -1 of a failed indexOf gives an empty
  // string.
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
  // An unknown name's -1 from indexOf ends here with a log line, and scene is left untouched.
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
  // Passing the loader's own library lets unchanged template sets carry over from one scene to the
  // next.
  return loadSceneFile(engine, templates_, file, e.file, scene);
}

// Loads a file that need not be in the scene list; the caller's library decides which template
// sets are reused.
bool SceneLoader::loadFile(Engine& engine, const fs::path& file, Scene& scene, TemplateLibrary& templates) {
  return loadSceneFile(engine, templates, file, scenedoc::labelOf(file, engine.assets().root()), scene);
}

// The library starts empty on each call, so no template set of an earlier load is reused.
bool SceneLoader::loadFile(Engine& engine, const fs::path& file, Scene& scene) {
  TemplateLibrary templates;
  return loadFile(engine, file, scene, templates);
}

}  // namespace rt
