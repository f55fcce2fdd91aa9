#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/draw/Camera.h"
#include "runtime/Engine.h"
#include "runtime/RegisterTypes.h"
#include "runtime/audio/ClipField.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/sprite/SpriteField.h"
#include "tests/support/SceneTestSupport.h"

namespace {

enum class Mood { Calm, Angry, Sleepy };

}  // namespace

template <>
struct rt::EnumNames<Mood> {
  static constexpr std::array names{"Calm", "Angry", "Sleepy"};
};

namespace {

/// Carries one field of every value kind scene files can set.
class LoaderProbe : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<LoaderProbe>& t) {
    t.name("LoaderProbe");
    t.field("count", &LoaderProbe::count).range(0, 10);
    t.field("speed", &LoaderProbe::speed).range(-5, 5);
    t.field("flag", &LoaderProbe::flag);
    t.field("label", &LoaderProbe::label);
    t.field("mood", &LoaderProbe::mood);
    t.field("tint", &LoaderProbe::tint);
    t.field("curve", &LoaderProbe::curve);
    t.field("key", &LoaderProbe::key);
    t.field("sprite", &LoaderProbe::sprite);
    t.field("clip", &LoaderProbe::clip);
    t.field("clips", &LoaderProbe::clips);
    t.field("numbers", &LoaderProbe::numbers);
    t.field("target", &LoaderProbe::target);
    t.field("camera", &LoaderProbe::camera);
    t.field("prefab", &LoaderProbe::prefab);
    t.field("secret", &LoaderProbe::secret).hidden();
    t.op("Fire", &LoaderProbe::Fire);
  }
  void Fire() { ++fired; }

  int count = 1;
  float speed = 0.5f;
  bool flag = false;
  std::string label = "none";
  Mood mood = Mood::Calm;
  rt::Color tint;
  rt::Curve curve;
  rt::KeyCode key;
  rt::SpriteRef sprite;
  rt::ClipRef clip;
  std::vector<rt::ClipRef> clips;
  std::vector<int> numbers;
  rt::Handle<rt::GameObject> target;
  rt::Handle<rt::Camera> camera;
  rt::TemplateRef prefab;
  int secret = 0;
  int fired = 0;
};

std::vector<std::string>& events() {
  static std::vector<std::string> list;
  return list;
}

/// Records its hooks in events().
class LoaderRecorder : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<LoaderRecorder>& t) {
    t.name("LoaderRecorder");
    t.field("id", &LoaderRecorder::id);
  }
  std::string id;
  int updates = 0;

 protected:
  void onCreate() override { events().push_back("create " + id); }
  void onEnable() override { events().push_back("enable " + id); }
  void onStart() override { events().push_back("start " + id); }
  void onUpdate() override { ++updates; }
};

/// Counts in a routine for as long as it lives.
class LoaderTicker : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<LoaderTicker>& t) { t.name("LoaderTicker"); }
  int ticks = 0;

 protected:
  void onStart() override { startRoutine(run()); }
  rt::Routine run() {
    for (;;) {
      ++ticks;
      co_await rt::WaitSeconds{0.05f};
    }
  }
};

class LoaderAbstract : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<LoaderAbstract>& t) { t.name("LoaderAbstract"); }
  virtual void act() = 0;
};

class LoaderNeedsProbe : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<LoaderNeedsProbe>& t) { t.name("LoaderNeedsProbe").requires_<LoaderProbe>(); }
};

class SceneFiles : public ::testing::Test {
 protected:
  SceneFiles() {
    rt::registerRuntimeTypes();
    rt::typeOf<LoaderProbe>();
    rt::typeOf<LoaderRecorder>();
    rt::typeOf<LoaderTicker>();
    rt::typeOf<LoaderAbstract>();
    rt::typeOf<LoaderNeedsProbe>();
    events().clear();
  }

  /// Writes scenes/<file> and loads it into a new scene; false when refused.
  bool load(const std::string& file, const std::string& text, rt::Scene** out = nullptr) {
    auto path = assets.write("scenes/" + file, text);
    rt::Scene& scene = engine.scenes().createScene("test");
    if (out) *out = &scene;
    return rt::SceneLoader::loadFile(engine, path, scene, templates);
  }

  int liveSceneObjects() {
    int n = 0;
    engine.forEachObject([&](rt::GameObject&) { ++n; });
    return n;
  }

  scenetest::AssetsFolder assets;
  static rt::EngineConfig configFor(const scenetest::AssetsFolder& a) {
    rt::EngineConfig c;
    c.assetsDir = a.root();
    return c;
  }
  rt::Engine engine{configFor(assets)};
  rt::TemplateLibrary templates;  // kept across the loads of a test, as a scene list's loader keeps them
};


const char* kTripScene = R"({
  "name": "Trip",
  "templateFiles": ["templates/shared.json"],
  "templates": {
    "Bullet": {
      "components": [{"type": "LoaderProbe", "fields": {"count": 7, "target": "Bullet/Tip", "prefab": "Spark"}},
                     {"type": "LoaderRecorder", "fields": {"id": "bullet"}}],
      "children": [{"name": "Tip", "position": [0, 1, 0]}]
    }
  },
  "objects": [
    {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "fields": {"orthographicSize": 6.5}}]},
    {"name": "Root", "tag": "Player", "active": true, "position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [2, 2, 1],
     "components": [{"type": "LoaderProbe", "enabled": false, "fields": {
        "count": 3, "speed": -2.5, "flag": true, "label": "hello", "mood": "Sleepy",
        "tint": {"rgba8": [255, 0, 51, 255]},
        "curve": [{"time": 0, "value": 0}, {"time": 1, "value": 2, "inTangent": 1, "outTangent": 0.5}],
        "key": "space", "sprite": "sprites/block.png", "clip": "clips/beep.wav",
        "clips": ["clips/beep.wav", null], "numbers": [4, -5, 6],
        "target": "Root/Arm", "camera": "Cam", "prefab": "Bullet"}}],
     "children": [{"name": "Arm", "active": false, "position": [0.5, 0, 0], "scale": [1, 3, 1]}]}
  ]
})";

const char* kSharedTemplates = R"({"templates": {"Spark": {"components": [{"type": "LoaderProbe", "fields": {"label": "spark"}}]}}})";

// Every registered field of the clone reads back as the original's, and the
// references inside the cloned tree follow the clone.
TEST_F(SceneFiles, RoundTripLoadAndClone) {
  assets.write("templates/shared.json", kSharedTemplates);
  rt::Scene* scene = nullptr;
  ASSERT_TRUE(load("trip.json", kTripScene, &scene));
  ASSERT_EQ(scene->roots.size(), 2u);
  EXPECT_EQ(scene->name, "Trip");
  for (rt::GameObject* r : scene->roots) engine.activate(*r);

  rt::GameObject& root = *scene->roots[1];
  auto& probe = root.requireComponent<LoaderProbe>();
  rt::GameObject* arm = root.findChild("Arm");
  ASSERT_NE(arm, nullptr);
  rt::Camera& cam = scene->roots[0]->requireComponent<rt::Camera>();
  EXPECT_EQ(scene->roots[0]->tag(), "MainCamera");
  EXPECT_FLOAT_EQ(cam.orthographicSize(), 6.5f);

  // What the file says arrived.
  EXPECT_EQ(root.tag(), "Player");
  EXPECT_EQ(root.transform().localPosition(), (rt::Vec3{1, 2, 3}));
  EXPECT_NEAR(root.transform().localEulerAngles().z, 90, 1e-3);
  EXPECT_EQ(root.transform().localScale(), (rt::Vec3{2, 2, 1}));
  EXPECT_FALSE(arm->activeSelf());
  EXPECT_FALSE(probe.enabled());
  EXPECT_EQ(probe.count, 3);
  EXPECT_FLOAT_EQ(probe.speed, -2.5f);
  EXPECT_TRUE(probe.flag);
  EXPECT_EQ(probe.label, "hello");
  EXPECT_EQ(probe.mood, Mood::Sleepy);
  EXPECT_EQ(probe.tint, rt::Color::from8(255, 0, 51, 255));
  ASSERT_EQ(probe.curve.length(), 2);
  EXPECT_FLOAT_EQ(probe.curve.key(1).outTangent, 0.5f);
  EXPECT_EQ(probe.key.code, rt::KeyCode::Space);
  ASSERT_TRUE(probe.sprite && probe.clip);
  EXPECT_EQ(probe.sprite->path, "sprites/block.png");
  ASSERT_EQ(probe.clips.size(), 2u);
  EXPECT_EQ(probe.clips[0], probe.clip);
  EXPECT_EQ(probe.clips[1], nullptr);
  EXPECT_EQ(probe.numbers, (std::vector<int>{4, -5, 6}));
  EXPECT_EQ(probe.target.get(), arm);
  EXPECT_EQ(probe.camera.get(), &cam);
  ASSERT_TRUE(probe.prefab);
  probe.secret = 42;  // hidden from scene files, still cloned

  rt::GameObject& clone = engine.instantiate(root, {9, 9, 9}, rt::Quat::identity());
  auto& copy = clone.requireComponent<LoaderProbe>();
  for (const auto& f : rt::typeOf<LoaderProbe>().fields)
    EXPECT_EQ(f->write(copy), f->write(probe)) << "field " << f->name;
  EXPECT_EQ(copy.secret, 42);
  EXPECT_FALSE(copy.enabled());
  EXPECT_EQ(clone.tag(), "Player");
  EXPECT_EQ(clone.transform().position(), (rt::Vec3{9, 9, 9}));
  rt::GameObject* cloneArm = clone.findChild("Arm");
  ASSERT_NE(cloneArm, nullptr);
  EXPECT_FALSE(cloneArm->activeSelf());
  EXPECT_EQ(cloneArm->transform().localScale(), (rt::Vec3{1, 3, 1}));
  EXPECT_EQ(copy.target.get(), cloneArm) << "a reference inside the cloned tree follows the clone";
  EXPECT_EQ(copy.camera.get(), &cam) << "a reference outside the cloned tree stays";
  EXPECT_EQ(copy.prefab.get(), probe.prefab.get());
  EXPECT_EQ(copy.sprite, probe.sprite);
}

TEST_F(SceneFiles, TemplatesAreDormantCachedAndCloneWithTheirSettings) {
  assets.write("templates/shared.json", kSharedTemplates);
  rt::Scene* scene = nullptr;
  ASSERT_TRUE(load("trip.json", kTripScene, &scene));
  for (rt::GameObject* r : scene->roots) engine.activate(*r);
  auto& probe = scene->roots[1]->requireComponent<LoaderProbe>();
  rt::GameObject* bullet = probe.prefab.get();
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(probe.prefab.name, "Bullet");
  EXPECT_TRUE(bullet->isTemplate());
  EXPECT_EQ(std::find(scene->roots.begin(), scene->roots.end(), bullet), scene->roots.end());
  EXPECT_EQ(engine.find("Bullet"), nullptr) << "a template is in no scene";
  auto& tp = bullet->requireComponent<LoaderProbe>();
  EXPECT_EQ(tp.count, 7);
  EXPECT_EQ(tp.target.get(), bullet->findChild("Tip")) << "object paths inside a template resolve in the template";
  ASSERT_TRUE(tp.prefab);
  EXPECT_EQ(tp.prefab.get()->requireComponent<LoaderProbe>().label, "spark") << "from the template file";
  engine.step();
  EXPECT_EQ(std::count(events().begin(), events().end(), "create bullet"), 0) << "templates run no hooks";

  rt::GameObject& shot = engine.instantiate(*bullet, {1, 0, 0}, rt::Quat::identity());
  EXPECT_FALSE(shot.isTemplate());
  auto& sp = shot.requireComponent<LoaderProbe>();
  EXPECT_EQ(sp.count, 7);
  EXPECT_EQ(sp.target.get(), shot.findChild("Tip"));
  EXPECT_EQ(std::count(events().begin(), events().end(), "create bullet"), 1);

  // The same definitions in a later load reuse the built templates, which outlive the scene.
  rt::Scene* again = nullptr;
  ASSERT_TRUE(load("trip.json", kTripScene, &again));
  EXPECT_EQ(again->roots[1]->requireComponent<LoaderProbe>().prefab.get(), bullet);
  // Changed definitions build anew.
  std::string changed = kTripScene;
  changed.replace(changed.find("\"count\": 7"), 10, "\"count\": 8");
  rt::Scene* third = nullptr;
  ASSERT_TRUE(load("trip.json", changed, &third));
  rt::GameObject* rebuilt = third->roots[1]->requireComponent<LoaderProbe>().prefab.get();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, bullet);
  EXPECT_EQ(rebuilt->requireComponent<LoaderProbe>().count, 8);
  EXPECT_EQ(probe.prefab.get(), bullet) << "the old template lives on for whoever holds it";

  // A changed template file reaches the scene templates that name its templates.
  std::string shared = kSharedTemplates;
  shared.replace(shared.find("\"spark\""), 7, "\"spark2\"");
  assets.write("templates/shared.json", shared);
  rt::Scene* fourth = nullptr;
  ASSERT_TRUE(load("trip.json", kTripScene, &fourth));
  rt::GameObject* bullet4 = fourth->roots[1]->requireComponent<LoaderProbe>().prefab.get();
  ASSERT_NE(bullet4, nullptr);
  EXPECT_EQ(bullet4->requireComponent<LoaderProbe>().prefab.get()->requireComponent<LoaderProbe>().label, "spark2");
}

TEST_F(SceneFiles, ListedTypeTakesOverTheComponentItsPredecessorRequired) {
  ASSERT_TRUE(load("req.json", R"({"name": "Req", "objects": [
    {"name": "A", "components": [{"type": "LoaderNeedsProbe"}, {"type": "LoaderProbe", "fields": {"count": 4}}]},
    {"name": "B", "components": [{"type": "LoaderNeedsProbe"}]}]})"));
  auto countProbes = [](const rt::GameObject& g) {
    int n = 0;
    for (const auto& c : g.components()) n += dynamic_cast<LoaderProbe*>(c.get()) != nullptr;
    return n;
  };
  rt::GameObject* a = engine.scenes().active().roots[0];
  rt::GameObject* b = engine.scenes().active().roots[1];
  EXPECT_EQ(countProbes(*a), 1);
  EXPECT_EQ(a->requireComponent<LoaderProbe>().count, 4);
  EXPECT_EQ(countProbes(*b), 1);
}

struct RefusalCase {
  const char* what;
  std::string text;
  std::vector<std::string> fragments;
};

std::string withObjects(const std::string& objects) { return R"({"name": "Bad", "objects": )" + objects + "}"; }

// The probe sits on "A/B"; a camera on "Cam".
std::string withProbe(const std::string& fields) {
  return withObjects(R"([{"name": "Cam", "components": [{"type": "Camera"}]},
    {"name": "A", "children": [{"name": "B", "components": [{"type": "LoaderProbe", "fields": )" +
                     fields + "}]}]}]");
}

std::string nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST_F(SceneFiles, RefusalsNameThePlaceAndLeaveNothingBehind) {
  assets.write("templates/broken.json",
               R"({"templates": {"Block": {"components": [{"type": "LoaderProbe", "fields": {"count": -1}}]}}})");
  const std::vector<RefusalCase> cases = {
      {"syntax error", "{\n  \"name\": \"Bad\",\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
       {"bad.json:4:", "syntax error"}},
      {"truncated file", R"({"name": "Bad", "objects": [{"name": )", {"bad.json:1:", "end of input"}},
      {"invalid UTF-8", "{\"name\": \"B\xff\"}", {"bad.json:1:"}},
      {"number overflow", withProbe(R"({"speed": 1e400})"), {"bad.json:2:", "number overflow", "1e400"}},
      {"nesting too deep", withObjects(nested(400)), {"bad.json:1:", "nested deeper"}},
      {"not an object", "[]", {"must be a JSON object"}},
      {"no scene name", R"({"objects": []})", {"\"name\""}},
      {"unknown top-level member", R"({"name": "Bad", "object": []})", {"unknown member 'object'"}},
      {"objects not an array", R"({"name": "Bad", "objects": {}})", {"\"objects\" must be an array"}},
      {"object not an object", withObjects("[3]"), {"an object must be a JSON object"}},
      {"object name not a string", withObjects(R"([{"name": 5}])"), {"\"name\" must be a string"}},
      {"unknown object member", withObjects(R"([{"name": "A", "positon": [0, 0, 0]}])"),
       {"object 'A'", "unknown member 'positon'"}},
      {"short vector", withObjects(R"([{"name": "A", "scale": [1, 2]}])"), {"object 'A'", "field 'scale'", "[x, y, z]"}},
      {"active not a bool", withObjects(R"([{"name": "A", "active": "yes"}])"), {"object 'A'", "field 'active'"}},
      {"components not an array", withObjects(R"([{"name": "A", "components": {}}])"), {"\"components\" must be an array"}},
      {"component without type", withObjects(R"([{"name": "A", "components": [{"fields": {}}]}])"), {"needs a \"type\""}},
      {"unknown component", withObjects(R"([{"name": "A", "components": [{"type": "Nope"}]}])"),
       {"object 'A'", "component 'Nope'", "unknown component type 'Nope'"}},
      {"abstract component", withObjects(R"([{"name": "A", "components": [{"type": "LoaderAbstract"}]}])"),
       {"component 'LoaderAbstract'", "abstract"}},
      {"fields not an object", withProbe("[]"), {"object 'A/B'", "\"fields\" must be an object"}},
      {"unknown field", withProbe(R"({"nope": 1})"), {"object 'A/B'", "component 'LoaderProbe'", "field 'nope'", "no field"}},
      {"hidden field", withProbe(R"({"secret": 1})"), {"field 'secret'", "no field"}},
      {"int of wrong type", withProbe(R"({"count": "three"})"), {"field 'count'", "expected an integer"}},
      {"int as a fraction", withProbe(R"({"count": 2.5})"), {"field 'count'", "expected an integer"}},
      {"bool of wrong type", withProbe(R"({"flag": 1})"), {"field 'flag'", "true or false"}},
      {"curve of wrong type", withProbe(R"({"curve": 5})"), {"field 'curve'", "curve"}},
      {"colour of wrong size", withProbe(R"({"tint": [1, 2]})"), {"field 'tint'", "colour"}},
      {"unknown enum name", withProbe(R"({"mood": "Furious"})"), {"field 'mood'", "'Furious' is not a value"}},
      {"unknown key name", withProbe(R"({"key": "hyperspace"})"), {"field 'key'", "key name"}},
      {"int above range", withProbe(R"({"count": 11})"), {"field 'count'", "outside the accepted range"}},
      {"float below range", withProbe(R"({"speed": -9.5})"), {"field 'speed'", "outside the accepted range"}},
      {"int too large", withProbe(R"({"count": 99999999999})"), {"field 'count'", "does not fit"}},
      {"array element of wrong type", withProbe(R"({"numbers": [1, "two"]})"), {"field 'numbers'", "element 1"}},
      {"dangling object reference", withProbe(R"({"target": "A/Nobody"})"), {"field 'target'", "no object at path 'A/Nobody'"}},
      {"ambiguous object reference",
       withObjects(R"([{"name": "Twin"}, {"name": "Twin"},
         {"name": "A", "components": [{"type": "LoaderProbe", "fields": {"target": "Twin"}}]}])"),
       {"object 'A'", "field 'target'", "names 2 objects"}},
      {"component reference to an object without it", withProbe(R"({"camera": "A"})"),
       {"field 'camera'", "has no Camera component"}},
      {"dangling template reference", withProbe(R"({"prefab": "Ghost"})"), {"field 'prefab'", "no template named 'Ghost'"}},
      {"missing asset", withProbe(R"({"sprite": "sprites/none.png"})"), {"field 'sprite'", "does not exist"}},
      {"asset path leaving the folder", withProbe(R"({"sprite": "../outside.png"})"), {"field 'sprite'", "leaves the assets folder"}},
      {"asset path climbing out midway", withProbe(R"({"clips": ["clips/beep.wav", "clips/../../x.wav"]})"),
       {"field 'clips'", "element 1", "leaves the assets folder"}},
      {"absolute asset path", withProbe(R"({"clip": "/etc/hosts"})"), {"field 'clip'", "absolute"}},
      {"asset path with a NUL", withProbe(R"({"sprite": "sprites/block.png\u0000.txt"})"),
       {"field 'sprite'", "asset path 'sprites/block.png\\u0000.txt' holds a NUL character"}},
      {"template file with a NUL", R"({"name": "Bad", "templateFiles": ["templates/broken.json\u0000"]})",
       {"templateFiles[0]", "holds a NUL character"}},
      {"asset path of wrong type", withProbe(R"({"sprite": 3})"), {"field 'sprite'", "asset path"}},
      {"template file leaving the folder", R"({"name": "Bad", "templateFiles": ["../t.json"]})",
       {"templateFiles[0]", "leaves the assets folder"}},
      {"missing template file", R"({"name": "Bad", "templateFiles": ["templates/none.json"]})",
       {"templateFiles[0]", "does not exist"}},
      {"bad value in a template file", R"({"name": "Bad", "templateFiles": ["templates/broken.json"]})",
       {"template file templates/broken.json", "template 'Block'", "object 'Block'", "field 'count'", "outside"}},
      {"duplicate top-level key", R"({"name": "Bad", "objects": [], "name": "Again"})",
       {"duplicate key 'name'", "top-level object"}},
      {"duplicate field key", withProbe(R"({"count": 1, "count": 2})"),
       {"duplicate key 'count'", "/objects/1/children/0/components/0/fields"}},
      {"duplicate object member", withObjects(R"([{"name": "A", "tag": "x", "tag": "y"}])"),
       {"duplicate key 'tag'", "/objects/0"}},
      {"colour object with an extra member", withProbe(R"({"tint": {"rgba8": [1, 2, 3, 4], "x": 1}})"),
       {"field 'tint'", "unknown member 'x'"}},
      {"curve times and tangents that overflow",
       withProbe(R"({"curve": [{"time": -3e38, "value": 0, "outTangent": 3e38}, {"time": 3e38, "value": 1, "inTangent": 3e38}]})"),
       {"field 'curve'", "key 0 \"time\"", "outside"}},
      {"curve tangent too steep", withProbe(R"({"curve": [{"time": 0, "value": 0, "outTangent": 2e6}, {"time": 1, "value": 1}]})"),
       {"field 'curve'", "key 0 \"outTangent\"", "outside"}},
      {"camera aspect far too thin", withObjects(R"([{"name": "C", "components": [{"type": "Camera", "fields": {"aspect": 1e-5}}]}])"),
       {"field 'aspect'", "outside the accepted range 0.05 to 20, or 0"}},
      {"negative camera aspect", withObjects(R"([{"name": "C", "components": [{"type": "Camera", "fields": {"aspect": -1}}]}])"),
       {"field 'aspect'", "outside"}},
      {"camera field of view 0", withObjects(R"([{"name": "C", "components": [{"type": "Camera", "fields": {"fieldOfView": 0}}]}])"),
       {"field 'fieldOfView'", "outside"}},
      {"camera near plane far away", withObjects(R"([{"name": "C", "components": [{"type": "Camera", "fields": {"nearClipPlane": 1e38}}]}])"),
       {"field 'nearClipPlane'", "outside"}},
      {"camera orthographic size 0", withObjects(R"([{"name": "C", "components": [{"type": "Camera", "fields": {"orthographicSize": 0}}]}])"),
       {"field 'orthographicSize'", "outside"}},
      {"folder named as a template file", R"({"name": "Bad", "templateFiles": ["templates"]})",
       {"templateFiles[0]", "is a folder, not a file"}},
      {"folder named as a sprite", withProbe(R"({"sprite": "sprites"})"), {"field 'sprite'", "is a folder, not a file"}},
      {"dangling reference in a scene template",
       R"({"name": "Bad", "templates": {"T": {"children": [{"name": "C",
           "components": [{"type": "LoaderProbe", "fields": {"target": "Elsewhere"}}]}]}}})",
       {"template 'T'", "object 'T/C'", "no object at path 'Elsewhere' in this template"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::LogCapture log;
    rt::Scene* scene = nullptr;
    EXPECT_FALSE(load("bad.json", c.text, &scene));
    auto errors = log.at(rt::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scenes/bad.json"), std::string::npos) << errors[0];
    for (const auto& f : c.fragments) EXPECT_NE(errors[0].find(f), std::string::npos) << "'" << f << "' in: " << errors[0];
    EXPECT_TRUE(scene->roots.empty());
    EXPECT_EQ(liveSceneObjects(), 0);
  }
}

// Truncations at every byte, and a wrong-typed value at every leaf, are refused
// cleanly (or loaded, where the value happens to be acceptable).
TEST_F(SceneFiles, MalformedFilesNeverCrash) {
  assets.write("templates/shared.json", kSharedTemplates);
  const std::string text = kTripScene;
  for (size_t n = 0; n < text.size(); n += 5) {
    rt::LogCapture log;
    ASSERT_FALSE(load("cut.json", text.substr(0, n))) << "prefix of " << n << " bytes";
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
  }
  const nlohmann::json doc = nlohmann::json::parse(text);
  const nlohmann::json flat = doc.flatten();
  const std::vector<nlohmann::json> wrong = {nullptr, true, -7, 3.5, "x", nlohmann::json::array(), nlohmann::json::object(),
                                             1e300};
  int refused = 0;
  for (const auto& [pointer, _] : flat.items()) {
    for (const auto& w : wrong) {
      nlohmann::json bad = doc;
      bad[nlohmann::json::json_pointer(pointer)] = w;
      rt::LogCapture log;
      bool ok = load("mutant.json", bad.dump());
      EXPECT_EQ(log.count(rt::LogLevel::Error), ok ? 0 : 1) << pointer << " = " << w.dump();
      refused += !ok;
    }
  }
  EXPECT_GT(refused, static_cast<int>(flat.size()));
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    std::string mutant = text;
    mutant[rng() % mutant.size()] = static_cast<char>(rng() % 256);
    rt::LogCapture log;
    bool ok = load("flip.json", mutant);
    EXPECT_EQ(log.count(rt::LogLevel::Error), ok ? 0 : 1);
  }
}

TEST_F(SceneFiles, CameraFieldsAcceptTheirWholeRange) {
  struct Case {
    const char* field;
    double value;
  } cases[] = {
      {"aspect", 0},       {"aspect", rt::Camera::MinAspect},        {"aspect", rt::Camera::MaxAspect},
      {"fieldOfView", 1},  {"fieldOfView", 179},                     {"nearClipPlane", rt::Camera::MinNearClipPlane},
      {"nearClipPlane", 1000}, {"orthographicSize", rt::Camera::MinOrthographicSize},
      {"orthographicSize", rt::Camera::MaxOrthographicSize},
  };
  for (const auto& c : cases) {
    nlohmann::json fields = {{c.field, static_cast<double>(static_cast<float>(c.value))}};
    rt::LogCapture log;
    EXPECT_TRUE(load("cam.json", withObjects(R"([{"name": "C", "components": [{"type": "Camera", "fields": )" +
                                             fields.dump() + "}]}]")))
        << c.field << " = " << c.value << (log.lines().empty() ? "" : ": " + log.lines()[0].text);
  }
}

// A scene or template file above the cap is refused before it is read, naming it and its size.
TEST_F(SceneFiles, FilesAboveTheSizeCapAreRefusedWithTheirSize) {
  std::string big = R"({"name": "Big", "objects": [)";
  big += std::string(rt::SceneLoader::kMaxFileBytes - big.size() - 2, ' ');
  big += "]}";
  ASSERT_EQ(big.size(), rt::SceneLoader::kMaxFileBytes);
  {
    rt::LogCapture log;
    EXPECT_TRUE(load("edge.json", big)) << "a file of exactly the cap is read";
  }
  big.insert(1, " ");
  const std::string size = std::to_string(big.size()) + " bytes";
  {
    rt::LogCapture log;
    rt::Scene* scene = nullptr;
    EXPECT_FALSE(load("big.json", big, &scene));
    auto errors = log.at(rt::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scenes/big.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(size), std::string::npos) << errors[0];
  }
  assets.write("templates/big.json", big);
  {
    rt::LogCapture log;
    EXPECT_FALSE(load("uses.json", R"({"name": "Uses", "templateFiles": ["templates/big.json"]})"));
    auto errors = log.at(rt::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("templates/big.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(size), std::string::npos) << errors[0];
  }
}

// One rule for every path under the assets folder: a symbolic link is followed,
// and whatever it leads to must lie inside the folder.
TEST(AssetLinks, EveryPathFollowsItsLinksAndMustStayInside) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const scenetest::AssetsFolder& a, const fs::path& outside)> arrange;
    bool opens;   // the scene list opens
    bool loads;   // its first scene loads
    const char* fragment;  // in the error, when refused
  };
  const std::string list = R"({"scenes": ["main.json"]})";
  const std::string plain = R"({"name": "Main"})";
  const std::string withSprite = R"({"name": "Main", "objects": [{"name": "S", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "sprites/linked.png"}}]}]})";
  const std::string withTemplates = R"({"name": "Main", "templateFiles": ["templates/linked.json"]})";
  const std::string withClip = R"({"name": "Main", "objects": [{"name": "S", "components": [{"type": "LoaderProbe", "fields": {"clip": "clips/linked.wav"}}]}]})";
  rt::registerRuntimeTypes();
  rt::typeOf<LoaderProbe>();
  const std::vector<Case> cases = {
      {"scenes folder linked out of the assets folder",
       [&](const auto& a, const fs::path& out) {
         fs::remove_all(a.root() / "scenes");
         fs::create_directories(out / "scenes");
         std::ofstream(out / "scenes/scenes.json") << list;
         std::ofstream(out / "scenes/main.json") << plain;
         fs::create_directory_symlink(out / "scenes", a.root() / "scenes");
       },
       false, false, "leaves the assets folder"},
      {"scenes folder linked to a folder inside",
       [&](const auto& a, const fs::path&) {
         fs::remove_all(a.root() / "scenes");
         a.write("real/scenes.json", list);
         a.write("real/main.json", plain);
         fs::create_directory_symlink("real", a.root() / "scenes");
       },
       true, true, nullptr},
      {"scene file linked out",
       [&](const auto& a, const fs::path& out) {
         a.write("scenes/scenes.json", list);
         std::ofstream(out / "main.json") << plain;
         fs::create_symlink(out / "main.json", a.root() / "scenes/main.json");
       },
       false, false, "leaves the assets folder"},
      {"scene file linked inside",
       [&](const auto& a, const fs::path&) {
         a.write("scenes/scenes.json", list);
         a.write("other/main.json", plain);
         fs::create_symlink("../other/main.json", a.root() / "scenes/main.json");
       },
       true, true, nullptr},
      {"scene list linked out",
       [&](const auto& a, const fs::path& out) {
         a.write("scenes/main.json", plain);
         std::ofstream(out / "scenes.json") << list;
         fs::create_symlink(out / "scenes.json", a.root() / "scenes/scenes.json");
       },
       false, false, "leaves the assets folder"},
      {"sprite linked out",
       [&](const auto& a, const fs::path& out) {
         a.write("scenes/scenes.json", list);
         a.write("scenes/main.json", withSprite);
         std::ofstream(out / "x.png") << "pixels";
         fs::create_symlink(out / "x.png", a.root() / "sprites/linked.png");
       },
       true, false, "leaves the assets folder"},
      {"sprite linked inside",
       [&](const auto& a, const fs::path&) {
         a.write("scenes/scenes.json", list);
         a.write("scenes/main.json", withSprite);
         fs::create_symlink("block.png", a.root() / "sprites/linked.png");
       },
       true, true, nullptr},
      {"template file linked out",
       [&](const auto& a, const fs::path& out) {
         a.write("scenes/scenes.json", list);
         a.write("scenes/main.json", withTemplates);
         std::ofstream(out / "t.json") << R"({"templates": {}})";
         fs::create_symlink(out / "t.json", a.root() / "templates/linked.json");
       },
       true, false, "leaves the assets folder"},
      {"clip linked out",
       [&](const auto& a, const fs::path& out) {
         a.write("scenes/scenes.json", list);
         a.write("scenes/main.json", withClip);
         fs::create_symlink(out / "clips/beep.wav", a.root() / "clips/linked.wav");
       },
       true, false, "leaves the assets folder"},
      {"clip linked inside",
       [&](const auto& a, const fs::path&) {
         a.write("scenes/scenes.json", list);
         a.write("scenes/main.json", withClip);
         fs::create_symlink("beep.wav", a.root() / "clips/linked.wav");
       },
       true, true, nullptr},
      {"sprites folder linked out",
       [&](const auto& a, const fs::path& out) {
         a.write("scenes/scenes.json", list);
         a.write("scenes/main.json", withSprite);
         fs::create_directories(out / "sprites");
         std::ofstream(out / "sprites/linked.png") << "pixels";
         fs::remove_all(a.root() / "sprites");
         fs::create_directory_symlink(out / "sprites", a.root() / "sprites");
       },
       true, false, "leaves the assets folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scenetest::AssetsFolder assets;
    scenetest::AssetsFolder outside;
    c.arrange(assets, outside.root());
    std::string error;
    auto loader = rt::SceneLoader::open(assets.root(), error);
    EXPECT_EQ(loader != nullptr, c.opens) << error;
    if (!loader) {
      if (c.fragment) {
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
      }
      continue;
    }
    rt::EngineConfig config;
    config.assetsDir = assets.root();
    rt::Engine engine(config);
    engine.scenes().setSource(std::move(loader));
    rt::LogCapture log;
    EXPECT_EQ(engine.scenes().loadSceneNow(0), c.loads) << (log.lines().empty() ? "" : log.lines()[0].text);
    if (!c.loads && c.fragment) {
      EXPECT_EQ(log.count(rt::LogLevel::Error, c.fragment), 1);
    }
  }
}

TEST_F(SceneFiles, DeepButBoundedChildrenLoad) {
  std::string objects = R"({"name": "Leaf"})";
  for (int i = 0; i < 100; ++i) objects = R"({"name": "N", "children": [)" + objects + "]}";
  ASSERT_TRUE(load("deep.json", withObjects("[" + objects + "]")));
}

/// A scene whose deepest bracket is at exactly `depth` levels: objects nested through "children" (each two levels),
/// the innermost with a position (one level more) when depth is even.
std::string sceneNestedTo(int depth) {
  // {"objects": [ is two levels; every object another, every "children" array another.
  const int objects = (depth - 1) / 2;
  std::string inner = depth % 2 == 0 ? R"({"name": "N", "position": [0, 0, 0]})" : R"({"name": "N"})";
  for (int i = 1; i < objects; ++i) inner = R"({"name": "N", "children": [)" + inner + "]}";
  return R"({"objects": [)" + inner + R"(], "name": "Deep"})";
}

// The nesting limit is inclusive: 256 levels load, 257 are refused, when a scene is loaded and when the scene
// list reads its name (from the start of the file, past the deep objects).
TEST_F(SceneFiles, NestingLimitAcceptsExactly256Levels) {
  for (int depth : {255, 256, 257, 258}) {
    SCOPED_TRACE(depth);
    const bool fits = depth <= 256;
    const std::string text = sceneNestedTo(depth);
    rt::LogCapture log;
    const int before = liveSceneObjects();
    EXPECT_EQ(load("deep.json", text), fits) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_EQ(log.count(rt::LogLevel::Error, "nested deeper than 256 levels"), fits ? 0 : 1);
    EXPECT_EQ(liveSceneObjects() - before, fits ? (depth - 1) / 2 : 0);

    scenetest::AssetsFolder folder;
    folder.write("scenes/scenes.json", R"({"scenes": ["deep.json"]})");
    folder.write("scenes/deep.json", text);
    std::string error;
    auto list = rt::SceneLoader::open(folder.root(), error);
    EXPECT_EQ(list != nullptr, fits) << error;
    if (!fits) {
      EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
    }
    const auto brackets = static_cast<size_t>(depth - 1);
    const std::string listText =
        R"({"scenes": ["deep.json"], "$schema": )" + std::string(brackets, '[') + std::string(brackets, ']') + "}";
    folder.write("scenes/scenes.json", listText);
    error.clear();
    list = rt::SceneLoader::open(folder.root(), error);
    EXPECT_EQ(list != nullptr, fits) << "the list file itself: " << error;
    if (!fits) {
      EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
    }
  }
}

// A colour of three values is opaque, whatever alpha the value it replaces had.
TEST_F(SceneFiles, ThreeValueColourIsOpaque) {
  rt::Scene* scene = nullptr;
  ASSERT_TRUE(load("tint.json", R"({"name": "Tint",
    "templates": {"Faint": {"components": [{"type": "LoaderProbe", "fields": {"tint": [0.1, 0.2, 0.3, 0.5]}}]}},
    "objects": [{"name": "Plain", "components": [{"type": "LoaderProbe", "fields": {"tint": [0.2, 0.4, 0.6]}}]},
                {"template": "Faint", "overrides": {"LoaderProbe.tint": [0.4, 0.5, 0.6]}},
                {"template": "Faint"}]})",
                   &scene));
  ASSERT_EQ(scene->roots.size(), 3u);
  EXPECT_EQ(scene->roots[0]->requireComponent<LoaderProbe>().tint, (rt::Color{0.2f, 0.4f, 0.6f, 1}));
  EXPECT_EQ(scene->roots[1]->requireComponent<LoaderProbe>().tint, (rt::Color{0.4f, 0.5f, 0.6f, 1}));
  EXPECT_EQ(scene->roots[2]->requireComponent<LoaderProbe>().tint, (rt::Color{0.1f, 0.2f, 0.3f, 0.5f}));
}

// ---------------------------------------------------------------- scene list

struct ListCase {
  const char* what;
  const char* list;  // null: no list file
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> fragments;
};

TEST(SceneList, BadListsAreRefusedWithTheEntryNamed) {
  const std::string ok = R"({"name": "Main", "objects": []})";
  const std::vector<ListCase> cases = {
      {"no list", nullptr, {}, {"scenes/scenes.json", "does not exist"}},
      {"syntax error", "{\"scenes\": [\n\"main.json\"", {}, {"scenes/scenes.json:2:"}},
      {"wrong shape", R"({"scenes": "main.json"})", {}, {"expected {\"scenes\""}},
      {"unknown member", R"({"scenes": ["main.json"], "extra": 1})", {{"main.json", ok}}, {"unknown member 'extra'"}},
      {"empty", R"({"scenes": []})", {}, {"lists no scenes"}},
      {"entry not a string", R"({"scenes": [3]})", {}, {"entry 0", "scene file name"}},
      {"missing entry", R"({"scenes": ["main.json", "gone.json"]})", {{"main.json", ok}},
       {"entry 1 'gone.json'", "does not exist"}},
      {"entry leaving the folder", R"({"scenes": ["../main.json"]})", {}, {"entry 0", "leaves"}},
      {"absolute entry", R"({"scenes": ["/etc/hosts"]})", {}, {"entry 0", "absolute"}},
      {"entry without a name", R"({"scenes": ["main.json"]})", {{"main.json", R"({"objects": []})"}},
       {"entry 0 'main.json'", "no \"name\""}},
      {"entry with a syntax error", R"({"scenes": ["main.json"]})", {{"main.json", "{\n\"name\": }"}},
       {"entry 0", "scenes/main.json:2:"}},
      {"duplicate names", R"({"scenes": ["main.json", "copy.json"]})", {{"main.json", ok}, {"copy.json", ok}},
       {"entry 1 'copy.json'", "'Main' is already used by entry 0"}},
      {"entry naming a folder", R"({"scenes": ["main.json", "sub"]})", {{"main.json", ok}, {"sub/x.json", ok}},
       {"entry 1 'sub'", "is a folder, not a file"}},
      {"list is a folder", nullptr, {{"scenes.json/x.json", ok}}, {"scenes/scenes.json", "is a folder, not a file"}},
      {"entry with a NUL", R"({"scenes": ["main.json\u0000junk"]})", {{"main.json", ok}},
       {"entry 0 'main.json\\u0000junk'", "holds a NUL character"}},
      {"entry's name not a string", R"({"scenes": ["main.json"]})", {{"main.json", R"({"objects": [], "name": 3})"}},
       {"entry 0 'main.json'", "\"name\" that is not a string"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scenetest::AssetsFolder assets;
    if (c.list) assets.write("scenes/scenes.json", c.list);
    for (const auto& [file, text] : c.files) assets.write("scenes/" + file, text);
    std::string error;
    EXPECT_EQ(rt::SceneLoader::open(assets.root(), error), nullptr);
    for (const auto& f : c.fragments) EXPECT_NE(error.find(f), std::string::npos) << "'" << f << "' in: " << error;
  }
}

// The list takes each scene's name from the start of its file; the rest is
// read only when the scene is loaded, and refused then if it is bad.
TEST(SceneList, NamesAreReadWithoutReadingTheWholeFile) {
  scenetest::AssetsFolder assets;
  assets.write("scenes/scenes.json", R"({"scenes": ["main.json"]})");
  assets.write("scenes/main.json", "{\"name\": \"Main\", \"objects\": [ this is not JSON");
  std::string error;
  auto loader = rt::SceneLoader::open(assets.root(), error);
  ASSERT_TRUE(loader) << error;
  EXPECT_EQ(loader->name(0), "Main");
  rt::EngineConfig config;
  config.assetsDir = assets.root();
  rt::Engine engine(config);
  engine.scenes().setSource(std::move(loader));
  rt::LogCapture log;
  EXPECT_FALSE(engine.scenes().loadSceneNow(0));
  EXPECT_EQ(log.count(rt::LogLevel::Error, "scenes/main.json:1:"), 1);
}

TEST(SceneList, OversizedEntriesAreRefusedWithTheirSize) {
  scenetest::AssetsFolder assets;
  assets.write("scenes/scenes.json", R"({"scenes": ["main.json"]})");
  std::string big = R"({"name": "Main", "objects": [)" + std::string(rt::SceneLoader::kMaxFileBytes, ' ') + "]}";
  assets.write("scenes/main.json", big);
  std::string error;
  EXPECT_EQ(rt::SceneLoader::open(assets.root(), error), nullptr);
  EXPECT_NE(error.find("scenes/main.json"), std::string::npos) << error;
  EXPECT_NE(error.find(std::to_string(big.size()) + " bytes"), std::string::npos) << error;
}

// ---------------------------------------------------------------- loading through the scene manager

class SceneLoading : public SceneFiles {
 protected:
  SceneLoading() {
    assets.write("scenes/scenes.json", R"({"scenes": ["first.json", "second.json", "broken.json"]})");
    assets.write("scenes/first.json", R"({"name": "First", "objects": [
      {"name": "A", "components": [{"type": "LoaderRecorder", "fields": {"id": "A"}},
                                   {"type": "LoaderProbe"}],
       "children": [{"name": "Kid", "components": [{"type": "LoaderRecorder", "fields": {"id": "Kid"}}]}]},
      {"name": "Off", "active": false, "components": [{"type": "LoaderRecorder", "fields": {"id": "Off"}}]},
      {"name": "Quiet", "components": [{"type": "LoaderRecorder", "enabled": false, "fields": {"id": "Quiet"}}]}]})");
    assets.write("scenes/second.json", R"({"name": "Second", "objects": [
      {"name": "B", "components": [{"type": "LoaderRecorder", "fields": {"id": "B"}}]}]})");
    assets.write("scenes/broken.json", R"({"name": "Broken", "objects": [
      {"name": "X", "components": [{"type": "LoaderRecorder", "fields": {"idd": "X"}}]}]})");
    std::string error;
    auto loader = rt::SceneLoader::open(assets.root(), error);
    EXPECT_TRUE(loader) << error;
    engine.scenes().setSource(std::move(loader));
  }
  const rt::Scene& current() { return *engine.scenes().loaded().back(); }
};

TEST_F(SceneLoading, TheListNamesAndIndexesScenes) {
  auto& sm = engine.scenes();
  EXPECT_EQ(sm.sceneCount(), 3);
  EXPECT_EQ(sm.source()->name(1), "Second");
  EXPECT_EQ(sm.source()->indexOf("Broken"), 2);
  EXPECT_EQ(sm.source()->indexOf("Nope"), -1);
}

TEST_F(SceneLoading, NotificationComesAfterCreationAndEnableAndBeforeStartUps) {
  auto id = engine.scenes().sceneLoaded().subscribe([](const rt::Scene& s, rt::LoadMode mode) {
    events().push_back("loaded " + s.name + (mode == rt::LoadMode::Single ? " Single" : " Additive"));
  });
  ASSERT_TRUE(engine.scenes().loadScene("First"));
  engine.step();
  EXPECT_EQ(events(), (std::vector<std::string>{"create A", "enable A", "create Kid", "enable Kid", "create Quiet",
                                                 "loaded First Single", "start A", "start Kid"}));
  EXPECT_EQ(current().name, "First");
  EXPECT_EQ(current().buildIndex, 0);

  engine.scenes().sceneLoaded().unsubscribe(id);
  events().clear();
  ASSERT_TRUE(engine.scenes().loadScene(1));
  engine.step();
  EXPECT_EQ(events(), (std::vector<std::string>{"create B", "enable B", "start B"}));
}

TEST_F(SceneLoading, LoadingByNameAndIndexKeepsSurvivorsAndTheirRoutines) {
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  rt::GameObject& keeper = engine.createObject("Keeper");
  auto& ticker = keeper.addComponent<LoaderTicker>();
  engine.dontDestroyOnLoad(keeper);
  rt::Handle<rt::GameObject> oldA = engine.find("A");
  engine.run(3);
  int before = ticker.ticks;
  EXPECT_GT(before, 0);

  ASSERT_TRUE(engine.scenes().loadScene("Second"));
  engine.step();
  EXPECT_EQ(current().name, "Second");
  EXPECT_EQ(engine.scenes().loaded().size(), 1u);
  EXPECT_EQ(oldA, nullptr);
  EXPECT_EQ(engine.find("A"), nullptr);
  EXPECT_NE(engine.find("B"), nullptr);
  ASSERT_EQ(engine.find("Keeper"), &keeper);
  engine.run(12);
  EXPECT_GT(ticker.ticks, before) << "the survivor's routine goes on";

  before = ticker.ticks;
  ASSERT_TRUE(engine.scenes().loadScene(0));
  engine.step();
  EXPECT_EQ(current().name, "First");
  EXPECT_NE(engine.find("A"), nullptr);
  EXPECT_EQ(engine.find("B"), nullptr);
  engine.run(12);
  EXPECT_GT(ticker.ticks, before);
}

TEST_F(SceneLoading, RefusedSceneLeavesTheRunningOneGoing) {
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  engine.step();
  auto& rec = engine.find("A")->requireComponent<LoaderRecorder>();
  int updates = rec.updates;
  rt::LogCapture log;
  ASSERT_TRUE(engine.scenes().loadScene("Broken"));
  engine.step();
  ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "scenes/broken.json: object 'X', component 'LoaderRecorder', field 'idd'"), 1)
      << log.at(rt::LogLevel::Error)[0];
  EXPECT_EQ(current().name, "First");
  EXPECT_EQ(engine.find("X"), nullptr);
  engine.run(2);
  EXPECT_EQ(rec.updates, updates + 3);
}

TEST_F(SceneLoading, UnknownNameOrIndexLogsAndReplacesNothing) {
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  rt::LogCapture log;
  EXPECT_FALSE(engine.scenes().loadScene("Nowhere"));
  EXPECT_FALSE(engine.scenes().loadScene(3));
  EXPECT_FALSE(engine.scenes().loadScene(-1));
  EXPECT_FALSE(engine.scenes().loadSceneNow(7));
  engine.step();
  EXPECT_EQ(log.count(rt::LogLevel::Error), 4);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "Nowhere"), 1);
  EXPECT_EQ(current().name, "First");
  EXPECT_NE(engine.find("A"), nullptr);
}

TEST_F(SceneLoading, DelayedCallByNameReachesTheOperation) {
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  auto& probe = engine.find("A")->requireComponent<LoaderProbe>();
  probe.invoke("Fire", 0.1f);
  engine.run(5);  // 0.083 s of game time
  EXPECT_EQ(probe.fired, 0);
  engine.run(2);
  EXPECT_EQ(probe.fired, 1);
  rt::LogCapture log;
  probe.invoke("Explode", 0);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "Explode"), 1);
}

}  // namespace
