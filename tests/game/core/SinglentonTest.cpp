/*
 * Covers two kinds of global service that live as components in the engine. SinglentonComponent
 * finds an instance already placed in the scene or creates one on demand, and merely reports a
 * second one. Singleton also creates on demand, but runs Init once and destroys a second object
 * handed to it.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/core/RoutineManager.h"
#include "game/core/SinglentonComponent.h"

class TestService : public SinglentonComponent<TestService> {
    FLIPFALL_COMPONENT(TestService, SinglentonComponent<TestService>)
};
FLIPFALL_REGISTER_COMPONENT(TestService);

// Returning false here keeps the component out of the bookkeeping: it is neither counted nor
// found, even when it stands in the scene.
class OptOutService : public SinglentonComponent<OptOutService> {
    FLIPFALL_COMPONENT(OptOutService, SinglentonComponent<OptOutService>)
public:
    bool isSinglentonObject() const override { return false; }
};

class SingleThing : public Singleton<SingleThing> {
    FLIPFALL_COMPONENT(SingleThing, InternalComponent)
public:
    int inits = 0;
    void Init() override { ++inits; }
};

namespace {

class SinglentonTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Log::Clear(); }
    eng::Engine engine;
};

// InstanceIfExist only looks, so neither the service nor its root object exists until instance()
// is called. The second instance() call returns the same object and logs no further creation.
TEST_F(SinglentonTest, AutoCreatesOnceUnderTheSharedRoot) {
    EXPECT_EQ(TestService::InstanceIfExist(), nullptr);
    EXPECT_EQ(engine.FindObject("AutoSinglentons", true), nullptr);
    TestService* first = TestService::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TestService::instance(), first);
    EXPECT_EQ(eng::Log::Count("Create singlenton : TestService"), 1);
    eng::SceneObject* root = engine.FindObject("AutoSinglentons");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->survivesSceneLoads());
    EXPECT_EQ(first->sceneObject().parentObject(), root);
    EXPECT_EQ(first->name(), "TestService");
}

// Being second has no effect on the object itself: `b` stays alive, and the service remains `a`.
// Both are destroyed later so that instance() finds neither and has to create a new one.
TEST_F(SinglentonTest, SecondInstanceIsReportedFirstStaysTheService) {
    auto* a = engine.CreateObject("a").AddComponent<TestService>();
    auto* b = engine.CreateObject("b").AddComponent<TestService>();
    EXPECT_TRUE(eng::Log::Contains("There is more than one instance of SinglentonComponentTestService"));
    EXPECT_EQ(TestService::instance(), a);
    EXPECT_TRUE(b->IsAlive());
    const eng::Ref<TestService> old = a;
    engine.Destroy(a->sceneObject());
    engine.Destroy(b->sceneObject());
    engine.RunFrame(0.016f);
    // Drops the earlier report, so the checks below speak only of the new instance.
    eng::Log::Clear();
    TestService* fresh = TestService::instance();
    ASSERT_NE(fresh, nullptr);
    // Tests the handle instead of comparing addresses, because the new service could land in the
    // freed memory of the old one.
    EXPECT_FALSE(old);
    EXPECT_TRUE(fresh->IsAlive());
    EXPECT_EQ(eng::Log::Count("Create singlenton"), 1);
    EXPECT_FALSE(eng::Log::Contains("more than one instance"));
}

TEST_F(SinglentonTest, ServicePlacedInSceneIsFoundAndOptOutsAreSkipped) {
    auto* placed = engine.CreateObject("svc").AddComponent<TestService>();
    EXPECT_EQ(TestService::InstanceIfExist(), placed);
    engine.CreateObject("opt").AddComponent<OptOutService>();
    EXPECT_EQ(OptOutService::InstanceIfExist(), nullptr);
    EXPECT_EQ(SinglentonShared<OptOutService>::_GlobalInstanceCount, 0);
}

TEST_F(SinglentonTest, SingletonInitialisesOnceAndDestroysSecondObjects) {
    SingleThing* s = SingleThing::inst();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->inits, 1);
    EXPECT_EQ(s->name(), "[Singleton] SingleThing");
    EXPECT_TRUE(s->sceneObject().survivesSceneLoads());
    auto* other = engine.CreateObject("other").AddComponent<SingleThing>();
    // `s` already holds the place, so `other` is destroyed and counts as dead at once, without a
    // frame in between.
    SingleThing::InitIfNeeded(other);
    EXPECT_FALSE(other->IsAlive());
    EXPECT_EQ(SingleThing::inst(), s);
}

} // namespace
