/*
 * Checks that the JSON schema generated from the reflected component types gives the same verdict
 * on a scene file as the loader does. A probe component with fields of many kinds is registered
 * first and the schema built afterwards, so that the probe appears in it. One test reads the
 * schema's entries directly. The other two write the schema and scene files to an assets folder,
 * run a Python validator on them and load the same scenes in an engine. Both start from one sample
 * scene and change a single value per case.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/scene/Schema.h"
#include "tests/support/SceneTestSupport.h"

namespace {

enum class Pace { Fast, Slow };

}  // namespace

// A specialisation must stand in a namespace that encloses the template, so the unnamed namespace
// closes above and opens again below.
template <>
struct rt::EnumNames<Pace> {
  // Names follow the order of the enumerators: Pace::Slow has the value 1 and is written as
  // names[1], "Slow".
  static constexpr std::array names{"Fast", "Slow"};
};

namespace {

class SchemaProbe : public rt::Component {
 public:
  // Each call chained after field() qualifies the field just added: range becomes the schema's
  // minimum and maximum, describe its description and header its title.
  static void Reflect(rt::TypeBuilder<SchemaProbe>& t) {
    t.name("SchemaProbe").describe("A probe for the schema tests");
    t.field("speed", &SchemaProbe::speed).range(0, 10).describe("How fast").header("Motion");
    t.field("steps", &SchemaProbe::steps).range(1, 8);
    t.field("pace", &SchemaProbe::pace);
    t.field("tint", &SchemaProbe::tint);
    t.field("weights", &SchemaProbe::weights);
    t.field("spawn", &SchemaProbe::spawn);
    t.field("target", &SchemaProbe::target);
    t.field("path", &SchemaProbe::path);
    // A hidden field is left out of the schema, and a scene that sets it is refused by the loader
    // as well.
    t.field("cache", &SchemaProbe::cache).hidden();
  }
  // The schema reports these initial values as defaults, so changing one means changing the first
  // test too.
  float speed = 2.5f;
  int steps = 3;
  Pace pace = Pace::Slow;
  rt::Color tint{1, 0, 0, 1};
  // 0.1f widened to double is about 0.10000000149, which does not equal 0.1. The test compares
  // with 0.1, so the schema has to write the short decimal form.
  std::vector<float> weights{0.1f, 0.2f};
  rt::TemplateRef spawn;
  rt::Handle<rt::GameObject> target;
  rt::Curve path;
  int cache = 0;
};

// The pure virtual act() means that no instance can be made, so a scene cannot hold this type and
// the schema has to leave it out.
class SchemaAbstract : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<SchemaAbstract>& t) { t.name("SchemaAbstract"); }
  virtual void act() = 0;
};

// Registration comes before sceneSchema(), which has to find the probes. The typeOf calls are made
// for that effect and their results dropped. The loading tests rely on it too, as their scenes
// name SchemaProbe.
nlohmann::json schemaWithProbes() {
  rt::registerRuntimeTypes();
  rt::typeOf<SchemaProbe>();
  rt::typeOf<SchemaAbstract>();
  return rt::sceneSchema();
}

TEST(Schema, ComponentEntriesCarryTypesDefaultsRangesNamesAndTexts) {
  const nlohmann::json s = schemaWithProbes();
  const auto& probe = s["definitions"]["components"]["SchemaProbe"];
  EXPECT_EQ(probe["description"], "A probe for the schema tests");
  EXPECT_EQ(probe["properties"]["type"]["const"], "SchemaProbe");
  const auto& fields = probe["properties"]["fields"];
  // JSON Schema accepts members it does not list unless this is false, so misspelt and hidden
  // fields are rejected through it.
  EXPECT_EQ(fields["additionalProperties"], false);
  const auto& f = fields["properties"];
  EXPECT_EQ(f["speed"]["type"], "number");
  EXPECT_EQ(f["speed"]["default"], 2.5);
  EXPECT_EQ(f["speed"]["minimum"], 0.0);
  EXPECT_EQ(f["speed"]["maximum"], 10.0);
  EXPECT_EQ(f["speed"]["description"], "How fast");
  EXPECT_EQ(f["speed"]["title"], "Motion");
  EXPECT_EQ(f["steps"]["type"], "integer");
  EXPECT_EQ(f["steps"]["default"], 3);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(f["pace"]["enum"], (nlohmann::json{"Fast", "Slow"}));
  EXPECT_EQ(f["pace"]["default"], "Slow");
  EXPECT_EQ(f["tint"]["default"], (nlohmann::json{1.0, 0.0, 0.0, 1.0}));
  EXPECT_EQ(f["weights"]["default"], (nlohmann::json{0.1, 0.2})) << "defaults show floats as written";
  EXPECT_EQ(f["spawn"]["default"], nullptr);
  EXPECT_FALSE(f.contains("cache")) << "hidden fields are not offered";

  const auto& cam = s["definitions"]["components"]["Camera"]["properties"]["fields"]["properties"];
  EXPECT_EQ(cam["fieldOfView"]["minimum"], 1.0);
  EXPECT_EQ(cam["fieldOfView"]["maximum"], 179.0);
  EXPECT_EQ(cam["fieldOfView"]["default"], 60.0);

  // The abstract type must be missing from two places: the definitions per type and the list of
  // names that "type" may take.
  EXPECT_FALSE(s["definitions"]["components"].contains("SchemaAbstract"));
  const auto& names = s["definitions"]["component"]["properties"]["type"]["enum"];
  EXPECT_NE(std::find(names.begin(), names.end(), "SchemaProbe"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "SchemaAbstract"), names.end());
}

const char* kPython = "/usr/bin/python3";

// The macro must not end in a slash: "/x/assets" gives "/x", but "/x/assets/" would give
// "/x/assets".
std::string sourceDir() { return std::filesystem::path(SOUNDBOARD_ASSETS_DIR).parent_path().string(); }

/// Runs the validator on (kind, file) pairs; returns its exit status and puts its output in out.
int validate(const std::filesystem::path& schema, const std::vector<std::pair<std::string, std::string>>& files,
             const std::filesystem::path& outFile, std::string& out) {
  std::string cmd = std::string(kPython) + " '" + sourceDir() + "/tests/runtime/validate_scenes.py' '" +
                    schema.string() + "'";
  // All files go into one command, so many cases cost a single start of the interpreter.
  for (const auto& [kind, file] : files) cmd += " " + kind + " '" + file + "'";
  // The order matters: output is sent to the file first, then errors to the same place, so a
  // Python traceback also ends up in out.
  cmd += " > '" + outFile.string() + "' 2>&1";
  int status = std::system(cmd.c_str());
  std::ifstream in(outFile);
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  // std::system returns a wait status, not an exit code. A process that did not exit normally
  // gives -1, which is neither the 0 nor the 1 that the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tests reach into this text by JSON pointer, so the order of objects matters: 0 is the
// camera, 1 the probe and 2 the instance of "Bolt". Speed 10 and steps 8 sit on their upper
// bounds.
const char* kSampleScene = R"({
  "$schema": "../scene.schema.json",
  "name": "Sample",
  "templateFiles": ["templates/sample.json"],
  "templates": {"Bolt": {"components": [{"type": "SchemaProbe", "fields": {"pace": "Fast", "target": "Bolt/Tip"}}],
                         "children": [{"name": "Tip"}]}},
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "fields": {"orthographicSize": 5, "backgroundColor": {"rgba8": [10, 20, 30, 255]}}}]},
    {"name": "Probe", "active": false, "rotation": [0, 0, 45], "scale": [1, 1, 1],
     "components": [{"type": "SchemaProbe", "enabled": false,
                     "fields": {"speed": 10, "steps": 8, "tint": [0.5, 0.5, 0.5], "weights": [], "spawn": "Spark",
                                "target": "Main Camera"}}],
     "children": [{"name": "Child", "components": [{"type": "SpriteRenderer", "fields": {"sortingOrder": -3}}]}]},
    {"template": "Bolt", "name": "Bolt2", "position": [1, 0, 0], "overrides": {"SchemaProbe.speed": 3, "Tip:active": false}}
  ]
})";

// Defines "Spark", which the sample's "spawn" field names, so this must be on disk before the
// sample is loaded.
const char* kSampleTemplates = R"({"templates": {"Spark": {"name": "SparkRoot", "components": [{"type": "SchemaProbe"}]}}})";

// The schema accepts a sample that the loader accepts, and rejects what the
// loader refuses.
TEST(Schema, ValidatesSceneFilesLikeTheLoader) {
  ASSERT_TRUE(std::filesystem::exists(kPython)) << "the schema test needs " << kPython << " with python3-jsonschema";
  scenetest::AssetsFolder assets;
  const nlohmann::json schema = schemaWithProbes();
  auto schemaFile = assets.write("scene.schema.json", schema.dump(2));
  auto outFile = assets.root() / "validator.txt";

  // The shipped scenes name the app's components, which this test's registry lacks: the app's tests validate them.
  std::vector<std::pair<std::string, std::string>> files;
  files.push_back({"--scene", assets.write("scenes/sample.json", kSampleScene).string()});
  files.push_back({"--template", assets.write("templates/sample.json", kSampleTemplates).string()});

  std::string out;
  EXPECT_EQ(validate(schemaFile, files, outFile, out), 0) << out;

  {
    rt::EngineConfig config;
    config.assetsDir = assets.root();
    rt::Engine engine(config);
    rt::LogCapture log;
    EXPECT_TRUE(rt::SceneLoader::loadFile(engine, assets.root() / "scenes/sample.json", engine.scenes().createScene("s")))
        << (log.lines().empty() ? "" : log.lines()[0].text);
  }

  const nlohmann::json sample = nlohmann::json::parse(kSampleScene);
  struct Bad {
    const char* what;
    const char* pointer;
    nlohmann::json value;
  };
  // Each entry makes one change to the accepted sample, so a refusal can come from that change
  // alone.
  const std::vector<Bad> bad = {
      {"unknown field", "/objects/1/components/0/fields/sped", 1},
      {"value above its range", "/objects/1/components/0/fields/speed", 11},
      {"int field given a fraction", "/objects/1/components/0/fields/steps", 2.5},
      {"unknown enum name", "/templates/Bolt/components/0/fields/pace", "Medium"},
      {"unknown component type", "/objects/0/components/0/type", "Kamera"},
      {"hidden field", "/objects/1/components/0/fields/cache", 1},
      {"wrong value type", "/objects/0/components/0/fields/orthographicSize", "big"},
      {"unknown object member", "/objects/1/colour", "red"},
      {"short position", "/objects/0/position", nlohmann::json{0, 0}},
      {"unknown instance member", "/objects/2/tag", "Player"},
      {"override key naming no member", "/objects/2/overrides/SchemaProbe", 1},
      {"instance naming no template", "/objects/2/template", 7},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    nlohmann::json doc = sample;
    // Assigning through a pointer adds a last member that is missing: "sped" is new beside
    // "speed", while "speed" itself is overwritten.
    doc[nlohmann::json::json_pointer(b.pointer)] = b.value;
    auto file = assets.write("scenes/bad.json", doc.dump(2));
    // Expects exactly 1, so a validator that was killed, reported as -1, does not pass for a
    // rejection.
    EXPECT_EQ(validate(schemaFile, {{"--scene", file.string()}}, outFile, out), 1) << out;

    rt::EngineConfig config;
    config.assetsDir = assets.root();
    rt::Engine engine(config);
    rt::LogCapture log;
    EXPECT_FALSE(rt::SceneLoader::loadFile(engine, file, engine.scenes().createScene("s")));
  }
}

// Each edge case on either side of a rule: the loader and the schema must give
// the same verdict, and the one written down.
TEST(Schema, LoaderAndSchemaAgreeBothWays) {
  ASSERT_TRUE(std::filesystem::exists(kPython)) << "the schema test needs " << kPython << " with python3-jsonschema";
  scenetest::AssetsFolder assets;
  auto schemaFile = assets.write("scene.schema.json", schemaWithProbes().dump(2));
  auto outFile = assets.root() / "validator.txt";
  assets.write("templates/sample.json", kSampleTemplates);
  const nlohmann::json sample = nlohmann::json::parse(kSampleScene);
  // The prefixes end in a slash so that a field name can be appended: the first leads to the
  // Camera, the second to the SchemaProbe.
  const char* camera = "/objects/0/components/0/fields/";
  const char* probe = "/objects/1/components/0/fields/";
  auto key = [](double time, double in, double out) {
    return nlohmann::json{{"time", time}, {"value", 1}, {"inTangent", in}, {"outTangent", out}};
  };
  struct Case {
    const char* what;
    std::string pointer;
    nlohmann::json value;
    bool accepted;
  };
  // Values are chosen close to the rules. Aspect has a gap: 0 passes, 0.01 does not and 0.05 does,
  // so a plain minimum cannot express it. The 3e38 in the curve cases still fits a float, whose
  // largest value is about 3.4e38, so it is the bound that refuses it and not an overflow.
  const std::vector<Case> cases = {
      {"rgba8 colour", std::string(camera) + "backgroundColor", {{"rgba8", {1, 2, 3, 4}}}, true},
      {"rgba8 colour with an extra member", std::string(camera) + "backgroundColor", {{"rgba8", {1, 2, 3, 4}}, {"x", 1}}, false},
      {"rgba8 component above 255", std::string(camera) + "backgroundColor", {{"rgba8", {1, 2, 3, 256}}}, false},
      {"colour object without rgba8", std::string(camera) + "backgroundColor", nlohmann::json::object(), false},
      {"three-float colour", std::string(probe) + "tint", {0.1, 0.2, 0.3}, true},
      {"five-float colour", std::string(probe) + "tint", {0.1, 0.2, 0.3, 0.4, 0.5}, false},
      {"aspect 0 follows the screen", std::string(camera) + "aspect", 0, true},
      {"smallest aspect", std::string(camera) + "aspect", 0.05, true},
      {"largest aspect", std::string(camera) + "aspect", 20, true},
      {"aspect below the range", std::string(camera) + "aspect", 0.01, false},
      {"aspect above the range", std::string(camera) + "aspect", 21, false},
      {"negative aspect", std::string(camera) + "aspect", -1, false},
      {"field of view 0", std::string(camera) + "fieldOfView", 0, false},
      {"field of view 179", std::string(camera) + "fieldOfView", 179, true},
      {"near plane 1e38", std::string(camera) + "nearClipPlane", 1e38, false},
      {"near plane 0.001", std::string(camera) + "nearClipPlane", 0.001, true},
      {"orthographic size 0", std::string(camera) + "orthographicSize", 0, false},
      {"orthographic size 100000", std::string(camera) + "orthographicSize", 100000, true},
      {"bounded curve", std::string(probe) + "path", {key(-1e6, -1e6, 1e6), key(1e6, 1e6, -1e6)}, true},
      {"curve time beyond the bound", std::string(probe) + "path", {key(0, 0, 0), key(3e38, 0, 0)}, false},
      {"curve tangent beyond the bound", std::string(probe) + "path", {key(0, 0, 3e38), key(1, 0, 0)}, false},
      {"curve key without a value", std::string(probe) + "path", {{{"time", 0}}}, false},
      {"curve key with an extra member", std::string(probe) + "path", {{{"time", 0}, {"value", 0}, {"weight", 1}}}, false},
      {"int field at its bound", std::string(probe) + "steps", 8, true},
      {"float field at its bound", std::string(probe) + "speed", 0, true},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t i = 0; i < cases.size(); ++i) {
    nlohmann::json doc = sample;
    doc[nlohmann::json::json_pointer(cases[i].pointer)] = cases[i].value;
    files.push_back({"--scene", assets.write("scenes/case" + std::to_string(i) + ".json", doc.dump(2)).string()});
  }
  std::string out;
  // The exit status is ignored because the run mixes good and bad files. The verdict for each file
  // is read from the output below.
  validate(schemaFile, files, outFile, out);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // A file counts as rejected when its path followed by a colon appears in the output. Empty
    // output would make all files look accepted, which the cases that expect a refusal would then
    // expose.
    const bool schemaAccepts = out.find(files[i].second + ":") == std::string::npos;
    rt::EngineConfig config;
    config.assetsDir = assets.root();
    rt::Engine engine(config);
    rt::LogCapture log;
    const bool loaderAccepts = rt::SceneLoader::loadFile(engine, files[i].second, engine.scenes().createScene("s"));
    // Each side is compared with the written verdict, not with the other, so both being wrong in
    // the same way still fails.
    EXPECT_EQ(schemaAccepts, cases[i].accepted) << out;
    EXPECT_EQ(loaderAccepts, cases[i].accepted) << (log.lines().empty() ? "" : log.lines()[0].text);
  }
}

}  // namespace
