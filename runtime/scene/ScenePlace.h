#pragma once
// Where in scene data a value is read, for the one line that refuses it:
//   <file>[: template 'T'][: object 'A/B' | : <what stands for an object not yet built>]
//         [, component 'C'][, field 'f']: <message>
// Each step down makes a new place from the one it came from, so the place a
// refusal names is always where its reader stood.
#include <string>
#include <utility>

#include "runtime/core/GameObject.h"
#include "runtime/scene/SceneDocument.h"

namespace rt {

/// A refused file; the message already names the place.
struct Refusal {
  std::string message;
};

/// A place in scene data; see above.
struct ScenePlace {
  std::string file;  // the file being read, and what leads to it (a template file names the scene that uses it)
  std::string templateName;
  const GameObject* object = nullptr;  // its path is taken when a message is written
  std::string objectText;              // stands for an object not yet built
  std::string component;
  std::string field;

  /// The start of a file, at nothing inside it.
  static ScenePlace inFile(std::string file) {
    ScenePlace p;
    p.file = std::move(file);
    return p;
  }
  /// The file and template of this place, at no object.
  ScenePlace base() const { return {file, templateName, nullptr, {}, {}, {}}; }
  /// Inside a template of this place's file.
  ScenePlace inTemplate(std::string name) const { return {file, std::move(name), nullptr, {}, {}, {}}; }
  /// At a built object.
  ScenePlace at(const GameObject& go) const { return {file, templateName, &go, {}, {}, {}}; }
  /// At an object not yet built, named by text ("object 'A/B'", "a child of 'A'").
  ScenePlace atText(std::string text) const { return {file, templateName, nullptr, std::move(text), {}, {}}; }
  /// At a component of this place's object.
  ScenePlace withComponent(std::string name) const {
    ScenePlace p = *this;
    p.component = std::move(name);
    p.field.clear();
    return p;
  }
  /// At a field (or member) of this place's object or component.
  ScenePlace withField(std::string name) const {
    ScenePlace p = *this;
    p.field = std::move(name);
    return p;
  }

  /// The place as the start of a message.
  std::string text() const {
    std::string s = file;
    if (!templateName.empty()) s += ": template '" + templateName + "'";
    if (object) s += ": object '" + object->path() + "'";
    else if (!objectText.empty()) s += ": " + objectText;
    if (!component.empty()) s += ", component '" + component + "'";
    if (!field.empty()) s += ", field '" + field + "'";
    return s;
  }
  /// Refuses the file: throws the message with this place in front.
  [[noreturn]] void refuse(const std::string& message) const {
    throw Refusal{scenedoc::cut(text() + ": " + message, scenedoc::kMaxMessage)};
  }
};

}  // namespace rt
