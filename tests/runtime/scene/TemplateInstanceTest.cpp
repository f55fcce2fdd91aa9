// Template instances in scene files: an object that names a template is a
// clone of it, with its own name, placement and active flag, field overrides
// by path and added children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/core/Reflection.h"
#include "runtime/scene/SceneBuilder.h"
#include "runtime/scene/SceneLoader.h"
#include "runtime/sprite/Sprite.h"
#include "runtime/sprite/SpriteField.h"
#include "tests/support/SceneTestSupport.h"

namespace {

// Offers one field for each kind of override under test: a number with a range, text, an object
// reference, a list, an asset and a hidden field. It sits on roots and children alike, so a test
// can tell which object an override reached.
class InstanceProbe : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<InstanceProbe>& t) {
    t.name("InstanceProbe");
    // The refusal cases step just outside this range, with 11 and -1.
    t.field("count", &InstanceProbe::count).range(0, 10);
    t.field("label", &InstanceProbe::label);
    t.field("target", &InstanceProbe::target);
    t.field("numbers", &InstanceProbe::numbers);
    t.field("sprite", &InstanceProbe::sprite);
    t.field("secret", &InstanceProbe::secret).hidden();
  }
  // The tests read 1 as "nobody set this": Face gives no count in the template, so a 1 there shows
  // that no override reached it.
  int count = 1;
  std::string label = "none";
  rt::Handle<rt::GameObject> target;
  std::vector<int> numbers;
  rt::SpriteRef sprite;
  int secret = 0;
};

/// Holds a template by a template-reference field.
class TemplateHolder : public rt::Component {
 public:
  // Not registered by the fixture: the one test that uses this type calls typeOf for it before
  // loading.
  static void Reflect(rt::TypeBuilder<TemplateHolder>& t) {
    t.name("TemplateHolder");
    t.field("card", &TemplateHolder::card);
  }
  rt::TemplateRef card;
};

// "Card" has a probe on its root aimed at its own "Face", and a probe on Face.
// "Deck" (in the template file) is built from "Card" of the same file, which
// sorts after it: instances inside a set are built in dependency order.
const char* kTemplates = R"({"templates": {
  "Deck": {"children": [{"template": "Card", "name": "Top", "overrides": {"InstanceProbe.count": 4}}]},
  "Shoe": {"name": "Dealer"},
  "Card": {"components": [{"type": "InstanceProbe", "fields": {"count": 2, "label": "card", "target": "Card/Face"}}],
           "children": [{"name": "Face", "position": [0, 1, 0],
                         "components": [{"type": "InstanceProbe", "fields": {"label": "face"}}]},
                        {"name": "Back", "active": false}]}
}})";

// Takes the inside of the "objects" array without its brackets, so several objects are passed as
// one text with commas between them.
std::string sceneWith(const std::string& objects) {
  return R"({"name": "Table", "templateFiles": ["templates/cards.json"], "objects": [)" + objects + "]}";
}

// Gives each test a fresh assets folder with the card templates in it and an engine that reads
// from that folder. Tests pass scene text to load() and then inspect the scene, the log and the
// number of live objects.
class TemplateInstances : public ::testing::Test {
 protected:
  // The members, engine included, are built before this body runs. Registering the type here is
  // early enough because scenes are loaded later, in the tests.
  TemplateInstances() {
    rt::typeOf<InstanceProbe>();
    assets.write("templates/cards.json", kTemplates);
  }
  // Each call overwrites the same file, so errors name scenes/table.json whatever the case. A new
  // scene is created each time, and objects from an earlier load stay alive beside it.
  bool load(const std::string& text, rt::Scene** out = nullptr) {
    auto path = assets.write("scenes/table.json", text);
    rt::Scene& scene = engine.scenes().createScene("test");
    // Set before loading, so that a caller can check that the scene is empty after a refused load.
    if (out) *out = &scene;
    return rt::SceneLoader::loadFile(engine, path, scene);
  }
  // Counts the objects the engine visits, which leaves out those held by templates. Tests compare
  // the number before and after a load to see that a refusal left nothing behind.
  int liveObjects() {
    int n = 0;
    engine.forEachObject([&](rt::GameObject&) { ++n; });
    return n;
  }
  // Static because it runs while the fixture's members are still being initialised. It uses
  // nothing but its argument.
  static rt::EngineConfig configFor(const scenetest::AssetsFolder& a) {
    rt::EngineConfig c;
    c.assetsDir = a.root();
    return c;
  }
  // Must be declared before engine: members are initialised in this order and the engine's
  // configuration reads the folder's path. Destruction runs in reverse, so the folder also
  // outlives the engine.
  scenetest::AssetsFolder assets;
  rt::Engine engine{configFor(assets)};
};

// One scene covers the whole feature. Its roots keep the order of the file, and the checks index
// them: 0 Marker, 1 a plain Card, 2 Joker with overrides, 3 Deck and 4 the object from Shoe.
TEST_F(TemplateInstances, InstanceClonesTheTemplateWithItsOwnNamePlacementAndOverrides) {
  rt::Scene* scene = nullptr;
  rt::LogCapture log;
  ASSERT_TRUE(load(sceneWith(R"(
    {"name": "Marker"},
    {"template": "Card"},
    {"template": "Card", "name": "Joker", "position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [2, 2, 1],
     "active": false,
     "overrides": {"InstanceProbe.label": "joker", "InstanceProbe.numbers": [7, 8],
                   "InstanceProbe.target": "Marker", "Face:InstanceProbe.count": 9,
                   "Face:InstanceProbe.sprite": "sprites/block.png", "Face:position": [0, 5, 0],
                   "Back:active": true, "Face:InstanceProbe.enabled": false},
     "children": [{"name": "Extra", "components": [{"type": "InstanceProbe", "fields": {"target": "Joker/Face"}}]}]},
    {"template": "Deck"}, {"template": "Shoe"})"),
                   &scene))
      << (log.lines().empty() ? "" : log.lines()[0].text);
  EXPECT_EQ(log.lines().size(), 0u);
  ASSERT_EQ(scene->roots.size(), 5u);
  // Joker is activated like the rest, yet its own active flag must still read false below, as the
  // file says.
  for (rt::GameObject* r : scene->roots) engine.activate(*r);

  rt::GameObject& plain = *scene->roots[1];
  EXPECT_EQ(plain.name(), "Card") << "an instance is named after its template unless it names itself";
  EXPECT_FALSE(plain.isTemplate());
  auto& pp = plain.requireComponent<InstanceProbe>();
  EXPECT_EQ(pp.count, 2);
  EXPECT_EQ(pp.label, "card");
  // The template writes this target as "Card/Face". In the clone it must lead to the clone's Face,
  // not to the one in the template.
  EXPECT_EQ(pp.target.get(), plain.findChild("Face")) << "references inside the template follow the instance";
  ASSERT_NE(plain.findChild("Back"), nullptr);
  EXPECT_FALSE(plain.findChild("Back")->activeSelf());

  rt::GameObject& joker = *scene->roots[2];
  EXPECT_EQ(joker.name(), "Joker");
  EXPECT_FALSE(joker.activeSelf());
  EXPECT_EQ(joker.transform().localPosition(), (rt::Vec3{1, 2, 3}));
  // Compared with a tolerance, since an angle may come back from the stored rotation slightly off
  // 90. Position and scale are compared exactly.
  EXPECT_NEAR(joker.transform().localEulerAngles().z, 90, 1e-3);
  EXPECT_EQ(joker.transform().localScale(), (rt::Vec3{2, 2, 1}));
  auto& jp = joker.requireComponent<InstanceProbe>();
  EXPECT_EQ(jp.count, 2) << "fields without an override keep the template's value";
  EXPECT_EQ(jp.label, "joker");
  EXPECT_EQ(jp.numbers, (std::vector<int>{7, 8}));
  // This override replaces a reference that pointed at Face inside the template. Marker is outside
  // the instance, so the path has to be looked up among the scene's objects.
  EXPECT_EQ(jp.target.get(), scene->roots[0]) << "an override's reference resolves in the scene";
  rt::GameObject* face = joker.findChild("Face");
  ASSERT_NE(face, nullptr);
  auto& fp = face->requireComponent<InstanceProbe>();
  // The part before the colon is a path below the instance's root, and the part after it names the
  // member. The label has no override and stays "face".
  EXPECT_EQ(fp.count, 9);
  EXPECT_EQ(fp.label, "face");
  // "enabled" is not among the fields in Reflect, yet its override is written in the same
  // "Type.member" form.
  EXPECT_FALSE(fp.enabled());
  ASSERT_TRUE(fp.sprite);
  EXPECT_EQ(fp.sprite->path, "sprites/block.png");
  EXPECT_EQ(face->transform().localPosition(), (rt::Vec3{0, 5, 0}));
  EXPECT_TRUE(joker.findChild("Back")->activeSelf());
  rt::GameObject* extra = joker.findChild("Extra");
  ASSERT_NE(extra, nullptr) << "children of an instance are added to the clone";
  // The path "Joker/Face" uses the instance's new name, so it can be resolved only once the clone
  // has been renamed.
  EXPECT_EQ(extra->requireComponent<InstanceProbe>().target.get(), face);

  rt::GameObject& deck = *scene->roots[3];
  rt::GameObject* top = deck.findChild("Top");
  ASSERT_NE(top, nullptr) << "a template built from another template";
  // The Deck template overrides the 2 that Card sets, and an instance of Deck carries that 4
  // along.
  EXPECT_EQ(top->requireComponent<InstanceProbe>().count, 4);
  EXPECT_EQ(top->requireComponent<InstanceProbe>().target.get(), top->findChild("Face"));
  ASSERT_NE(engine.find("Dealer"), nullptr) << "an instance is named after the root it clones, which may name itself";

  // Overrides reach only their own instance, not the template nor the other instances.
  EXPECT_EQ(plain.findChild("Face")->requireComponent<InstanceProbe>().count, 1);
  // Joker moved its own Face to y = 5. This one still has the template's y = 1, so the two clones
  // share no state.
  EXPECT_EQ(plain.findChild("Face")->transform().localPosition(), (rt::Vec3{0, 1, 0}));
  EXPECT_EQ(plain.findChild("Extra"), nullptr);
}

// Values pass through two layers. Card sets label "card" and count 2, RedCard changes the label to
// "red", and the scene's instance changes the count to 5. Each layer must keep what it does not
// override.
TEST_F(TemplateInstances, SceneTemplatesMayBeInstancesOfFileTemplates) {
  rt::Scene* scene = nullptr;
  ASSERT_TRUE(load(R"({"name": "Table", "templateFiles": ["templates/cards.json"],
    "templates": {"RedCard": {"template": "Card", "overrides": {"InstanceProbe.label": "red"}}},
    "objects": [{"template": "RedCard", "overrides": {"InstanceProbe.count": 5}}]})",
                   &scene));
  ASSERT_EQ(scene->roots.size(), 1u);
  rt::GameObject& red = *scene->roots[0];
  // RedCard gives no name of its own and clones a root called Card, so the key in "templates" has
  // to win over the cloned name.
  EXPECT_EQ(red.name(), "RedCard") << "a template's root is named after the template it defines";
  auto& p = red.requireComponent<InstanceProbe>();
  EXPECT_EQ(p.label, "red");
  EXPECT_EQ(p.count, 5);
  EXPECT_EQ(p.target.get(), red.findChild("Face"));
}

// "Type.field" names the object's first component of that type: with two, an override lands on the first only,
// on the instance's root and on a child alike.
TEST_F(TemplateInstances, OverrideLandsOnTheFirstComponentOfItsType) {
  rt::Scene* scene = nullptr;
  rt::LogCapture log;
  ASSERT_TRUE(load(R"({"name": "Table", "templates": {"Pair": {
      "components": [{"type": "InstanceProbe", "fields": {"label": "first"}},
                     {"type": "InstanceProbe", "fields": {"label": "second"}}],
      "children": [{"name": "Kid", "components": [{"type": "InstanceProbe", "fields": {"label": "first"}},
                                                  {"type": "InstanceProbe", "fields": {"label": "second"}}]}]}},
    "objects": [{"template": "Pair", "overrides": {"InstanceProbe.count": 7, "InstanceProbe.enabled": false,
                                                   "Kid:InstanceProbe.count": 8}}]})",
                   &scene))
      << (log.lines().empty() ? "" : log.lines()[0].text);
  ASSERT_EQ(scene->roots.size(), 1u);
  // Collects the probes in component order, which is the order that "first" refers to. The
  // pointers are borrowed from the object and last no longer than it does.
  auto probes = [](const rt::GameObject& g) {
    std::vector<const InstanceProbe*> out;
    for (const auto& c : g.components())
      if (auto* p = dynamic_cast<const InstanceProbe*>(c.get())) out.push_back(p);
    return out;
  };
  // Root and child get different numbers, 7 and 8, so an override that reached the wrong object
  // would show.
  for (const auto& [object, count] : {std::pair{scene->roots[0], 7}, {scene->roots[0]->findChild("Kid"), 8}}) {
    ASSERT_NE(object, nullptr);
    auto both = probes(*object);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->label, "first");
    EXPECT_EQ(both[0]->count, count) << object->path();
    EXPECT_EQ(both[1]->label, "second");
    // Neither component sets a count in the template, so the second must still hold the field's
    // initial value of 1.
    EXPECT_EQ(both[1]->count, 1) << object->path();
  }
  EXPECT_FALSE(probes(*scene->roots[0])[0]->enabled());
  EXPECT_TRUE(probes(*scene->roots[0])[1]->enabled());
}

// All fragments must occur in the one error line, in whatever order. This pins the place and the
// reason without fixing the whole wording.
struct RefusalCase {
  const char* what;
  std::string text;
  std::vector<std::string> fragments;
};

TEST_F(TemplateInstances, BadInstancesAreRefusedWithTheirPlace) {
  auto one = [](const std::string& instance) { return sceneWith(instance); };
  // Places use the instance's name, or the template's when it has none: a Card named "C" reports
  // 'C/Face', an unnamed one 'Card/Back'. In the cycle, A holds an instance of B as a child and B
  // is itself an instance of A, so following A leads back to A.
  const std::vector<RefusalCase> cases = {
      {"template name not a string", one(R"({"template": 3})"), {"\"template\" must be a template name"}},
      {"unknown template", one(R"({"template": "Ghost", "name": "G"})"), {"object 'G'", "no template named 'Ghost'"}},
      {"unknown instance member", one(R"({"template": "Card", "components": []})"),
       {"object 'Card'", "unknown member 'components' of a template instance"}},
      {"bad position", one(R"({"template": "Card", "position": [1, 2]})"), {"object 'Card'", "field 'position'", "[x, y, z]"}},
      {"active not a bool", one(R"({"template": "Card", "active": 1})"), {"field 'active'", "true or false"}},
      {"overrides not an object", one(R"({"template": "Card", "overrides": []})"), {"field 'overrides'"}},
      {"override path naming nothing", one(R"({"template": "Card", "overrides": {"Nope/Deeper:active": true}})"),
       {"object 'Card'", "override 'Nope/Deeper:active'", "no object 'Nope/Deeper' in the template 'Card'"}},
      {"override with an empty path", one(R"({"template": "Card", "overrides": {":active": true}})"),
       {"override ':active'", "path before ':' is empty"}},
      {"override of no member", one(R"({"template": "Card", "overrides": {"Face:colour": 1}})"),
       {"override 'Face:colour'", "expected \"Type.field\""}},
      {"override of an unknown type", one(R"({"template": "Card", "overrides": {"Nope.count": 1}})"),
       {"override 'Nope.count'", "unknown component type 'Nope'"}},
      {"override of a component the object lacks", one(R"({"template": "Card", "overrides": {"Back:InstanceProbe.count": 1}})"),
       {"object 'Card/Back'", "has no InstanceProbe component"}},
      {"override of an unknown field", one(R"({"template": "Card", "overrides": {"InstanceProbe.cuont": 1}})"),
       {"override 'InstanceProbe.cuont'", "InstanceProbe has no field 'cuont'"}},
      {"override of a hidden field", one(R"({"template": "Card", "overrides": {"InstanceProbe.secret": 1}})"),
       {"has no field 'secret'"}},
      {"override out of range", one(R"({"template": "Card", "name": "C", "overrides": {"Face:InstanceProbe.count": 11}})"),
       {"object 'C/Face'", "component 'InstanceProbe'", "field 'count'", "outside the accepted range"}},
      {"override of the wrong type", one(R"({"template": "Card", "overrides": {"InstanceProbe.label": 5}})"),
       {"object 'Card'", "field 'label'"}},
      {"override reference naming nothing", one(R"({"template": "Card", "overrides": {"InstanceProbe.target": "Nowhere"}})"),
       {"field 'target'", "no object at path 'Nowhere'"}},
      {"override of a missing asset", one(R"({"template": "Card", "overrides": {"Face:InstanceProbe.sprite": "sprites/no.png"}})"),
       {"object 'Card/Face'", "field 'sprite'", "does not exist"}},
      {"enabled override not a bool", one(R"({"template": "Card", "overrides": {"InstanceProbe.enabled": "no"}})"),
       {"override 'InstanceProbe.enabled'", "true or false"}},
      {"bad child of an instance", one(R"({"template": "Card", "children": [{"name": "K", "scale": 1}]})"),
       {"object 'Card/K'", "field 'scale'"}},
      {"templates built from each other",
       R"({"name": "Table", "templates": {"A": {"children": [{"template": "B"}]}, "B": {"template": "A"}}})",
       {"template is built from itself", "'A' -> 'B' -> 'A'"}},
      {"bad override inside a template",
       R"({"name": "Table", "templateFiles": ["templates/cards.json"],
           "templates": {"Red": {"template": "Card", "overrides": {"Face:InstanceProbe.count": -1}}}})",
       {"template 'Red'", "object 'Red/Face'", "field 'count'", "outside"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::LogCapture log;
    rt::Scene* scene = nullptr;
    EXPECT_FALSE(load(c.text, &scene));
    auto errors = log.at(rt::LogLevel::Error);
    // Stops the case here if the count is wrong, because errors[0] is read next. One mistake must
    // give one line, not a trail of later errors.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scenes/table.json"), std::string::npos) << errors[0];
    for (const auto& f : c.fragments) EXPECT_NE(errors[0].find(f), std::string::npos) << "'" << f << "' in: " << errors[0];
    // Several cases are wrong only deep inside an otherwise good instance, such as a bad child.
    // Nothing that was built on the way may remain.
    EXPECT_TRUE(scene->roots.empty());
    EXPECT_EQ(liveObjects(), 0);
  }
}

// ---------------------------------------------------------------- what a scene may build

/// Templates T0 ... T<n-1>; each but the last holds `fanout` instances of the next, as children.
std::string multiplying(int n, int fanout) {
  nlohmann::json defs = nlohmann::json::object();
  for (int i = 0; i < n; ++i) {
    nlohmann::json t = nlohmann::json::object();
    // The last template stays empty, which ends the nesting. With n = 3 and fanout 2, T0 has two
    // T1 and each T1 two T2: 1 + 2 + 4 = 7 objects.
    if (i + 1 < n) {
      t["children"] = nlohmann::json::array();
      for (int k = 0; k < fanout; ++k) t["children"].push_back({{"template", "T" + std::to_string(i + 1)}});
    }
    defs["T" + std::to_string(i)] = t;
  }
  return nlohmann::json{{"name", "Table"}, {"templates", defs}, {"objects", {{{"template", "T0"}}}}}.dump();
}

/// Templates C0 ... C<n-1>, each an instance of the next.
std::string chain(int n) {
  std::string defs;
  // Writes all entries but the last, each with its trailing comma. The line after the loop adds
  // the plain one that ends the chain, so n must be at least 1: chain(2) gives C0 as an instance
  // of C1, and C1 as an empty object.
  for (int i = 0; i + 1 < n; ++i) defs += "\"C" + std::to_string(i) + "\": {\"template\": \"C" + std::to_string(i + 1) + "\"}, ";
  defs += "\"C" + std::to_string(n - 1) + "\": {}";
  return R"({"name": "Table", "templates": {)" + defs + R"(}, "objects": [{"template": "C0"}]})";
}

// Templates that multiply are refused with one line once a scene would build more than the most objects it
// may have, before they are built; right at the most, it loads.
TEST_F(TemplateInstances, ASceneBuildsAtMostTheMostObjects) {
  {
    // 2^18 - 1 objects in T0, from 18 templates of 140 bytes each.
    rt::LogCapture log;
    rt::Scene* scene = nullptr;
    EXPECT_FALSE(load(multiplying(18, 2), &scene));
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
    // The number after T is left open, so the test does not fix which template is reported. T2
    // stands for 65535 objects and T1 for 131071, so the limit is already passed below T0.
    EXPECT_EQ(log.count(rt::LogLevel::Error, "scenes/table.json: template 'T"), 1) << log.lines()[0].text;
    EXPECT_EQ(log.count(rt::LogLevel::Error, "builds more than 100000 objects"), 1) << log.lines()[0].text;
    EXPECT_TRUE(scene->roots.empty());
    EXPECT_EQ(liveObjects(), 0);
  }
  const int before = liveObjects();
  // A row of 1,000 objects as a template, and instances of it in the scene: the template's own count.
  auto rows = [](int instances) {
    nlohmann::json row = {{"children", nlohmann::json::array()}};
    // With its root, the row makes 1000 objects.
    for (int i = 0; i < 999; ++i) row["children"].push_back(nlohmann::json::object());
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < instances; ++i) objects.push_back({{"template", "Row"}});
    return nlohmann::json{{"name", "Table"}, {"templates", {{"Row", row}}}, {"objects", objects}}.dump();
  };
  // The counts below are worked out for this limit, so changing it stops the build here. The
  // template's own 1000 objects and 99 instances make exactly 100000, while 100 instances make
  // 101000.
  static_assert(rt::SceneBuilder::kMaxObjects == 100000);
  {
    // The block ends this capture before the next one starts, so the later count of errors covers
    // the refused load alone.
    rt::LogCapture log;
    EXPECT_TRUE(load(rows(99))) << (log.lines().empty() ? "" : log.lines()[0].text);
  }
  rt::LogCapture log;
  rt::Scene* scene = nullptr;
  // Taken while the scene of 99 rows is still alive. The refused load must bring the count back to
  // this number, not to zero.
  const int loaded = liveObjects();
  EXPECT_EQ(loaded - before, 99000) << "the scene's objects; the row's template is in no scene";
  EXPECT_FALSE(load(rows(100), &scene));
  ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
  // Here the template itself is within the limit and the scene's instances exceed it, so the error
  // names an object instead of a template.
  EXPECT_EQ(log.count(rt::LogLevel::Error, "scenes/table.json: object 'Row': the scene builds more than 100000"), 1)
      << log.lines()[0].text;
  EXPECT_TRUE(scene->roots.empty());
  EXPECT_EQ(liveObjects(), loaded);
}

// Instances nest at most 32 deep; a chain of templates far longer is refused with its place, without a
// recursion as deep as the chain.
TEST_F(TemplateInstances, InstancesNestAtMost32Deep) {
  // The chain lengths below, 32 and 33, stand on either side of this limit and have to change with
  // it.
  static_assert(rt::SceneBuilder::kMaxInstanceDepth == 32);
  {
    rt::LogCapture log;
    rt::Scene* scene = nullptr;
    ASSERT_TRUE(load(chain(32), &scene)) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_EQ(scene->roots.at(0)->name(), "C0") << "an instance is named after the root it clones";
    // The links of a chain do not become parents and children: 32 templates that clone one another
    // still give a single object.
    EXPECT_EQ(scene->roots.at(0)->transform().children().size(), 0u);
  }
  // 33 is the first length over the limit. 50000 would risk exhausting the stack if each link cost
  // a level of recursion.
  for (int n : {33, 50000}) {
    SCOPED_TRACE(n);
    const int before = liveObjects();
    rt::LogCapture log;
    rt::Scene* scene = nullptr;
    EXPECT_FALSE(load(chain(n), &scene));
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
    // Counting the plain last template as 1, C<i> is n - i deep. The first to exceed 32 is the one
    // 33 deep, C<n - 33>: C0 for a chain of 33 and C49967 for one of 50000.
    EXPECT_EQ(log.count(rt::LogLevel::Error, "scenes/table.json: template 'C" + std::to_string(n - 33) +
                                                 "': instances nest more than 32 deep"),
              1)
        << log.lines()[0].text;
    EXPECT_TRUE(scene->roots.empty());
    EXPECT_EQ(liveObjects(), before);
  }
  // Children nest instances too: each level of the multiplying templates is one more.
  rt::LogCapture log;
  // A fanout of 1 keeps the object count at 33, far below the object limit, so only the depth can
  // be the reason for the refusal.
  EXPECT_FALSE(load(multiplying(33, 1)));
  EXPECT_EQ(log.count(rt::LogLevel::Error, "template 'T0': instances nest more than 32 deep"), 1)
      << (log.lines().empty() ? "" : log.lines()[0].text);
}

// Many independent templates load, each once.
TEST_F(TemplateInstances, ManyIndependentTemplatesLoad) {
  std::string defs, objects;
  // Each template has a root and a child. That is 40000 objects in the templates and 40000 in the
  // scene, together 80000 and still under the limit of 100000.
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    // The comma goes in front of each entry except the first, so no trailing comma is left to
    // break the JSON.
    defs += (i ? ", \"T" : "\"T") + std::to_string(i) + "\": {\"children\": [{\"name\": \"K\"}]}";
    objects += (i ? ", {\"template\": \"T" : "{\"template\": \"T") + std::to_string(i) + "\"}";
  }
  rt::Scene* scene = nullptr;
  ASSERT_TRUE(load(R"({"name": "Table", "templates": {)" + defs + R"(}, "objects": [)" + objects + "]}", &scene));
  // Must hold before the last root is indexed below.
  ASSERT_EQ(scene->roots.size(), static_cast<size_t>(n));
  EXPECT_EQ(scene->roots[n - 1]->name(), "T" + std::to_string(n - 1));
  EXPECT_NE(scene->roots[n - 1]->findChild("K"), nullptr);
}

// ---------------------------------------------------------------- one rule for template names

/// A template "Card" whose probe says where it was defined; "Other" refers to "Card" by a template field.
std::string cardDefinedIn(const std::string& where) {
  // The label carries the name of the defining file, which is how the test sees which "Card" was
  // chosen. The text is pasted in without escaping, so it must hold no quotes or backslashes.
  return R"({"templates": {"Card": {"components": [{"type": "InstanceProbe", "fields": {"label": ")" + where +
         R"("}}]}}})";
}

// A name resolves to the scene's own template first, then to the template files' in their order, the same for
// an instance and a template field; two template files defining one name refuse the scene, naming both.
TEST_F(TemplateInstances, TemplateNamesResolveOneWay) {
  assets.write("templates/a.json", cardDefinedIn("a"));
  assets.write("templates/b.json", cardDefinedIn("b"));
  // Defines no "Card", so it can be listed beside the others without a clash, and it shows that
  // the search goes on to the next file.
  assets.write("templates/c.json", R"({"templates": {"Spare": {}}})");
  // The fixture registers InstanceProbe alone, and the scenes below also use this type.
  rt::typeOf<TemplateHolder>();
  // Builds a scene that uses the name "Card" twice, as an instance and through a template field.
  // The files argument is a list of quoted paths with commas, and own adds a "Card" to the scene
  // itself.
  auto scene = [](const std::string& files, bool own) {
    return R"({"name": "Table", "templateFiles": [)" + files + "]" +
           (own ? R"(, "templates": {"Card": {"components": [{"type": "InstanceProbe", "fields": {"label": "own"}}]}})"
                : "") +
           R"(, "objects": [{"template": "Card"},
                            {"name": "Holder", "components": [{"type": "TemplateHolder", "fields": {"card": "Card"}}]}]})";
  };
  struct Case {
    const char* what;
    std::string text;
    const char* label;  // the Card both uses resolve to
  } cases[] = {
      {"the scene's own before a file's", scene(R"("templates/a.json")", true), "own"},
      {"a file's when the scene has none", scene(R"("templates/c.json", "templates/a.json")", false), "a"},
      {"the same file named twice", scene(R"("templates/a.json", "templates/a.json")", false), "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::LogCapture log;
    rt::Scene* s = nullptr;
    ASSERT_TRUE(load(c.text, &s)) << (log.lines().empty() ? "" : log.lines()[0].text);
    ASSERT_EQ(s->roots.size(), 2u);
    EXPECT_EQ(s->roots[0]->requireComponent<InstanceProbe>().label, c.label) << "the instance";
    // The field leads to the template's own root and makes no clone, which is why the scene has
    // two roots and no third.
    rt::GameObject* card = s->roots[1]->requireComponent<TemplateHolder>().card.get();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->requireComponent<InstanceProbe>().label, c.label) << "the template field";
  }
  // The refusal must not depend on whether the name is needed from the files: even when the
  // scene's own "Card" would be chosen, two files that define it are an error.
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "with a template of its own" : "without one");
    const int before = liveObjects();
    rt::LogCapture log;
    rt::Scene* s = nullptr;
    EXPECT_FALSE(load(scene(R"("templates/c.json", "templates/a.json", "templates/b.json")", own), &s));
    ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
    // The index counts from 0 in the list above: c is 0, a is 1 and b is 2. The error is placed at
    // b, where the second definition turns up, and names both files.
    EXPECT_EQ(log.count(rt::LogLevel::Error, "scenes/table.json: templateFiles[2]: template 'Card' is defined in both "
                                              "templates/a.json and templates/b.json"),
              1)
        << log.lines()[0].text;
    EXPECT_TRUE(s->roots.empty());
    EXPECT_EQ(liveObjects(), before);
  }
}

}  // namespace
