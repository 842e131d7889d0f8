/*
 * Checks what spatial queries return: rays, overlaps and closest points against a small fixed
 * scene, then layer names and masks, and last the outlines offered for debug drawing. The query
 * tests share one layout whose edges are round numbers, so expected distances can be worked out by
 * hand. They never step the world, so the queries have to see colliders that were only just added.
 * The layer test needs no engine but does use the shared name table, which it clears before and
 * after.
 */
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace eng::testing {
namespace {

/// Three walls in a row along +x: a box on layer 1 at x = 2, a trigger on layer 3 at x = 4, a circle
/// on layer 2 at x = 6; and a dynamic capsule on layer 1 up at (0, 5).
class QueryTest : public PhysicsTest {
protected:
    // The base setup has to come first: it sets normal gravity, which would otherwise replace the
    // zero set here. Along y = 0 the box then covers x from 1.75 to 2.25, the trigger 3.5 to 4.5
    // and the circle 5 to 7.
    void SetUp() override {
        PhysicsTest::SetUp();
        world().SetGravity({0.0f, 0.0f});
        SceneObject& wall = Object("wall", {2.0f, 0.0f});
        wall.SetLayer(1);
        box = wall.AddComponent<BoxCollider>();
        box->size = {0.5f, 4.0f};
        SceneObject& zone = Object("zone", {4.0f, 0.0f});
        zone.SetLayer(3);
        trigger = zone.AddComponent<BoxCollider>();
        trigger->size = {1.0f, 4.0f};
        trigger->isTrigger = true;
        SceneObject& post = Object("post", {6.0f, 0.0f});
        post.SetLayer(2);
        circle = post.AddComponent<CircleCollider>();
        circle->radius = 1.0f;
        SceneObject& limb = Object("limb", {0.0f, 5.0f}, 90.0f);
        limb.SetLayer(1);
        limbBody = limb.AddComponent<RigidBody>();
        capsule = limb.AddComponent<CapsuleCollider>();
        capsule->radius = 0.25f;
        // The height includes both caps: the capsule reaches from x = -1 to 1 and, with its radius
        // of 0.25, from y = 4.75 to 5.25.
        capsule->height = 2.0f; // along local y, turned to lie along x
    }

    BoxCollider* box = nullptr;
    BoxCollider* trigger = nullptr;
    CircleCollider* circle = nullptr;
    CapsuleCollider* capsule = nullptr;
    RigidBody* limbBody = nullptr;
};

TEST_F(QueryTest, RaycastFindsTheNearestColliderInTheMask) {
    RaycastHit hit;
    // `hit` is reused by the later rays, so each is asserted; going on after a miss could compare
    // values left from an earlier hit.
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 100.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider.Get(), box);
    EXPECT_NEAR(hit.point.x, 1.75f, 1e-4f); // the box's face
    EXPECT_NEAR(hit.distance, 1.75f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    // The wall has a collider without a RigidBody, so the hit carries no body.
    EXPECT_EQ(hit.rigidbody.Get(), nullptr);
    EXPECT_EQ(hit.sceneObject()->name(), "wall");

    // Clearing bit 1 hides the box, and the next collider along the ray is the trigger, which
    // counts as a hit by default.
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 100.0f, ~(1u << 1), hit));
    EXPECT_EQ(hit.collider.Get(), trigger);
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 100.0f, ~(1u << 1), hit, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider.Get(), circle);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    // The circle's near side is at 6 - 1 = 5, so a ray of length 4.9 ends just short of it.
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 4.9f, 1u << 2));
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f}, {-1.0f, 0.0f}));

    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f}, {0.0f, 1.0f}, 10.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider.Get(), capsule);
    EXPECT_EQ(hit.rigidbody.Get(), limbBody);
    EXPECT_NEAR(hit.distance, 4.75f, 1e-4f); // the capsule's side
}

TEST_F(QueryTest, RaycastAllListsEveryColliderNearestFirst) {
    const std::vector<RaycastHit> hits = Physics::RaycastAll({0.0f, 0.0f}, {1.0f, 0.0f});
    // Asserted because the lines below index three hits.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider.Get(), box);
    EXPECT_EQ(hits[1].collider.Get(), trigger);
    EXPECT_EQ(hits[2].collider.Get(), circle);
    EXPECT_EQ(
        Physics::RaycastAll({0.0f, 0.0f}, {1.0f, 0.0f}, 100.0f, kAllLayers, QueryTriggers::Ignore).size(),
        2u);
}

TEST_F(QueryTest, OverlapsFindCollidersTouchingTheShape) {
    // A circle reaching the box and the trigger, not the post.
    std::vector<Collider*> found = Physics::OverlapCircle({3.0f, 0.0f}, 0.8f);
    // Vectors compare element by element, so the order is checked too. The circle covers x from
    // 2.2 to 3.8, past the box's edge at 2.25 and the trigger's at 3.5.
    EXPECT_EQ(found, (std::vector<Collider*>{box, trigger}));
    EXPECT_EQ(Physics::OverlapCircle({3.0f, 0.0f}, 0.8f, 1u << 1), (std::vector<Collider*>{box}));
    EXPECT_EQ(Physics::OverlapCircle({3.0f, 0.0f}, 0.8f, kAllLayers, QueryTriggers::Ignore),
              (std::vector<Collider*>{box}));
    // With radius 0.7 the circle reaches left only to 2.3 and misses the box. It still touches the
    // trigger, hence Ignore.
    EXPECT_TRUE(Physics::OverlapCircle({3.0f, 0.0f}, 0.7f, kAllLayers, QueryTriggers::Ignore).empty());
    // The capsule's end cap, exactly.
    EXPECT_EQ(Physics::OverlapCircle({1.15f, 5.0f}, 0.2f), (std::vector<Collider*>{capsule}));
    // The cap ends at x = 1. This circle starts at 1.05, while the one above starts at 0.95.
    EXPECT_TRUE(Physics::OverlapCircle({1.25f, 5.0f}, 0.2f).empty());

    // A box turned 45 degrees, its corner reaching into the post.
    const float h = 0.5f;
    // The box is given by half extents, unlike a collider's `size`. Turned 45 degrees, its corner
    // lies 0.5 * 1.414 = 0.707 from the centre, so it ends at x = 5.05, just inside the post,
    // which begins at 5. Unturned it would stop near 4.84 and miss.
    EXPECT_EQ(Physics::OverlapBox({6.0f - 1.0f - h * 1.41421356f + 0.05f, 0.0f}, {h, h}, 45.0f, 1u << 2),
              (std::vector<Collider*>{circle}));
    EXPECT_TRUE(
        Physics::OverlapBox({6.0f - 1.0f - h * 1.41421356f - 0.05f, 0.0f}, {h, h}, 45.0f, 1u << 2).empty());
    std::vector<Collider*> reused;
    // This overload fills the caller's vector and returns the count. The half width of 3 covers x
    // from 1 to 7, enough for all three.
    EXPECT_EQ(Physics::OverlapBox({4.0f, 0.0f}, {3.0f, 0.5f}, 0.0f, kAllLayers, reused), 3);
    EXPECT_EQ(reused, (std::vector<Collider*>{box, trigger, circle}));
}

TEST_F(QueryTest, ClosestPointLiesOnTheSurfaceOrIsThePointInside) {
    struct Case {
        const Collider* collider;
        Vec2 point;
        Vec2 expected;
    };
    // The capsule's core runs from x = -0.75 to 0.75 at y = 5, and its surface lies 0.25 away.
    // From (0.5, 7) the nearest core point is (0.5, 5), giving y = 5.25; from (3, 5) it is the end
    // at 0.75, giving x = 1.
    const Case cases[] = {
        {box, {0.0f, 0.0f}, {1.75f, 0.0f}},
        {box, {3.0f, 3.0f}, {2.25f, 2.0f}}, // a corner
        {box, {2.1f, 1.0f}, {2.1f, 1.0f}},  // inside
        {circle, {6.0f, 3.0f}, {6.0f, 1.0f}},
        {capsule, {0.5f, 7.0f}, {0.5f, 5.25f}}, // over the straight side
        {capsule, {3.0f, 5.0f}, {1.0f, 5.0f}},  // beyond an end: on its cap
    };
    for (const Case& c : cases) {
        const Vec2 p = Physics::ClosestPoint(*c.collider, c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.collider->sceneObject().name();
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.collider->sceneObject().name();
    }
}

TEST_F(QueryTest, QueriesSeeObjectsAddedAndMovedSinceTheLastStep) {
    SceneObject& late = Object("late", {0.0f, -5.0f});
    auto* added = late.AddComponent<CircleCollider>();
    EXPECT_EQ(Physics::OverlapCircle({0.0f, -5.0f}, 0.1f), (std::vector<Collider*>{added}));
    // Moved through the transform with no step in between; the old place must then be empty and
    // the new one filled.
    late.transform().SetPosition({10.0f, -5.0f, 0.0f});
    EXPECT_TRUE(Physics::OverlapCircle({0.0f, -5.0f}, 0.1f).empty());
    EXPECT_EQ(Physics::OverlapCircle({10.0f, -5.0f}, 0.1f), (std::vector<Collider*>{added}));
}

TEST(LayersTest, NamesMakeMasksInCodeAndData) {
    Layers::Clear();
    Layers::Set(8, "ground");
    Layers::Set(9, "player");
    EXPECT_EQ(Layers::NameToLayer("player"), 9);
    // An unknown name gives -1, which must be ruled out before it is used as a shift count.
    EXPECT_EQ(Layers::NameToLayer("nothing"), -1);
    EXPECT_EQ(Layers::LayerToName(8), "ground");
    EXPECT_EQ(Layers::Mask({"ground", "player"}), (1u << 8) | (1u << 9));
    LayerMask mask;
    ReadContext ctx;
    std::vector<std::string> errors;
    ctx.errors = &errors;
    // A list may mix names and layer numbers: "ground" sets bit 8 and 3 sets bit 3, so the value
    // is 256 + 8 = 264.
    ASSERT_TRUE(Codec<LayerMask>::Read(Json::parse(R"(["ground", 3])"), mask, ctx));
    EXPECT_EQ(mask.value, (1u << 8) | (1u << 3));
    EXPECT_TRUE(mask.Contains(8));
    EXPECT_FALSE(mask.Contains(9));
    // Layer 3 has no name here and is written as its number.
    EXPECT_EQ(Codec<LayerMask>::Text(mask), "3 | ground");
    // A name that was never set fails the read and adds one message to the list.
    EXPECT_FALSE(Codec<LayerMask>::Read(Json::parse(R"(["lava"])"), mask, ctx));
    EXPECT_EQ(errors.size(), 1u);
    Layers::Clear();
}

} // namespace
} // namespace eng::testing

namespace eng::testing {
namespace {

TEST_F(PhysicsTest, ColliderOutlinesForTheDebugView) {
    Ground(0.0f, 10.0f);
    DynamicBox("box", {0.0f, 3.0f}, {2.0f, 1.0f});
    DynamicCircle("ball", {4.0f, 3.0f}, 0.5f);
    Steps(1);
    int polygons = 0, circles = 0, dynamic = 0;
    world().VisitColliderOutlines([&](const PhysicsWorld::ColliderOutline& o) {
        // Empty corners mark a circle, described by centre and radius instead. Only x is compared,
        // as the ball has already fallen slightly during the step.
        if (o.corners.empty()) {
            ++circles;
            EXPECT_NEAR(o.center.x, 4.0f, 1e-3f);
            EXPECT_FLOAT_EQ(o.radius, 0.5f);
        } else {
            ++polygons;
            EXPECT_EQ(o.corners.size(), 4u);
        }
        // Adds one for each dynamic outline: the box and the ball count, the ground doesn't.
        dynamic += o.dynamic;
    });
    EXPECT_EQ(polygons, 2);
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(dynamic, 2);
}

} // namespace
} // namespace eng::testing
