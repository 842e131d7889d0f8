/*
 * Exercises the loading of JSON scenes and templates: references, overrides, error texts,
 * validation, cached resources and the field descriptions behind them. The fixture gives each test
 * a fresh temporary asset root holding one two-limb template, and tests add files of their own
 * there as needed before calling the scene loader, the resource cache or the validator. Limb is
 * the probe component: its described fields receive the data, and its creation handler bumps a
 * global counter that tells whether handlers ran. Asset roots, log and counter outlive a single
 * test, so SetUp resets them and TearDown puts the earlier roots back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace loader_test {

// Only 0 and 1 are named, which is why the refusal test can use 7 as a value no enumerator has.
enum class Mood { calm = 0, angry = 1 };

struct Spring {
    float spring = 0;
    float damper = 0;
    static void Describe(eng::StructBuilder<Spring>& b) {
        b.Field("spring", &Spring::spring).Field("damper", &Spring::damper);
    }
};

// Counts OnCreate calls over all Limbs. It is global, so a test expecting 0 relies on SetUp having
// zeroed it.
int gCreated = 0;

// The fields cover a number, an enum, a nested struct, a component reference and a list of object
// references, so one component type takes the loader through each of these conversions.
class Limb : public eng::Component {
    FLIPFALL_COMPONENT(Limb, eng::Component)
public:
    float mass = 1;
    Mood mood = Mood::calm;
    Spring drive;
    eng::Ref<Limb> connected;
    std::vector<eng::Ref<eng::SceneObject>> targets;
    // Not named in Describe, so the expected dump has no line for it. Only the two operations
    // change it.
    int hits = 0;

    // The names given here are the keys the scenes use, and DumpFields prints the fields in this
    // order. Renaming or moving one changes the JSON or the dump text the tests expect.
    static void Describe(eng::TypeBuilder<Limb>& t) {
        t.Field("mass", &Limb::mass)
            .Field("mood", &Limb::mood)
            .Field("drive", &Limb::drive)
            .Field("connected", &Limb::connected)
            .Field("targets", &Limb::targets)
            .Operation("Hit", &Limb::Hit)
            .Operation("HitTimes", &Limb::HitTimes);
    }
    void OnCreate() override { ++gCreated; }
    void Hit() { ++hits; }
    void HitTimes(int n) { hits += n; }
};

FLIPFALL_REGISTER_COMPONENT(Limb);

} // namespace loader_test

// Written outside loader_test because a template of eng cannot be specialized from within an
// unrelated namespace. These strings are what scenes write for a mood and what the dump prints.
template <>
struct eng::EnumNames<loader_test::Mood> {
    static constexpr std::array<std::pair<loader_test::Mood, const char*>, 2> entries{
        {{loader_test::Mood::calm, "calm"}, {loader_test::Mood::angry, "angry"}}};
};

namespace eng {
namespace {

using loader_test::Limb;
namespace fs = std::filesystem;

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folder.
        root = fs::temp_directory_path() / ("flipfall-loader-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind by an aborted run with the same process id would otherwise add its
        // files to this test, and ValidateAllAssets would count their errors.
        fs::remove_all(root);
        fs::create_directories(root / "Scenes");
        fs::create_directories(root / "Resources/Figures");
        // The roots are shared by the whole process, so the old ones must be read before SetRoots
        // replaces them.
        savedRoots = Assets::Roots();
        Assets::SetRoots({root});
        Log::Clear();
        loader_test::gCreated = 0;
        // Two Limbs: "arm" with mass 2, and its child "hand" with mood angry. The "@" in the hand
        // comes out as the Limb on the template's top object, whatever name that object is given
        // where the template is used.
        Write("Resources/Figures/Arm.json", R"({
          "name": "arm", "components": [{"type": "Limb", "mass": 2}],
          "children": [{"name": "hand", "components": [{"type": "Limb", "connected": "@", "mood": "angry"}]}]
        })");
    }
    void TearDown() override {
        Assets::SetRoots(savedRoots);
        fs::remove_all(root);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be loaded on the next line. No folders are created here, so rel must lie in one that SetUp
    // made.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

    fs::path root;
    std::vector<fs::path> savedRoots;
    // A fixture member is destroyed after TearDown, so the engine and its objects outlive the
    // folder on disk.
    Engine engine;
};

// One scene combines a renamed template, an override by path, an added child and references that
// cross objects. The template use is called "rarm", so paths go through that name and not through
// "arm".
TEST_F(LoaderTest, SceneWithTemplatesOverridesAndReferences) {
    Write("Scenes/Lab.json", R"({
      "description": "Where arms are tried out.",
      "settings": {"fixedDeltaTime": 0.01},
      "objects": [
        {"name": "player", "position": [1, 2], "children": [
          {"template": "Figures/Arm", "name": "rarm", "rotation": 90,
           "overrides": [{"path": "hand", "components": {"Limb": {"mass": 0.5, "drive": {"spring": 300}}},
                          "children": [{"name": "finger", "position": [0.1, 0],
                                        "components": [{"type": "Limb", "connected": "@player/rarm/hand"}]}]}]}
        ]},
        {"name": "watcher", "components": [{"type": "Limb", "connected": "@player/rarm/hand",
                                             "targets": ["@player", "@player/rarm"]}]}
      ]})");
    InstallSceneLoader(engine);
    // The reason for a failed load is in the log, so its last line is attached to the failure
    // message.
    ASSERT_TRUE(engine.LoadSceneNow("Lab")) << (Log::Lines().empty() ? "" : Log::Lines().back().text);
    EXPECT_EQ(engine.activeSceneName(), "Lab");
    EXPECT_FLOAT_EQ(engine.time().fixedDeltaTime(), 0.01f);
    SceneObject* hand = engine.FindObject("player/rarm/hand");
    ASSERT_NE(hand, nullptr);
    Limb* handLimb = hand->GetComponent<Limb>();
    EXPECT_FLOAT_EQ(handLimb->mass, 0.5f);
    EXPECT_FLOAT_EQ(handLimb->drive.spring, 300.0f);
    // The override names only mass and drive, so the mood must still be the template's: overrides
    // merge field by field and do not replace the component.
    EXPECT_EQ(handLimb->mood, loader_test::Mood::angry);
    // The template's "@" has to lead to this instance's own top object, here "rarm".
    EXPECT_EQ(handLimb->connected.Get(), engine.FindObject("player/rarm")->GetComponent<Limb>());
    Limb* watcher = engine.FindObject("watcher")->GetComponent<Limb>();
    EXPECT_EQ(watcher->connected.Get(), handLimb);
    ASSERT_EQ(watcher->targets.size(), 2u);
    EXPECT_EQ(watcher->targets[1].Get(), engine.FindObject("player/rarm"));
    EXPECT_EQ(CurrentSceneSettings().description, "Where arms are tried out.");
    // An override may add objects below the template's own; they take part in the scene like the rest.
    SceneObject* finger = engine.FindObject("player/rarm/hand/finger");
    ASSERT_NE(finger, nullptr);
    EXPECT_EQ(finger->GetComponent<Limb>()->connected.Get(), handLimb);
    // The four are the Limbs on rarm, hand, finger and watcher.
    EXPECT_EQ(loader_test::gCreated, 4); // handlers ran once the whole scene was built
    // The hand has no offset of its own, so the 90 degree turn of rarm cannot move it and its
    // world x stays at the player's 1. The tolerance takes up rounding in the rotation.
    EXPECT_NEAR(hand->transform().position().x, 1.0f, 1e-5f);
}

// Four faulty objects must give four errors in file order: the loader goes on after a fault, so
// one run reports them all.
TEST_F(LoaderTest, EveryProblemIsNamedWithFileObjectAndField) {
    Write("Scenes/Bad.json", R"({"objects": [
        {"name": "a", "components": [{"type": "NoSuchThing"}]},
        {"name": "b", "components": [{"type": "Limb", "wings": 2}]},
        {"name": "c", "components": [{"type": "Limb", "mass": "heavy"}]},
        {"name": "d", "components": [{"type": "Limb", "connected": "@nowhere/limb"}]}
    ]})");
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadSceneFile(engine, root / "Scenes/Bad.json", errors));
    ASSERT_EQ(errors.size(), 4u);
    const std::string file = (root / "Scenes/Bad.json").string();
    // rfind with position 0 can only match at the start, so this checks that the file path is a
    // prefix of the message.
    for (const std::string& e : errors) EXPECT_EQ(e.rfind(file, 0), 0u) << e;
    EXPECT_NE(errors[0].find("object 'a'"), std::string::npos);
    EXPECT_NE(errors[0].find("unknown component type 'NoSuchThing'"), std::string::npos);
    EXPECT_NE(errors[1].find("object 'b': component 'Limb': field 'wings': unknown field"), std::string::npos);
    EXPECT_NE(errors[2].find("object 'c': component 'Limb': field 'mass': expected a number"), std::string::npos);
    EXPECT_NE(errors[3].find("object 'd': component 'Limb': field 'connected': dangling reference '@nowhere/limb'"),
              std::string::npos);
    EXPECT_EQ(engine.RootObjects().size(), 0u); // nothing half-built is left behind
    // Handlers must wait until the whole scene has proved good. The Limbs here sit in a scene that
    // fails, so none may have run.
    EXPECT_EQ(loader_test::gCreated, 0);
}

// Values the game cannot hold are refused with file, object and field named, both by validation
// and at load, instead of being wrapped, clamped or taken as something the file does not say.
TEST_F(LoaderTest, BrokenDataIsRefusedNotReshaped) {
    struct Case {
        const char* scene;
        const char* says;
    };
    // Each scene has a single fault. 4294967304 is 2^32 + 8 and would wrap to layer 8 in 32 bits;
    // 1e39 lies above the largest float, about 3.4e38. A malformed reference in a list is reported
    // with its index, as in targets[0], a dangling one with the field alone.
    const Case cases[] = {
        {R"({"objects": [{"name": "a", "layer": 4294967304}]})",
         "object 'a': field 'layer': 4294967304 is out of range (-2147483648 to 2147483647)"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Limb", "mood": 7}]}]})",
         "object 'a': component 'Limb': field 'mood': unknown value 7"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Limb", "mass": 1e39}]}]})",
         "field 'mass': 1e+39 is out of range"},
        {R"({"objects": [{"name": "p", "components": [{"type": "StickmanPlayer", "maxHealth": -100}]}]})",
         "object 'p': component 'StickmanPlayer': field 'maxHealth': must be above 0, got -100"},
        {R"({"objects": [{"name": "g", "components": [{"type": "GameControllerBase", "maxPlayerLifesCount": 0}]}]})",
         "field 'maxPlayerLifesCount': must be above 0, got 0"},
        {R"({"objects": [{"name": "box", "components": [{"type": "BoxCollider", "size": [1, -2]}]}]})",
         "object 'box': component 'BoxCollider': field 'size': must be above 0, got -2"},
        {R"({"settings": {"fixedDeltaTime": 0}, "objects": []})",
         "object 'settings': field 'fixedDeltaTime': a physics step is at least 1e-05 s, got 0"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Limb", "connected": "@/"}]}]})",
         "object 'a': component 'Limb': field 'connected': the reference '@/' has an empty part"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Limb", "targets": ["@a//b"]}]}]})",
         "field 'targets[0]': the reference '@a//b' has an empty part"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Limb", "targets": ["@a", "@nowhere"]}]}]})",
         "object 'a': component 'Limb': field 'targets': dangling reference '@nowhere'"},
        {R"({"objects": [{"name": "a", "position": [1, 1e39, 0]}]})",
         "object 'a': field 'position[1]': 1e+39 is out of range"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Limb", "mass": 1, "mass": 2}]}]})",
         "the key \"mass\" appears twice in objects[0].components[0]"},
        {R"({"objects": [{"name": "a"}], "objects": []})", "the key \"objects\" appears twice in the top-level object"},
    };
    const std::string file = (root / "Scenes/Case.json").string();
    for (const Case& c : cases) {
        Write("Scenes/Case.json", c.scene);
        // Validation and loading must refuse the same data with the same words, so each scene goes
        // through both.
        for (const bool validating : {true, false}) {
            SCOPED_TRACE(std::string(c.scene) + (validating ? " (validated)" : " (loaded)"));
            std::vector<std::string> errors;
            EXPECT_FALSE(LoadSceneFile(engine, file, errors, validating));
            // Exactly one error: a fault may not cause follow-up messages. As an ASSERT it also
            // ends the test at once, which protects the errors[0] accesses below.
            ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
            EXPECT_EQ(errors[0].rfind(file + ": ", 0), 0u) << errors[0];
            EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
            EXPECT_EQ(engine.RootObjects().size(), 0u);
        }
    }
}

TEST_F(LoaderTest, BrokenFilesAreClearErrors) {
    Write("Scenes/Garbage.json", "{ not json");
    Write("Scenes/Loop.json", R"({"objects": [{"template": "Figures/Loop"}]})");
    Write("Resources/Figures/Loop.json", R"({"name": "loop", "children": [{"template": "Figures/Loop"}]})");
    // The list is not cleared between the two calls, and the second appends to it, so errors[0]
    // belongs to Garbage and errors[1] to Loop.
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadSceneFile(engine, root / "Scenes/Garbage.json", errors));
    EXPECT_FALSE(LoadSceneFile(engine, root / "Scenes/Loop.json", errors));
    ASSERT_GE(errors.size(), 2u);
    EXPECT_NE(errors[0].find("not valid JSON"), std::string::npos);
    EXPECT_NE(errors[1].find("contains itself"), std::string::npos);
    // Scenes/Garbage.json does exist next to Resources, so an empty result means the climb out of
    // the folder was refused, not that the file was absent.
    EXPECT_FALSE(Assets::FindResource("../Scenes/Garbage").has_value());
    // A broken template is told wherever it is used, a whole one builds wherever it is used.
    Write("Resources/Figures/Garbage.json", "{ not json");
    Write("Resources/Figures/Body.json", R"({"name": "body", "children": [{"template": "Figures/Arm"}]})");
    // The same broken file is used twice and must be reported twice, so a failure remembered from
    // the first use may not silence the second.
    Write("Scenes/Twice.json", R"({"objects": [{"template": "Figures/Garbage"}, {"template": "Figures/Garbage"}]})");
    Write("Scenes/Bodies.json", R"({"objects": [{"template": "Figures/Body", "name": "a"},
        {"name": "b", "children": [{"template": "Figures/Body"}, {"template": "Figures/Arm"}]}]})");
    errors.clear();
    EXPECT_FALSE(LoadSceneFile(engine, root / "Scenes/Twice.json", errors));
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& e : errors)
        EXPECT_EQ(e.rfind((root / "Resources/Figures/Garbage.json").string() + ": not valid JSON", 0), 0u) << e;
    errors.clear();
    ASSERT_TRUE(LoadSceneFile(engine, root / "Scenes/Bodies.json", errors)) << errors.front();
    // Where a use gives no name, the template's own name enters the path: "body" and "arm" below
    // b. Body itself contains Arm, so the first two paths also prove nesting.
    for (const char* path : {"a/arm/hand", "b/body/arm/hand", "b/arm/hand"}) {
        SceneObject* hand = engine.FindObject(path);
        ASSERT_NE(hand, nullptr) << path;
        EXPECT_EQ(hand->GetComponent<Limb>()->mood, loader_test::Mood::angry) << path;
    }

    // A file that is not there, and a folder where a file should be.
    errors.clear();
    EXPECT_FALSE(LoadSceneFile(engine, root / "Scenes/Missing.json", errors));
    EXPECT_FALSE(LoadSceneFile(engine, root / "Scenes", errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], (root / "Scenes/Missing.json").string() + ": cannot be read");
    // Unlike the missing file, a folder is reported as invalid JSON, so the two messages differ.
    EXPECT_EQ(errors[1].rfind((root / "Scenes").string() + ": not valid JSON", 0), 0u) << errors[1];
}

TEST_F(LoaderTest, ResourcesAreInertCachedTemplatesAndCopiesAreLive) {
    SceneObject* arm = Resources::Load("Figures/Arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm, Resources::Load("Figures/Arm"));
    EXPECT_TRUE(arm->isTemplate());
    EXPECT_EQ(loader_test::gCreated, 0);
    // The template holds two Limbs, yet a search of the engine finds none, because templates are
    // not part of the scene.
    EXPECT_EQ(engine.FindComponent<Limb>(true), nullptr);
    SceneObject* copy = engine.Instantiate(*arm, Vec3{5, 0, 0}, Rotation{});
    // Copying brings both Limbs to life, arm and hand, while loading the template ran no handler.
    EXPECT_EQ(loader_test::gCreated, 2);
    Limb* hand = copy->transform().Find("hand")->sceneObject().GetComponent<Limb>();
    EXPECT_EQ(hand->connected.Get(), copy->GetComponent<Limb>()); // points into the copy
    EXPECT_EQ(Resources::Load("Figures/Missing"), nullptr);
    EXPECT_TRUE(Log::Contains("Resource 'Figures/Missing' not found"));
    // The folder has one file with two Limbs in it, and the result has one entry.
    EXPECT_EQ(Resources::LoadAll<Limb>("Figures").size(), 1u);
}

TEST_F(LoaderTest, OperationsAndDumpsComeFromTheSameDescription) {
    Limb limb;
    const TypeInfo& type = Limb::StaticType();
    // Compared by address: the registry must hand out the very object that StaticType returns.
    EXPECT_EQ(TypeRegistry::Get().Find("Limb"), &type);
    SceneObject& o = engine.CreateObject("x");
    Limb* live = o.AddComponent<Limb>();
    // Hit takes no argument and is given nullptr. It adds 1 and HitTimes adds 4, which makes the 5
    // below.
    type.FindOperation("Hit")->invoke(*live, nullptr);
    type.FindOperation("HitTimes")->invoke(*live, 4);
    EXPECT_EQ(live->hits, 5);
    live->drive.spring = 12.5f;
    EXPECT_EQ(DumpFields(type, live), "Type: Limb\nmass: 1\nmood: calm\ndrive: {spring: 12.5, damper: 0}\n"
                                      "connected: null\ntargets: []");
    EXPECT_EQ(DumpFields(type, nullptr), "Type: Limb = NULL");
}

TEST_F(LoaderTest, ValidationCoversScenesAndResources) {
    Write("Scenes/Good.json", R"({"objects": [{"template": "Figures/Arm"}]})");
    Write("Resources/Figures/Bad.json", R"({"name": "bad", "components": [{"type": "Limb", "mass": true}]})");
    Write("Resources/Figures/Data.json", R"({"kind": "no-such-kind"})");
    // No path is passed, so the roots set in SetUp decide what is checked. Arm and the Good scene
    // add nothing to the list; the two errors come from Bad, where true is not a number, and from
    // Data with its unknown kind.
    const std::vector<std::string> errors = ValidateAllAssets();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Bad.json: object 'bad': component 'Limb': field 'mass'"), std::string::npos);
    EXPECT_NE(errors[1].find("unknown data kind"), std::string::npos);
    EXPECT_EQ(loader_test::gCreated, 0);
}

} // namespace
} // namespace eng
