/*
 * Exercises pooling in two layers: PoolManager on plain structs that the tests own, then
 * ScenePoolManager on copies of scene objects inside a running engine. The plain items count the
 * hooks the pool calls on them, so a test can tell an accepted push from a refused one and see
 * which entries a pop reactivated. In the scene tests a template is copied, the copy is pushed
 * back, and a later pop or PopOrCreate has to return that same copy until the pool has none left.
 * A freed object stays readable until the next RunFrame, which fixes where those tests may still
 * ask it IsAlive().
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/PoolManager.h"
#include "game/core/ScenePoolManager.h"
#include "game/core/ScenePoolObject.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// PoolManager on plain objects

struct Item : IPoolObject<std::string> {
    // The pool hands back the very pointers it was given, so an Item has to stay at its address
    // for as long as it may sit in a pool.
    explicit Item(std::string g) : group(std::move(g)) {}
    std::string group;
    int created = 0, pushed = 0, failed = 0;
    std::string Group() const override { return group; }
    void Create() override { ++created; }
    void OnPush() override { ++pushed; }
    void FailedPush() override { ++failed; }
};

// Behaves like Item but has its own concrete type, which lets a test put two types in one group
// and see which of them a typed pop picks.
struct OtherItem : Item {
    using Item::Item;
};

using ItemPool = PoolManager<std::string, Item>;

// InstanceCount follows groups and CacheCount follows concrete types, not single objects: two
// Items under "sound" and one OtherItem under "spark" give 2 and 2. Taking the last "sound" also
// takes the last Item, so both counts drop to 1 together.
TEST(PoolManager, PushAndPopKeepBothIndexesInStep) {
    ItemPool pool(32);
    Item a("sound"), b("sound");
    OtherItem c("spark");
    pool.Push(a.group, &a);
    pool.Push(b.group, &b);
    pool.Push(c.group, &c);
    EXPECT_EQ(a.pushed + b.pushed + c.pushed, 3);
    EXPECT_EQ(pool.InstanceCount(), 2);
    EXPECT_EQ(pool.CacheCount(), 2);
    EXPECT_TRUE(pool.Contains("sound"));

    EXPECT_EQ(pool.Pop<Item>("sound"), &a);
    EXPECT_EQ(a.created, 1);
    EXPECT_EQ(pool.Pop<Item>("sound"), &b);
    EXPECT_FALSE(pool.Contains("sound"));
    EXPECT_EQ(pool.InstanceCount(), 1);
    EXPECT_EQ(pool.CacheCount(), 1);
    EXPECT_EQ(pool.Pop<Item>("sound"), nullptr);
    EXPECT_EQ(pool.Pop<Item>("missing"), nullptr);
}

// The wanted entry stands second here, so the pop has to look past `plain` without removing it or
// calling its Create(). The second pop returns null although the group still exists, because what
// is left in it has the wrong type.
TEST(PoolManager, PopTakesTheFirstEntryOfTheWantedType) {
    ItemPool pool(32);
    Item plain("mixed");
    OtherItem other("mixed");
    pool.Push("mixed", &plain);
    pool.Push("mixed", &other);
    EXPECT_EQ(pool.Pop<OtherItem>("mixed"), &other);
    EXPECT_EQ(pool.Pop<OtherItem>("mixed"), nullptr);
    EXPECT_TRUE(pool.Contains("mixed"));
    EXPECT_EQ(pool.CacheCount(), 1);
    EXPECT_EQ(plain.created, 0);
}

// One place under the maximum stays unused: a limit of 32 takes 31 groups, 3 takes 2, and 1 takes
// none at all.
TEST(PoolManager, CanPushStopsOneGroupShortOfTheLimit) {
    struct Case {
        int maxInstances;
        int groupsAccepted;
    };
    for (const Case c : {Case{32, 31}, Case{3, 2}, Case{1, 0}}) {
        SCOPED_TRACE("max " + std::to_string(c.maxInstances));
        ItemPool pool(c.maxInstances);
        std::vector<Item> items;
        items.reserve(40);
        for (int i = 0; i < 40; ++i)
            items.emplace_back("g" + std::to_string(i));
        // Pushing starts only when the vector is complete, since the pool receives pointers to its
        // elements and a reallocation would move them. Each item has its own group, so accepted
        // pushes and groups are the same number.
        for (Item& item : items)
            pool.Push(item.group, &item);
        int accepted = 0, failed = 0;
        for (const Item& item : items) {
            accepted += item.pushed;
            failed += item.failed;
            // A push ends in exactly one of the two hooks, OnPush or FailedPush.
            EXPECT_EQ(item.pushed + item.failed, 1);
        }
        EXPECT_EQ(accepted, c.groupsAccepted);
        EXPECT_EQ(failed, 40 - c.groupsAccepted);
        EXPECT_EQ(pool.InstanceCount(), c.groupsAccepted);
        EXPECT_FALSE(pool.CanPush());

        // A full store refuses even a group it already holds.
        if (c.groupsAccepted > 0) {
            // `extra` dies before the pool does; being refused, it leaves no pointer behind.
            Item extra("g0");
            pool.Push(extra.group, &extra);
            EXPECT_EQ(extra.failed, 1);
            EXPECT_EQ(extra.pushed, 0);
        }
    }
}

// Clear empties the group index alone, so InstanceCount falls to 0 while CacheCount stays at 1.
// Code that reads CacheCount after a Clear can't take it for the number of types that can still be
// popped.
TEST(PoolManager, ClearForgetsGroupsButKeepsTheTypeIndex) {
    ItemPool pool(32);
    Item a("sound");
    pool.Push(a.group, &a);
    pool.Clear();
    EXPECT_FALSE(pool.Contains("sound"));
    EXPECT_EQ(pool.InstanceCount(), 0);
    EXPECT_EQ(pool.CacheCount(), 1);
    EXPECT_EQ(pool.Pop<Item>("sound"), nullptr);
    // Its group is no longer listed, so the by-type pop does not hand it out either.
    EXPECT_EQ(pool.Pop<Item>(), nullptr);
    EXPECT_EQ(a.created, 0);
}

// Pops without a group name search by type, optionally narrowed by a predicate. Each successful
// pop calls Create() once, and when the last entry is gone both indexes are back at 0.
TEST(PoolManager, PopByTypeAndByPredicate) {
    ItemPool pool(32);
    Item a("a"), b("b");
    OtherItem c("c");
    pool.Push("a", &a);
    pool.Push("b", &b);
    pool.Push("c", &c);
    // By concrete type: an Item pop does not take the OtherItem.
    EXPECT_EQ(pool.Pop<OtherItem>(), &c);
    // `a` was pushed earlier and is an Item too, but the predicate rejects it and it stays in the
    // pool for the last pop.
    EXPECT_EQ(pool.Pop<Item>([](const Item& i) { return i.group == "b"; }), &b);
    EXPECT_EQ(pool.Pop<Item>([](const Item& i) { return i.group == "b"; }), nullptr);
    EXPECT_EQ(pool.Pop<Item>(), &a);
    EXPECT_EQ(a.created + b.created + c.created, 3);
    EXPECT_EQ(pool.InstanceCount(), 0);
    EXPECT_EQ(pool.CacheCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// ScenePoolManager with a real engine

class Dust : public ScenePoolObject {
    // Counts the two ways an object comes into use: OnCreate when a copy is newly made, Create
    // when it is taken out of the pool again. Both overrides call the base version first, so the
    // counting adds to the pooled behaviour instead of replacing it.
    FLIPFALL_COMPONENT(Dust, ScenePoolObject)
public:
    int onCreateCalls = 0;
    int createCalls = 0;
    void OnCreate() override {
        ScenePoolObject::OnCreate();
        ++onCreateCalls;
    }
    void Create() override {
        ScenePoolObject::Create();
        ++createCalls;
    }
};

class Spark : public ScenePoolObject {
    FLIPFALL_COMPONENT(Spark, ScenePoolObject)
};

// Every test gets a fresh engine, but the log is static and outlives it. It is cleared in SetUp
// because some tests count messages exactly.
class ScenePoolTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Log::Clear(); }

    /// A template object "name" with a T, and a child so that copies are whole hierarchies.
    template <class T> T* MakeTemplate(const std::string& name) {
        eng::SceneObject& object = engine.CreateObject(name);
        engine.CreateObject("child", &object);
        return object.AddComponent<T>();
    }

    ScenePoolManager& pool() { return *ScenePoolManager::instance(); }

    eng::Engine engine;
};

// Making a template does not put it in the pool, so both pops find nothing. The copy keeps the
// template's name and group unchanged, which matters because it will be filed under that group
// when pushed.
TEST_F(ScenePoolTest, MissingGroupPopsNoneAndPopOrCreateMakesANamedCopy) {
    Dust* dustTemplate = MakeTemplate<Dust>("Particles/Dust");
    EXPECT_EQ(pool().Pop<Dust>("Particles/Dust"), nullptr);
    EXPECT_EQ(pool().Pop("Particles/Dust"), nullptr);
    EXPECT_FALSE(pool().Contains("Particles/Dust"));

    Dust* copy = pool().PopOrCreate(dustTemplate, {1, 2, 0}, eng::Rotation{30});
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, dustTemplate);
    EXPECT_EQ(copy->sceneObject().name(), "Particles/Dust");
    EXPECT_EQ(copy->Group(), dustTemplate->Group());
    EXPECT_EQ(copy->transform().position(), (eng::Vec3{1, 2, 0}));
    EXPECT_FLOAT_EQ(copy->transform().angle(), 30.0f);
    EXPECT_NE(copy->transform().Find("child"), nullptr);
    EXPECT_TRUE(copy->sceneObject().activeSelf());
    EXPECT_TRUE(copy->sceneObject().survivesSceneLoads());
    EXPECT_EQ(&copy->MyTransform(), &copy->transform());
    // A fresh copy runs its creation handler, not Create().
    EXPECT_EQ(copy->onCreateCalls, 1);
    EXPECT_EQ(copy->createCalls, 0);

    // The first copy is still in use, so this call makes another one; without a place given it
    // starts at the origin, unrotated.
    Dust* atOrigin = pool().PopOrCreate(dustTemplate);
    EXPECT_EQ(atOrigin->transform().position(), (eng::Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(atOrigin->transform().angle(), 0.0f);
}

TEST_F(ScenePoolTest, PushedObjectComesBackReactivatedAtTheNewPlace) {
    Dust* dustTemplate = MakeTemplate<Dust>("Dust");
    Dust* copy = pool().PopOrCreate(dustTemplate, {1, 2, 0}, eng::Rotation{30});
    copy->Push();
    EXPECT_FALSE(copy->sceneObject().activeSelf());
    EXPECT_TRUE(pool().Contains("Dust"));
    // Counted after the push, so an equal count later shows that PopOrCreate reused the free copy
    // and made no object, not even a child.
    const size_t objects = engine.objectCount();

    Dust* again = pool().PopOrCreate(dustTemplate, {-4, 5, 0}, eng::Rotation{90});
    EXPECT_EQ(again, copy);
    EXPECT_EQ(engine.objectCount(), objects);
    EXPECT_TRUE(again->sceneObject().activeInHierarchy());
    EXPECT_EQ(again->transform().position(), (eng::Vec3{-4, 5, 0}));
    EXPECT_FLOAT_EQ(again->transform().angle(), 90.0f);
    EXPECT_EQ(again->createCalls, 1);
    EXPECT_EQ(again->onCreateCalls, 1);
    EXPECT_FALSE(pool().Contains("Dust"));
}

// A group works first in, first out: `second` is pushed first and comes back first.
TEST_F(ScenePoolTest, OneGroupGivesBackInPushOrder) {
    Dust* dustTemplate = MakeTemplate<Dust>("Dust");
    Dust* first = pool().CreateObject(dustTemplate, {}, {});
    Dust* second = pool().CreateObject(dustTemplate, {}, {});
    // Pushed against their creation order, so the order seen is the push order.
    second->Push();
    first->Push();
    EXPECT_EQ(pool().Pop<Dust>("Dust"), second);
    EXPECT_EQ(pool().Pop<Dust>("Dust"), first);
    EXPECT_EQ(pool().Pop<Dust>("Dust"), nullptr);
}

TEST_F(ScenePoolTest, PoppingTheLastFreeObjectRemovesItsGroup) {
    Dust* dustTemplate = MakeTemplate<Dust>("Dust");
    Spark* sparkTemplate = MakeTemplate<Spark>("Spark");
    pool().PopOrCreate(dustTemplate)->Push();
    pool().PopOrCreate(sparkTemplate)->Push();
    const auto& store = *pool().poolManager;
    EXPECT_EQ(store.InstanceCount(), 2);
    EXPECT_EQ(store.CacheCount(), 2);

    // The untyped pop names only the group and takes its entry whatever the component type.
    EXPECT_NE(pool().Pop("Dust"), nullptr);
    EXPECT_FALSE(pool().Contains("Dust"));
    EXPECT_TRUE(pool().Contains("Spark"));
    EXPECT_EQ(store.InstanceCount(), 1);
    EXPECT_EQ(store.CacheCount(), 1);
    // The wrong type leaves the group alone.
    EXPECT_EQ(pool().Pop<Dust>("Spark"), nullptr);
    EXPECT_TRUE(pool().Contains("Spark"));
}

TEST_F(ScenePoolTest, FullPoolDestroysTheRefusedObject) {
    // The loop bounds below depend on this value: with a limit of 32, the 31 pushes just fill the
    // pool and copy number 32 is left over to be refused.
    ASSERT_EQ(pool().maxInstanceCount, 32);
    std::vector<Dust*> copies;
    for (int i = 0; i < 32; ++i)
        copies.push_back(pool().CreateObject(MakeTemplate<Dust>("Dust" + std::to_string(i)), {}, {}));
    for (int i = 0; i < 31; ++i)
        copies[size_t(i)]->Push();
    EXPECT_FALSE(eng::Log::Contains("Failed push!"));
    EXPECT_FALSE(pool().CanPush());

    // The store now holds 31 groups: the next push fails whatever its group.
    Dust* refused = copies.back();
    refused->Push();
    EXPECT_EQ(eng::Log::Count("Failed push!"), 1);
    // Asked before any frame runs: the refused object already counts as dead, but its memory is
    // still there to be read.
    EXPECT_FALSE(refused->IsAlive());
    EXPECT_FALSE(pool().Contains("Dust31"));

    // The copy is made from the Dust0 that is lying in the pool, so it belongs to a group the
    // store already holds and is refused all the same.
    Dust* sameGroup = pool().CreateObject(copies.front(), {}, {});
    ASSERT_EQ(sameGroup->Group(), "Dust0");
    sameGroup->Push();
    EXPECT_EQ(eng::Log::Count("Failed push!"), 2);
    EXPECT_FALSE(sameGroup->IsAlive());
    // Lets the engine really free the refused objects; the 31 stored groups must not change
    // through that.
    engine.RunFrame(0.02f);
    EXPECT_EQ(pool().poolManager->InstanceCount(), 31);
}

// The pool has to drop an entry whose object was destroyed behind its back. After the frame `copy`
// dangles, so the test looks only at the pool and at the new object, whose single OnCreate shows
// it was built afresh.
TEST_F(ScenePoolTest, FreeObjectDestroyedElsewhereIsNotHandedOut) {
    Dust* dustTemplate = MakeTemplate<Dust>("Dust");
    Dust* copy = pool().PopOrCreate(dustTemplate);
    copy->Push();
    engine.Destroy(copy->sceneObject());
    engine.RunFrame(0.02f); // its memory is gone now
    EXPECT_FALSE(pool().Contains("Dust"));
    EXPECT_EQ(pool().poolManager->InstanceCount(), 0);
    Dust* fresh = pool().PopOrCreate(dustTemplate, {3, 0, 0}, {});
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsAlive());
    EXPECT_EQ(fresh->onCreateCalls, 1);
}

TEST_F(ScenePoolTest, PooledObjectsOutliveTheScene) {
    Dust* dustTemplate = MakeTemplate<Dust>("Dust");
    Dust* copy = pool().PopOrCreate(dustTemplate);
    copy->Push();
    // An ordinary object as a counter-check: its death proves that the load really cleared the
    // scene. It is held by a Ref because a plain pointer could not be asked afterwards.
    const eng::Ref<eng::SceneObject> levelObject = &engine.CreateObject("level");
    engine.SetSceneLoader([](eng::Engine&, const std::string&) { return true; });
    ASSERT_TRUE(engine.LoadSceneNow("next"));
    EXPECT_FALSE(levelObject.IsAlive());
    // The free copy and the auto-created pool stayed, so the copy is reused in the next scene.
    ASSERT_TRUE(copy->IsAlive());
    EXPECT_EQ(pool().Pop<Dust>("Dust"), copy);
}

} // namespace
