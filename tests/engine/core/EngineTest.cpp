/*
 * Tests the life of objects and components, scaled time, transforms, lookup, scene loading,
 * copying and systems. Recorder writes each handler call to the shared gCalls list, so a test
 * clears the list, takes a step and compares the exact order. Frames advance only through RunFrame
 * with a given length, which keeps the results independent of the real clock. The two tests at the
 * end build their own Engine and do without the fixture.
 */
#include <gtest/gtest.h>

#include "engine/assets/Reflection.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

/// Records every handler call as "name:handler".
std::vector<std::string> gCalls;

class Recorder : public Component {
    FLIPFALL_COMPONENT(Recorder, Component)
public:
    std::string label = "r";
    // Registers label as a field; the Instantiate test checks that its value reaches the copy.
    static void Describe(TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }
    void OnCreate() override { gCalls.push_back(label + ":create"); }
    void OnEnable() override { gCalls.push_back(label + ":enable"); }
    void OnStart() override { gCalls.push_back(label + ":start"); }
    void OnFixedUpdate() override { gCalls.push_back(label + ":fixed"); }
    void OnUpdate() override { gCalls.push_back(label + ":update"); }
    void OnLateUpdate() override { gCalls.push_back(label + ":late"); }
    void OnDisable() override { gCalls.push_back(label + ":disable"); }
    void OnDestroy() override { gCalls.push_back(label + ":destroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    // gCalls and the log outlive a single test, so they are emptied here. The fixture and its
    // engine are built before this runs, so whatever that logs is dropped too.
    void SetUp() override {
        gCalls.clear();
        Log::Clear();
    }
    Engine engine;
};

TEST_F(EngineTest, HandlersRunInLifeOrder) {
    // With the fixed step as long as the frame, a frame of 0.02 s owes one fixed step.
    engine.time().SetFixedDeltaTime(0.02f);
    SceneObject& o = engine.CreateObject("a");
    auto* r = o.AddComponent<Recorder>();
    // Create and enable run inside AddComponent, while start waits for the first frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r:create", "r:enable"}));
    gCalls.clear();
    engine.RunFrame(0.02f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r:start", "r:fixed", "r:update", "r:late"}));
    gCalls.clear();
    o.SetActive(false);
    // A frame with the object inactive must add no calls; the list below holds only the two
    // switches.
    engine.RunFrame(0.02f);
    o.SetActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r:disable", "r:enable"}));
    gCalls.clear();
    engine.Destroy(o);
    // Destroy runs the handlers at once, yet the component can still be asked whether it lives.
    // The object count is checked only after one more frame.
    EXPECT_FALSE(r->IsAlive());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r:disable", "r:destroy"}));
    engine.RunFrame(0.02f);
    EXPECT_EQ(engine.objectCount(), 0u);
}

TEST_F(EngineTest, InactiveObjectCreatesOnFirstActivation) {
    SceneObject& parent = engine.CreateObject("p");
    parent.SetActive(false);
    SceneObject& child = engine.CreateObject("c", &parent);
    // The child is active itself, but its parent is not, and that alone holds back OnCreate.
    // Switching on the parent brings both calls at once, without a frame.
    child.AddComponent<Recorder>();
    EXPECT_TRUE(gCalls.empty());
    parent.SetActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r:create", "r:enable"}));
}

TEST_F(EngineTest, RefReadsEmptyOnceTargetIsDestroyed) {
    SceneObject& o = engine.CreateObject("a");
    Ref<Recorder> ref = o.AddComponent<Recorder>();
    Ref<SceneObject> objectRef = &o;
    EXPECT_TRUE(ref);
    // References and lookups must come up empty straight after this call, with no frame in
    // between.
    engine.Destroy(o);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objectRef);
    EXPECT_EQ(engine.FindObject("a"), nullptr);
    EXPECT_EQ(engine.FindComponent<Recorder>(), nullptr);
}

TEST_F(EngineTest, FixedStepsFollowScaledTime) {
    engine.time().SetFixedDeltaTime(0.02f);
    SceneObject& o = engine.CreateObject("a");
    o.AddComponent<Recorder>();
    // A frame of zero length gets the start call out of the way without adding time to the count
    // below.
    engine.RunFrame(0.0f);
    gCalls.clear();
    engine.time().SetTimeScale(0.1f);
    for (int i = 0; i < 20; ++i) engine.RunFrame(0.01f); // 0.02 s of scaled time
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "r:fixed"), 1);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "r:update"), 20);
    // The same 20 frames add up to 0.2 s of real time, since the time scale of 0.1 touches only
    // time().
    EXPECT_NEAR(engine.time().realtime(), 0.2, 1e-6);
    EXPECT_NEAR(engine.time().time(), 0.02, 1e-6);
}

TEST_F(EngineTest, TransformComposesParentPlacement) {
    SceneObject& parent = engine.CreateObject("p");
    SceneObject& child = engine.CreateObject("c", &parent);
    parent.transform().SetLocalPosition({1, 2, 0});
    parent.transform().SetLocalAngle(90);
    parent.transform().SetLocalScale({2, 2, 1});
    child.transform().SetLocalPosition({1, 0, 0});
    // Scale comes first, then rotation, then the offset: (1, 0) doubles to (2, 0), turns by 90
    // degrees to (0, 2), and moves by (1, 2) to (1, 4).
    const Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    // Takes a world position and works back through the parent: (5, 5) less (1, 2) is (4, 3),
    // turned back it is (3, -4), and halved it gives a local (1.5, -2).
    child.transform().SetPosition({5, 5, 0});
    EXPECT_NEAR(child.transform().position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(child.transform().position().y, 5.0f, 1e-5f);
    // Leaving the parent keeps the world placement, so the local values now equal it: x is 5 and
    // the angle is the 90 degrees that came from the parent.
    child.transform().SetParent(nullptr);
    EXPECT_NEAR(child.transform().localPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(child.transform().localAngle(), 90.0f, 1e-4f);
}

TEST_F(EngineTest, FindsComponentsInHierarchyOrder) {
    SceneObject& a = engine.CreateObject("a");
    SceneObject& b = engine.CreateObject("b");
    SceneObject& a1 = engine.CreateObject("a1", &a);
    // Added in the order b, a1, a so that the expected result can only come from the hierarchy:
    // each root in creation order, with its children right after it.
    auto* rb = b.AddComponent<Recorder>();
    auto* ra1 = a1.AddComponent<Recorder>();
    auto* ra = a.AddComponent<Recorder>();
    EXPECT_EQ(engine.FindComponents<Recorder>(), (std::vector<Recorder*>{ra, ra1, rb}));
    EXPECT_EQ(engine.FindObject("a/a1"), &a1);
}

TEST_F(EngineTest, SceneLoadKeepsSurvivingObjects) {
    // Stands in for a real scene: it sets the name and leaves one object named after it, which
    // shows that the load ran.
    engine.SetSceneLoader([](Engine& e, const std::string& name) {
        e.SetActiveSceneName(name);
        e.CreateObject("from-" + name);
        return true;
    });
    SceneObject& keep = engine.CreateObject("keep");
    keep.SetSurvivesSceneLoads();
    engine.CreateObject("drop");
    engine.LoadScene("next");
    EXPECT_NE(engine.FindObject("drop"), nullptr); // only at the end of the frame
    engine.RunFrame(0.016f);
    EXPECT_EQ(engine.FindObject("drop"), nullptr);
    EXPECT_NE(engine.FindObject("keep"), nullptr);
    EXPECT_NE(engine.FindObject("from-next"), nullptr);
    EXPECT_EQ(engine.activeSceneName(), "next");
}

TEST_F(EngineTest, ASceneThatIsNotThereReplacesNothing) {
    // The loader accepts any name, so only the second callback, which tells whether a scene
    // exists, can turn "nowhere" down.
    engine.SetSceneLoader(
        [](Engine& e, const std::string& name) {
            e.SetActiveSceneName(name);
            e.CreateObject("from-" + name);
            return true;
        },
        [](const std::string& name) { return name != "nowhere"; });
    EXPECT_FALSE(engine.LoadSceneNow("nowhere")); // nothing to stay in: the start fails
    EXPECT_TRUE(engine.sceneLoadFailed());
    ASSERT_TRUE(engine.LoadSceneNow("level"));
    // Emptied so that the line checked below comes from the refused load and not from the steps
    // before it.
    Log::Clear();
    engine.LoadScene("nowhere");
    engine.RunFrame(0.016f);
    EXPECT_NE(engine.FindObject("from-level"), nullptr);
    EXPECT_EQ(engine.activeSceneName(), "level");
    // The failed start had set this flag. A missing scene while another is loaded is reported
    // through missingScene() and the log instead.
    EXPECT_FALSE(engine.sceneLoadFailed());
    EXPECT_EQ(engine.missingScene(), "nowhere");
    ASSERT_FALSE(Log::Lines().empty());
    EXPECT_EQ(Log::Lines().back().text, "Scene 'nowhere' not found; the scene 'level' stays");
    EXPECT_TRUE(engine.SceneExists("elsewhere"));
}

TEST_F(EngineTest, InstantiateCopiesFieldsAndInnerReferences) {
    SceneObject& root = engine.CreateObject("root");
    SceneObject& child = engine.CreateObject("child", &root);
    auto* r = root.AddComponent<Recorder>();
    // Differs from the default "r", so a copy with a freshly made component would be noticed.
    r->label = "orig";
    SceneObject* copy = engine.Instantiate(root, Vec3{3, 0, 0}, Rotation{});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "root");
    EXPECT_EQ(copy->GetComponent<Recorder>()->label, "orig");
    EXPECT_NE(copy->transform().Find("child"), nullptr);
    // The copy must have its own child under the same name, not share the original's.
    EXPECT_NE(copy->transform().Find("child"), &child.transform());
    EXPECT_FLOAT_EQ(copy->transform().position().x, 3.0f);
}

} // namespace
} // namespace eng

namespace eng {
namespace {

// AddSystem is called from within BeginFrame, while the engine is going through its systems, so
// the pass has to cope with a list that grows under it.
TEST(EngineSystemsTest, SystemsAddedDuringAPassAreSafe) {
    struct Counter : EngineSystem {
        int frames = 0;
        void BeginFrame() override { ++frames; }
    };
    struct Adder : EngineSystem {
        Engine* engine = nullptr;
        Counter* added = nullptr;
        void BeginFrame() override {
            // The check for null limits this to one added system. The engine takes ownership
            // through the unique_ptr, and the returned base pointer is cast back to read the
            // count.
            if (!added) added = static_cast<Counter*>(engine->AddSystem(std::make_unique<Counter>()));
        }
    };
    Engine engine;
    Adder adder;
    adder.engine = &engine;
    // Passed as a plain pointer, so the engine does not own it.
    engine.AddSystem(&adder);
    engine.RunFrame(0.016f);
    ASSERT_NE(adder.added, nullptr);
    const int first = adder.added->frames; // joined the pass it was added in, or the next
    engine.RunFrame(0.016f);
    EXPECT_EQ(adder.added->frames, first + 1);
    // The adder is declared after the engine and so is destroyed before it; without this call the
    // engine would be left with a dangling pointer.
    engine.RemoveSystem(&adder);
}

TEST(EngineSystemsTest, SiblingOrderCanBeChanged) {
    Engine engine;
    SceneObject& p = engine.CreateObject("p");
    SceneObject& a = engine.CreateObject("a", &p);
    SceneObject& b = engine.CreateObject("b", &p);
    a.transform().SetAsLastSibling();
    EXPECT_EQ(p.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
    // An index below zero is clamped to the first place.
    a.transform().SetSiblingIndex(-5);
    EXPECT_EQ(a.transform().GetSiblingIndex(), 0);
}

} // namespace
} // namespace eng
