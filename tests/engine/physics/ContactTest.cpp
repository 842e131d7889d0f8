#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <array>
#include <box2d/box2d.h>
#include <cmath>
#include <functional>
#include <map>

namespace eng::testing {
namespace {

using ContactTest = PhysicsTest;

TEST_F(ContactTest, DroppedBallReportsBeginStayEndToBothObjects) {
    BoxCollider& ground = Ground();
    auto* groundLog = ground.sceneObject().AddComponent<ContactRecorder>();
    RigidBody& ball = DynamicCircle("ball", {0.0f, 2.5f}, 0.5f, 2.0f);
    auto* ballLog = ball.sceneObject().AddComponent<ContactRecorder>();
    float impactSpeed = 0.0f;
    for (int i = 0; i < 60 && ballLog->begins == 0; ++i) {
        impactSpeed = -ball.velocity().y;
        Steps(1);
    }
    ASSERT_EQ(ballLog->begins, 1);
    ASSERT_EQ(groundLog->begins, 1);
    const Collision& hit = ballLog->beginReports[0];
    EXPECT_EQ(hit.collider.Get(), &ground);
    EXPECT_EQ(hit.rigidbody.Get(), nullptr); // the ground is static
    EXPECT_EQ(hit.sceneObject.Get(), &ground.sceneObject());
    EXPECT_EQ(hit.thisCollider.Get(), ball.sceneObject().GetComponent<Collider>());
    // The ground approaches the ball at the impact speed; the step stops the ball dead.
    EXPECT_NEAR(hit.relativeVelocity.y, impactSpeed + 9.81f * kStep, 0.25f);
    EXPECT_NEAR(hit.relativeVelocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.impulse.y, 2.0f * (impactSpeed + 9.81f * kStep), 1.0f);
    ASSERT_EQ(hit.contactCount, 1);
    EXPECT_NEAR(hit.GetContact(0).point.y, 0.0f, 0.05f);
    EXPECT_NEAR(hit.GetContact(0).normal.y, 1.0f, 1e-4f); // from the ground towards the ball
    const Collision& felt = groundLog->beginReports[0];
    EXPECT_EQ(felt.rigidbody.Get(), &ball);
    EXPECT_NEAR(felt.GetContact(0).normal.y, -1.0f, 1e-4f);
    EXPECT_NEAR(felt.relativeVelocity.y, -hit.relativeVelocity.y, 1e-4f);
    EXPECT_NEAR(felt.impulse.y, -hit.impulse.y, 1e-4f);

    Steps(10);
    EXPECT_EQ(ballLog->stays, 10);
    EXPECT_EQ(groundLog->stays, 10);
    ball.SetVelocity({0.0f, 10.0f});
    Steps(3);
    EXPECT_EQ(ballLog->ends, 1);
    EXPECT_EQ(groundLog->ends, 1);
    EXPECT_EQ(ballLog->begins, 1);
    // The two no longer touch: the end names the other one and how fast they part, with no points and no
    // impulse.
    const Collision& parted = ballLog->endReports[0];
    EXPECT_EQ(parted.collider.Get(), &ground);
    EXPECT_EQ(parted.contactCount, 0);
    EXPECT_EQ(parted.impulse, Vec2{});
    EXPECT_NEAR(parted.relativeVelocity.y, -10.0f, 0.5f);
    EXPECT_NEAR(groundLog->endReports[0].relativeVelocity.y, 10.0f, 0.5f);
}

TEST_F(ContactTest, BodyCrossingATriggerEntersStaysAndExitsOnce) {
    world().SetGravity({0.0f, 0.0f});
    SceneObject& zone = Object("zone", {0.0f, 0.0f});
    auto* volume = zone.AddComponent<BoxCollider>();
    volume->size = {2.0f, 2.0f};
    volume->isTrigger = true;
    auto* zoneLog = zone.AddComponent<ContactRecorder>();
    RigidBody& ball = DynamicCircle("ball", {-3.0f, 0.0f});
    auto* ballLog = ball.sceneObject().AddComponent<ContactRecorder>();
    ball.SetVelocity({5.0f, 0.0f});
    Steps(60); // 6 m: in and out again
    EXPECT_EQ(zoneLog->enters, 1);
    EXPECT_EQ(zoneLog->exits, 1);
    EXPECT_NEAR(zoneLog->staysInTrigger, 29, 2); // 3 m of overlap at 0.1 m per step
    EXPECT_EQ(ballLog->enters, 1);
    EXPECT_EQ(ballLog->exits, 1);
    ASSERT_EQ(zoneLog->triggerOthers.size(), 1u);
    EXPECT_EQ(zoneLog->triggerOthers[0], ball.sceneObject().GetComponent<Collider>());
    EXPECT_EQ(ballLog->triggerOthers[0], volume);
    EXPECT_EQ(zoneLog->begins + ballLog->begins, 0); // a trigger never collides
    EXPECT_NEAR(ball.velocity().x, 5.0f, 1e-4f);
}

TEST_F(ContactTest, ChildColliderReportsToItsObjectAndToItsBodysObject) {
    Ground();
    SceneObject& root = Object("root", {0.0f, 1.0f});
    root.AddComponent<RigidBody>();
    auto* rootLog = root.AddComponent<ContactRecorder>();
    SceneObject& foot = Object("foot", {0.0f, 0.6f}, 0.0f, &root);
    foot.AddComponent<CircleCollider>()->radius = 0.2f;
    auto* footLog = foot.AddComponent<ContactRecorder>();
    Steps(40);
    EXPECT_EQ(footLog->begins, 1);
    EXPECT_EQ(rootLog->begins, 1);
    EXPECT_EQ(rootLog->beginReports[0].thisCollider.Get(), foot.GetComponent<Collider>());
}

struct FilterCase {
    bool byLayers;
};

class ContactFilterTest : public PhysicsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ContactFilterTest, FilteredPairsPassThroughEachOther) {
    BoxCollider& ground = Ground();
    ground.sceneObject().SetLayer(5);
    RigidBody& box = DynamicBox("box", {0.0f, 1.0f});
    box.sceneObject().SetLayer(3);
    auto* log = box.sceneObject().AddComponent<ContactRecorder>();
    Collider& boxCollider = *box.sceneObject().GetComponent<Collider>();
    if (GetParam().byLayers)
        world().SetLayerCollision(3, 5, false);
    else
        Physics::IgnoreCollision(boxCollider, ground);
    // Exactly one of the two filters stops the pair.
    EXPECT_EQ(world().GetLayerCollision(3, 5), world().IsIgnoringCollision(boxCollider, ground));
    Steps(50);
    EXPECT_LT(box.position().y, -3.0f);
    EXPECT_EQ(log->begins, 0);
    // Allowed again, the pair collides again.
    if (GetParam().byLayers)
        world().SetLayerCollision(3, 5, true);
    else
        Physics::IgnoreCollision(boxCollider, ground, false);
    box.transform().SetPosition({0.0f, 1.0f, 0.0f});
    box.SetVelocity({});
    Steps(50);
    EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
    EXPECT_EQ(log->begins, 1);
}

INSTANTIATE_TEST_SUITE_P(Filters, ContactFilterTest, ::testing::Values(FilterCase{true}, FilterCase{false}));

TEST_F(ContactTest, HandlersMayDestroyObjectsAddForcesAndJoints) {
    BoxCollider& ground = Ground();
    auto* groundLog = ground.sceneObject().AddComponent<ContactRecorder>();
    std::vector<RigidBody*> balls;
    std::array<int, 6> begins{}; // kept here: destroyed balls' recorders are freed at the end of the frame
    for (int i = 0; i < 6; ++i) {
        balls.push_back(&DynamicCircle("ball" + std::to_string(i), {float(i) * 1.5f, 1.0f}, 0.4f));
        balls.back()->sceneObject().AddComponent<ContactRecorder>()->onBegin =
            [&begins, i](const Collision&) { ++begins[size_t(i)]; };
    }
    // The ground destroys the first three balls it meets; the others destroy themselves, kick a
    // neighbour or weld themselves to the world.
    int destroyedByGround = 0;
    groundLog->onBegin = [&](const Collision& c) {
        if (destroyedByGround < 3 && c.sceneObject && c.sceneObject->name() <= "ball2") {
            ++destroyedByGround;
            engine.Destroy(*c.sceneObject);
        }
    };
    auto also = [&](int i, std::function<void()> action) {
        auto* log = balls[size_t(i)]->sceneObject().GetComponent<ContactRecorder>();
        log->onBegin = [&begins, i, action](const Collision&) {
            ++begins[size_t(i)];
            action();
        };
    };
    Ref<RigidBody> kicked = balls[5];
    also(3, [&] { engine.Destroy(balls[3]->sceneObject()); });
    also(4, [&] { balls[5]->AddForce({0.0f, 50.0f}, ForceMode::VelocityChange); });
    also(5, [&] { balls[5]->sceneObject().AddComponent<FixedJoint>(); });
    Steps(60);
    EXPECT_EQ(destroyedByGround, 3);
    EXPECT_EQ(begins, (std::array<int, 6>{0, 0, 0, 1, 1, 1})); // the first three went before their turn
    EXPECT_EQ(world().bodyCount(), 3);                         // the ground and balls 4 and 5
    EXPECT_EQ(world().jointCount(), 1);
    ASSERT_TRUE(kicked);
    EXPECT_NEAR(kicked->position().y, 0.4f, 0.02f); // welded where it landed: the kick came too late
    EXPECT_LT(kicked->velocity().Length(), 0.05f);
    EXPECT_EQ(groundLog->ends, 0); // destroyed partners leave without an end report
}

class BeginLogger : public Component {
    FLIPFALL_COMPONENT(BeginLogger, Component)
public:
    std::vector<std::string>* out = nullptr;
    void OnContactBegin(const Collision& c) override { out->push_back(name() + ">" + c.sceneObject->name()); }
};

TEST_F(ContactTest, ReportsComeInTheSameOrderEveryRun) {
    auto run = [] {
        Engine e;
        e.time().SetFixedDeltaTime(kStep);
        PhysicsWorld::Of(e).SetGravity({0.0f, -9.81f});
        std::vector<std::string> log;
        SceneObject& ground = e.CreateObject("ground");
        ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<BoxCollider>()->size = {20.0f, 1.0f};
        ground.AddComponent<BeginLogger>()->out = &log;
        for (int i = 0; i < 8; ++i) {
            SceneObject& o = e.CreateObject("b" + std::to_string(i));
            o.transform().SetPosition({float(i % 4) * 0.9f - 1.5f, 1.0f + float(i / 4) * 1.1f, 0.0f});
            o.AddComponent<RigidBody>();
            o.AddComponent<BoxCollider>()->size = {0.8f, 0.8f};
            o.AddComponent<BeginLogger>()->out = &log;
        }
        for (int i = 0; i < 80; ++i)
            e.RunFrame(kStep);
        return log;
    };
    const std::vector<std::string> first = run();
    EXPECT_GE(first.size(), 16u);
    EXPECT_EQ(run(), first);
}

/// The points each other object's collider touched this object's colliders with in the last step, from
/// its begin and stay reports.
class TouchLog : public Component {
    FLIPFALL_COMPONENT(TouchLog, Component)
public:
    std::map<std::string, int> points;
    void OnContactBegin(const Collision& c) override { points[c.sceneObject->name()] += c.contactCount; }
    void OnContactStay(const Collision& c) override { points[c.sceneObject->name()] += c.contactCount; }
};

/// The same as Box2D's own list of contacts tells it: the points of every touching contact of `object`'s
/// colliders, by the other collider's object.
std::map<std::string, int> TouchingPointsOf(PhysicsWorld& world, const SceneObject& object) {
    std::map<std::string, int> points;
    for (b2Contact* c = world.box2d().GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching()) continue;
        auto* a = reinterpret_cast<Collider*>(c->GetFixtureA()->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider*>(c->GetFixtureB()->GetUserData().pointer);
        if (&b->sceneObject() == &object) std::swap(a, b);
        if (&a->sceneObject() != &object) continue;
        int& sum = points[b->sceneObject().name()];
        sum = std::min(Collision::kMaxContacts, sum + c->GetManifold()->pointCount);
    }
    return points;
}

// The world keeps the touching contacts as Box2D begins and ends them; whichever way a pair stops or
// starts touching (falling apart, ignored, a body made kinematic, a collider switched off or destroyed,
// a body placed by code), every step reports what Box2D's own list holds, no more and no less.
TEST_F(ContactTest, ReportsFollowEveryWayAPairStartsAndStopsTouching) {
    BoxCollider& ground = Ground();
    SceneObject& bar = Object("bar", {0.0f, 0.6f});
    auto* body = bar.AddComponent<RigidBody>();
    auto* capsule = bar.AddComponent<CapsuleCollider>();
    capsule->radius = 0.25f;
    capsule->height = 2.0f;
    capsule->direction = CapsuleDirection::X; // lying flat: its box and both caps touch the ground
    auto* log = bar.AddComponent<TouchLog>();
    RigidBody& crate = DynamicBox("crate", {0.0f, 1.4f}, {0.6f, 0.6f});
    std::map<std::string, int> seenTouching;
    auto check = [&](int steps, const char* stage) {
        for (int i = 0; i < steps; ++i) {
            log->points.clear();
            Steps(1);
            const std::map<std::string, int> touching = TouchingPointsOf(world(), bar);
            EXPECT_EQ(log->points, touching) << stage << ", step " << i;
            for (const auto& [name, count] : touching)
                seenTouching[name] = std::max(seenTouching[name], count);
        }
    };
    check(40, "dropped");
    EXPECT_GE(seenTouching["ground"], 3); // the box's two corners and a cap at least
    EXPECT_GE(seenTouching["crate"], 1);

    world().IgnoreCollision(*capsule, ground);
    check(10, "ignored");
    world().IgnoreCollision(*capsule, ground, false);
    body->SetPosition({0.0f, 0.6f});
    body->SetVelocity({});
    check(20, "placed back");
    body->isKinematic = true;
    check(5, "kinematic");
    body->isKinematic = false;
    check(20, "dynamic again");
    capsule->SetEnabled(false);
    check(5, "switched off");
    capsule->SetEnabled(true);
    check(20, "switched on");
    engine.Destroy(crate.sceneObject());
    check(5, "crate destroyed");
    engine.Destroy(*capsule);
    check(3, "capsule destroyed");
    EXPECT_TRUE(log->points.empty());
}

} // namespace
} // namespace eng::testing
