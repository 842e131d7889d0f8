/*
 * Checks how a rigid body reacts to gravity, forces, explosions, caps, teleports and changes to
 * its colliders. The tests build objects through the fixture, advance the world with Steps or
 * RunFrame, then compare velocity and pose with numbers worked out by hand. A request such as a
 * force, a torque or a move is made first and judged only after the following step. Most tests
 * first set gravity to zero, so that only the effect under test can move the body.
 */
#include "engine/assets/Resources.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>

namespace eng::testing {
namespace {

using RigidBodyTest = PhysicsTest;

TEST_F(RigidBodyTest, FallsUnderGravityAndMovesItsTransform) {
    // Each step updates the velocity first and moves by the new value. Over 50 steps of 0.02 s the
    // drop is 9.81 * 0.0004 * 1275 = 5.003 m, not the 4.905 m of g t² / 2, so the body ends near
    // 4.997.
    RigidBody& rb = DynamicBox("box", {0.0f, 10.0f});
    Steps(50); // 1 s
    EXPECT_NEAR(rb.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(rb.velocity().x, 0.0f, 1e-6f);
    // Semi-implicit Euler: y = y0 - g dt² n(n+1)/2.
    EXPECT_NEAR(rb.position().y, 10.0f - 9.81f * kStep * kStep * 50 * 51 / 2, 1e-3f);
    EXPECT_FLOAT_EQ(rb.transform().position().y, rb.position().y);
}

TEST_F(RigidBodyTest, SceneGravityAppliesAtSceneLoad) {
    // Starts from zero gravity so that the speeds below can only come from the settings the loader
    // leaves behind.
    world().SetGravity({0.0f, 0.0f});
    engine.SetSceneLoader([](Engine&, const std::string&) {
        CurrentSceneSettings().gravity = {1.0f, -2.0f};
        return true;
    });
    ASSERT_TRUE(engine.LoadSceneNow("any"));
    RigidBody& rb = DynamicBox("box", {0.0f, 0.0f});
    Steps(50);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, -2.0f, 1e-3f);
    // The settings are shared state, so they go back to their defaults or the next test would
    // inherit this gravity.
    CurrentSceneSettings() = SceneSettings{};
}

// One amount goes to both AddForce and AddTorque. Where mass or inertia counts, the torque result
// is in radians and needs kRad2Deg; in the other two modes the amount is already in degrees.
struct ModeCase {
    ForceMode mode;
    float amount;
    float expectedVelocity;        // m/s after one step, 2 kg
    float expectedAngularVelocity; // deg/s after one step, I = 0.25 kg·m²
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ForceModeTest, ChangesVelocityByTheModesRule) {
    world().SetGravity({0.0f, 0.0f});
    const ModeCase c = GetParam();
    RigidBody& linear = DynamicCircle("linear", {0.0f, 0.0f}, 0.5f, 2.0f);
    // Five metres from the first disc, so the two of radius 0.5 never touch and disturb each
    // other.
    RigidBody& angular = DynamicCircle("angular", {5.0f, 0.0f}, 0.5f, 2.0f);
    angular.angularDrag = 0.0f;
    Steps(1);
    // Read after a step has run on the resting bodies. The expected spins divide by this value, so
    // a wrong inertia stops the test here rather than showing up as a wrong torque rule.
    ASSERT_NEAR(angular.inertia(), 0.25f, 1e-5f); // a disc: m r² / 2
    linear.AddForce({c.amount, 0.0f}, c.mode);
    angular.AddTorque(c.amount, c.mode);
    Steps(1);
    // The tolerance grows with the expected value, because float error does: about 1.1e-3 at 10
    // m/s.
    EXPECT_NEAR(linear.velocity().x, c.expectedVelocity, 1e-4f * (1.0f + c.expectedVelocity));
    EXPECT_NEAR(angular.angularVelocity(), c.expectedAngularVelocity,
                1e-3f * (1.0f + c.expectedAngularVelocity));
}

// For an amount of 10, Force gives 0.1 m/s and 0.8 rad/s (45.8 deg/s), Acceleration 0.2 m/s and
// 0.2 deg/s, Impulse 5 m/s and 40 rad/s (2292 deg/s), and VelocityChange 10 of each.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ModeCase{ForceMode::Force, 10.0f, 10.0f * 0.02f / 2.0f,
                               10.0f * 0.02f / 0.25f * kRad2Deg},
                      ModeCase{ForceMode::Acceleration, 10.0f, 10.0f * 0.02f, 10.0f * 0.02f},
                      ModeCase{ForceMode::Impulse, 10.0f, 10.0f / 2.0f, 10.0f / 0.25f * kRad2Deg},
                      ModeCase{ForceMode::VelocityChange, 10.0f, 10.0f, 10.0f}));

TEST_F(RigidBodyTest, ForceAtAPositionAlsoTurnsTheBody) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& rb = DynamicCircle("disc", {0.0f, 0.0f}, 0.5f, 2.0f);
    rb.angularDrag = 0.0f;
    Steps(1);
    // One N·s on 2 kg gives 0.5 m/s. Applied 0.5 m to the right of the centre and pointing up, it
    // also turns the disc by 0.5 / 0.25 = 2 rad/s, about 114.6 deg/s, in the positive direction.
    rb.AddForceAtPosition({0.0f, 1.0f}, {0.5f, 0.0f}, ForceMode::Impulse); // moment 0.5 N·m·s
    Steps(1);
    EXPECT_NEAR(rb.velocity().y, 0.5f, 1e-5f);
    EXPECT_NEAR(rb.angularVelocity(), 0.5f / 0.25f * kRad2Deg, 1e-3f);
}

TEST_F(RigidBodyTest, TorquesAddedEveryFrameAtLowTimeScaleAddUpUntilTheStepThenClear) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& rb = DynamicCircle("disc", {0.0f, 0.0f}, 0.5f, 2.0f);
    rb.angularDrag = 0.0f;
    Steps(1);
    engine.time().SetTimeScale(0.05f); // one step every 20 frames of 0.02 s
    int added = 0;
    // Ends on the frame whose step first shows a spin. The limit of 100 keeps the loop finite if
    // no torque ever takes effect.
    while (rb.angularVelocity() == 0.0f && added < 100) {
        rb.AddTorque(1.0f); // N·m
        ++added;
        engine.RunFrame(kStep);
    }
    // One frame either way is allowed for rounding in the accumulated time.
    ASSERT_GE(added, 19);
    ASSERT_LE(added, 21);
    const float afterFirstStep = rb.angularVelocity();
    // Every torque added while waiting counts for the whole step: 20 * 0.02 / 0.25 = 1.6 rad/s,
    // about 91.7 deg/s. If only the last one counted it would be 4.6 deg/s.
    EXPECT_NEAR(afterFirstStep, float(added) * 1.0f * kStep / 0.25f * kRad2Deg, 1e-2f);
    // Nothing added since: the next step leaves the spin as it is.
    for (int i = 0; i < 25; ++i)
        engine.RunFrame(kStep);
    // The 25 frames cover 0.025 s of scaled time, enough for another step, so a torque left
    // uncleared would raise the spin again.
    EXPECT_NEAR(rb.angularVelocity(), afterFirstStep, 1e-3f);
}

// The explosion sits at the origin, so `body` is also the offset from it.
struct ExplosionCase {
    Vec2 body;
    float radius;
    float upwards;
    Vec2 expectedVelocity; // m/s for an impulse of 10 N·s on 1 kg
};

class ExplosionTest : public PhysicsTest, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionTest, PushesAwayWithLinearFalloff) {
    world().SetGravity({0.0f, 0.0f});
    const ExplosionCase c = GetParam();
    RigidBody& rb = DynamicCircle("victim", c.body, 0.25f, 1.0f);
    rb.AddExplosionForce(10.0f, {0.0f, 0.0f}, c.radius, c.upwards, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, c.expectedVelocity.x, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, c.expectedVelocity.y, 1e-3f);
}

// The push is 10 * (1 - distance / radius), measured to the body's centre: 1 m out of 4 leaves
// 7.5. In the lifted case the direction is taken from a point 2 m below the explosion, giving the
// diagonal (0.707, 0.707), while the strength still follows the real distance of 2 m and stays 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplosionTest,
    ::testing::Values(
        ExplosionCase{{2.0f, 0.0f}, 4.0f, 0.0f, {5.0f, 0.0f}}, // half way out: half the push
        ExplosionCase{{0.0f, -1.0f}, 4.0f, 0.0f, {0.0f, -7.5f}},
        ExplosionCase{{5.0f, 0.0f}, 4.0f, 0.0f, {0.0f, 0.0f}},   // outside the radius
        ExplosionCase{{30.0f, 0.0f}, 0.0f, 0.0f, {10.0f, 0.0f}}, // no radius: full push anywhere
        ExplosionCase{{2.0f, 0.0f}, 4.0f, 2.0f, {5.0f * 0.70710678f, 5.0f * 0.70710678f}})); // lifted

TEST_F(RigidBodyTest, InterpolationPlacesTheTransformBetweenTheLastTwoSteps) {
    RigidBody& rb = DynamicBox("box", {0.0f, 50.0f});
    rb.interpolation = RigidBodyInterpolation::Interpolate;
    // Gives the body two different simulated poses to blend before time is slowed.
    Steps(3);
    engine.time().SetTimeScale(0.1f); // a step every 12 frames of 1/60 s
    int betweenSteps = 0;
    float lastShown = rb.transform().position().y;
    for (int frame = 0; frame < 60; ++frame) {
        engine.RunFrame(1.0f / 60.0f);
        // The transform shows a blend of these two poses, so it trails the simulated body by up to
        // one step.
        const Pose previous = rb.previousPose(), current = rb.currentPose();
        const float alpha = world().interpolationAlpha();
        const float shown = rb.transform().position().y;
        EXPECT_NEAR(shown, Lerp(previous.position.y, current.position.y, alpha), 1e-4f);
        EXPECT_FLOAT_EQ(rb.position().y, current.position.y); // the body itself is at the simulated pose
        EXPECT_LE(shown, lastShown + 1e-5f);                  // falling smoothly, never jumping back
        // The margin leaves out frames that fall on either pose. Sixty frames cover about five
        // steps, so only a few frames should be lost that way.
        if (shown < previous.position.y - 1e-4f && shown > current.position.y + 1e-4f) ++betweenSteps;
        lastShown = shown;
    }
    EXPECT_GE(betweenSteps, 40); // most frames show a pose strictly between the two steps
}

TEST_F(RigidBodyTest, TransformMovedByCodeTeleportsTheBody) {
    RigidBody& rb = DynamicBox("box", {0.0f, 5.0f});
    Steps(10);
    // Taken before the teleport, which must change the pose but leave the velocity alone.
    const Vec2 v = rb.velocity();
    rb.transform().SetPosition({20.0f, 30.0f, 0.0f});
    rb.transform().SetAngle(45.0f);
    Steps(1);
    EXPECT_NEAR(rb.position().x, 20.0f, 1e-4f);
    // After ten steps v.y is -1.962; the next step makes it -2.158 and moves the body by -0.043
    // from the new height, to about 29.957.
    EXPECT_NEAR(rb.position().y, 30.0f + (v.y - 9.81f * kStep) * kStep, 1e-3f); // velocity kept
    EXPECT_NEAR(rb.rotation(), 45.0f, 1e-3f);
}

TEST_F(RigidBodyTest, KinematicMovePositionPushesADynamicBody) {
    world().SetGravity({0.0f, 0.0f});
    SceneObject& paddle = Object("paddle", {-2.0f, 0.0f});
    auto* kinematic = paddle.AddComponent<RigidBody>();
    kinematic->isKinematic = true;
    paddle.AddComponent<BoxCollider>()->size = {0.5f, 2.0f};
    RigidBody& box = DynamicBox("box", {0.0f, 0.0f});
    Steps(1);
    for (int i = 0; i < 50; ++i) {
        kinematic->MovePosition({-2.0f + 0.05f * float(i + 1), 0.0f}); // 2.5 m/s
        Steps(1);
        EXPECT_NEAR(kinematic->position().x, -2.0f + 0.05f * float(i + 1), 1e-4f);
    }
    // The paddle's centre ends at x = 0.5, so a box still at or behind that point would have been
    // passed through.
    EXPECT_GT(box.position().x, 0.5f); // pushed out of the way
    EXPECT_GT(box.velocity().x, 1.0f);
    EXPECT_EQ(kinematic->velocity(), Vec2{}); // a kinematic body reads no velocity of its own
    box.AddForce({100.0f, 0.0f}, ForceMode::VelocityChange);
    kinematic->AddForce({100.0f, 0.0f}, ForceMode::VelocityChange); // ignored: kinematic
    // At 100 m/s a single step would carry the paddle 2 m, so an accepted push could not be
    // missed.
    const float paddleX = kinematic->position().x;
    Steps(1);
    EXPECT_FLOAT_EQ(kinematic->position().x, paddleX);
}

TEST_F(RigidBodyTest, CompoundBodyTakesChildCollidersAndItsMass) {
    world().SetGravity({0.0f, 0.0f});
    SceneObject& root = Object("root", {0.0f, 0.0f});
    auto* rb = root.AddComponent<RigidBody>();
    rb->mass = 3.0f;
    root.AddComponent<BoxCollider>()->size = {1.0f, 1.0f};
    SceneObject& arm = Object("arm", {2.0f, 0.0f}, 0.0f, &root);
    arm.AddComponent<BoxCollider>()->size = {1.0f, 1.0f};
    Steps(1);
    // Two objects carry colliders, but the child's joins the body of its parent.
    EXPECT_EQ(world().bodyCount(), 1);
    EXPECT_EQ(arm.GetComponent<Collider>()->attachedRigidBody(), rb);
    EXPECT_NEAR(rb->simulatedMass(), 3.0f, 1e-5f);
    // The mass of 3 is shared equally by boxes centred at x = 0 and x = 2, which puts the centre
    // halfway.
    EXPECT_NEAR(rb->centerOfMass().x, 1.0f, 1e-3f); // two equal boxes
    rb->SetCenterOfMass({0.25f, 0.0f});
    EXPECT_NEAR(rb->worldCenterOfMass().x, 0.25f, 1e-5f);
    // The child follows the body as part of it.
    rb->SetAngularVelocity(90.0f);
    rb->angularDrag = 0.0f;
    Steps(50);
    // The body turns about its centre of mass, not its origin, so the arm circles (0.25, 0) at a
    // distance of 2 - 0.25 = 1.75. Using the body's own rotation keeps small errors in the angle
    // out of the check.
    const Vec2 expected = Rotate({1.75f, 0.0f}, rb->rotation()) + Vec2{0.25f, 0.0f};
    EXPECT_NEAR(arm.transform().position().x, expected.x, 1e-2f);
    EXPECT_NEAR(arm.transform().position().y, expected.y, 1e-2f);
}

TEST_F(RigidBodyTest, CollidersMoveBetweenStaticAndABodyAsBodiesComeAndGo) {
    world().SetGravity({0.0f, 0.0f});
    SceneObject& root = Object("root", {0.0f, 0.0f});
    SceneObject& part = Object("part", {1.0f, 0.0f}, 0.0f, &root);
    auto* collider = part.AddComponent<CircleCollider>();
    Steps(1);
    EXPECT_EQ(collider->attachedRigidBody(), nullptr); // static
    auto* rb = root.AddComponent<RigidBody>();
    rb->SetVelocity({1.0f, 0.0f});
    Steps(1);
    EXPECT_EQ(collider->attachedRigidBody(), rb);
    EXPECT_EQ(world().bodyCount(), 1); // the static body it had is gone
    EXPECT_NEAR(part.transform().position().x, 1.02f, 1e-4f);
    // Destroys only the component; the object and its child collider stay in the scene.
    engine.Destroy(*rb);
    Steps(1);
    EXPECT_EQ(collider->attachedRigidBody(), nullptr);
    EXPECT_EQ(world().bodyCount(), 1);
    // The collider must be found where the body left it, at 1.02, not where it was first created.
    EXPECT_EQ(Physics::OverlapCircle({1.02f, 0.0f}, 0.1f), (std::vector<Collider*>{collider}));
}

TEST_F(RigidBodyTest, BodyComesBackWithItsVelocityAfterItsObjectIsDeactivated) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& rb = DynamicBox("box", {0.0f, 0.0f});
    rb.SetVelocity({3.0f, 0.0f});
    Steps(1);
    rb.sceneObject().SetActive(false);
    Steps(5);
    EXPECT_EQ(world().bodyCount(), 0);
    rb.sceneObject().SetActive(true);
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, 3.0f, 1e-5f);
    // Two steps at 3 m/s make 0.12 m. Had the five inactive steps counted, it would be at 0.42.
    EXPECT_NEAR(rb.position().x, 0.12f, 1e-4f); // one step before, one after
}

TEST_F(RigidBodyTest, MaxAngularVelocityCapsTheSpin) {
    world().SetGravity({0.0f, 0.0f});
    // A spin change or a torque far beyond the cap, once or held: the body turns at the cap.
    for (const ForceMode mode : {ForceMode::VelocityChange, ForceMode::Impulse, ForceMode::Force}) {
        SCOPED_TRACE(int(mode));
        RigidBody& rb = DynamicCircle("disc", {0.0f, 0.0f});
        rb.angularDrag = 0.0f;
        rb.maxAngularVelocity = 573.0f; // 10 rad/s
        // The torque is given again after the first step, so the cap is tried both from rest and
        // on a disc already turning at it.
        rb.AddTorque(10000.0f, mode);
        Steps(1);
        EXPECT_NEAR(rb.angularVelocity(), 573.0f, 0.5f);
        const float before = rb.rotation();
        rb.AddTorque(10000.0f, mode);
        Steps(1);
        // Capped before the step moves it: it turns by the cap's worth and no more.
        EXPECT_NEAR(rb.rotation() - before, 573.0f * kStep, 0.1f);
        // The next mode puts its disc in the same spot, so this one must be gone before then or
        // the two would overlap and collide.
        engine.Destroy(rb.sceneObject());
        Steps(1);
    }
}

} // namespace
} // namespace eng::testing
