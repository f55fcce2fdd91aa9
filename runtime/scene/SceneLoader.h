#pragma once
// Scene files and the app's scene list.
//
// The scene list, scenes/scenes.json under the assets folder, is
//   {"scenes": ["main.json", ...]}
// with file names relative to the list's folder; the position is the build
// index, and each scene file carries its own "name". A scene file is
//   {"name": "Main", "templateFiles": ["templates/x.json"], "templates": {"T": <object>},
//    "objects": [<object>...]}
// and an object
//   {"name", "active", "tag", "position": [x,y,z], "rotation": [euler degrees],
//    "scale": [x,y,z], "components": [{"type", "enabled", "fields": {...}}],
//    "children": [<object>...]},
// or an instance of a template, {"template", "name", "active", "position",
// "rotation", "scale", "overrides": {"[Path/In/Instance:]member": value},
// "children"}: a copy of the template with those members applied (member is
// "Type.field", "Type.enabled", "active", "position", "rotation" or "scale").
// Field values are read by the field's FieldTraits. An object reference is the
// object's "Root/Child" path in the same scene (inside a template: in the same
// template), a component reference the path of an object carrying it, a
// template reference the template's name (the scene's own templates first,
// then its template files in order, as for instances), and an asset an asset
// path.
//
// Loading goes in stages: the document (SceneDocument.h: at most kMaxFileBytes,
// nested at most 256 levels, no key repeated in an object), the template sets
// it names (TemplateLibrary.h, kept by the loader), and the builder of trees,
// instances and overrides (SceneBuilder.h). It builds dormant objects in file
// order; the scene manager activates them. Any bad input refuses the whole
// file with one error line naming the file, object, component and field, and
// leaves nothing behind. The component types a file names must have been
// registered by the caller.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/Scene.h"
#include "runtime/scene/SceneDocument.h"
#include "runtime/scene/TemplateLibrary.h"

namespace rt {

/// The app's scenes, read from the scene list; builds scenes from their files.
class SceneLoader : public SceneSource {
 public:
  /// The scene list's path under the assets folder.
  static constexpr const char* kListPath = "scenes/scenes.json";
  /// The largest scene, template or list file read; a larger one is refused with its name and size.
  static constexpr std::uintmax_t kMaxFileBytes = scenedoc::kMaxFileBytes;

  /// Reads the scene list under assetsDir and every listed scene's name (reading each file only up to its top-level "name"); on any problem returns null and sets error.
  static std::unique_ptr<SceneLoader> open(const std::filesystem::path& assetsDir, std::string& error);

  /// Builds one scene file's objects, dormant, into scene, its templates kept in templates for later loads; on
  /// refusal logs one error, leaves nothing behind and returns false.
  static bool loadFile(Engine& engine, const std::filesystem::path& file, Scene& scene, TemplateLibrary& templates);
  /// The same for a one-off load: its templates are built for it alone.
  static bool loadFile(Engine& engine, const std::filesystem::path& file, Scene& scene);

  /// Number of scenes in the list.
  int count() const override { return static_cast<int>(entries_.size()); }
  /// The scene name at a build index ("" when there is none).
  std::string name(int index) const override;
  /// The build index of a scene name, or -1.
  int indexOf(std::string_view name) const override;
  /// Builds the scene at a build index from its file, with the templates this loader keeps.
  bool build(Engine& engine, int index, Scene& scene) override;
  /// The scene file at a build index, relative to the assets folder ("" when there is none).
  std::string file(int index) const;

 private:
  struct Entry {
    std::string file;  // relative to the assets folder
    std::string name;
  };
  SceneLoader(std::filesystem::path assetsDir, std::vector<Entry> entries)
      : assetsDir_(std::move(assetsDir)), entries_(std::move(entries)) {}
  std::filesystem::path assetsDir_;
  std::vector<Entry> entries_;
  TemplateLibrary templates_;
};

}  // namespace rt
