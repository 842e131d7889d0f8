#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace eng::testing {
namespace {

class BreakRecorder : public Component {
    FLIPFALL_COMPONENT(BreakRecorder, Component)
public:
    std::vector<float> breaks;
    void OnJointBreak(float force) override { breaks.push_back(force); }
};

/// A stick figure of fourteen capsule limbs standing at the origin, every limb hinged to the one it
/// hangs from, each hinge pulled towards its own angle; limbs of one figure do not collide.
struct Figure {
    std::vector<RigidBody*> limbs;
    std::vector<HingeJoint*> hinges;
    std::vector<float> targets; // degrees
};

struct LimbSpec {
    const char* name;
    int parent;   // index of the limb it hangs from, -1 for the root
    Vec2 top;     // m, upper end (the hinge for all but the root)
    float length; // m, downwards unless `up`
    float mass;   // kg
    bool up;      // grows upwards from `top`
    float target; // degrees
};

constexpr std::array<LimbSpec, 14> kFigure{{
    {"spine0", -1, {0.0f, 1.15f}, 0.3f, 3.0f, false, 0.0f},
    {"spine1", 0, {0.0f, 1.15f}, 0.3f, 2.5f, true, -15.0f},
    {"spine2", 1, {0.0f, 1.45f}, 0.3f, 2.0f, true, 20.0f},
    {"head", 2, {0.0f, 1.75f}, 0.25f, 1.0f, true, -30.0f},
    {"rarm1", 2, {0.0f, 1.7f}, 0.3f, 1.0f, false, 120.0f},
    {"rarm2", 4, {0.0f, 1.4f}, 0.3f, 0.5f, false, 60.0f},
    {"larm1", 2, {0.0f, 1.7f}, 0.3f, 1.0f, false, -90.0f},
    {"larm2", 6, {0.0f, 1.4f}, 0.3f, 0.5f, false, -45.0f},
    {"rleg1", 0, {0.0f, 0.9f}, 0.4f, 2.0f, false, 80.0f},
    {"rleg2", 8, {0.0f, 0.5f}, 0.4f, 1.5f, false, -100.0f},
    {"rleg3", 9, {0.0f, 0.1f}, 0.2f, 0.3f, false, 70.0f},
    {"lleg1", 0, {0.0f, 0.9f}, 0.4f, 2.0f, false, -20.0f},
    {"lleg2", 11, {0.0f, 0.5f}, 0.4f, 1.5f, false, -30.0f},
    {"lleg3", 12, {0.0f, 0.1f}, 0.2f, 0.3f, false, 90.0f},
}};

class JointTest : public PhysicsTest {
protected:
    /// A capsule limb of `length` along x, its left end at `from`.
    RigidBody& Limb(const std::string& name, Vec2 from, float length, float mass) {
        SceneObject& o = Object(name, from + Vec2{length * 0.5f, 0.0f});
        auto* rb = o.AddComponent<RigidBody>();
        rb->mass = mass;
        auto* capsule = o.AddComponent<CapsuleCollider>();
        capsule->direction = CapsuleDirection::X;
        capsule->radius = 0.05f;
        capsule->height = length;
        return *rb;
    }

    /// A figure on layer `layer` (which must not collide with itself), springs all alike.
    Figure MakeFigure(Vec2 at, JointSpring spring, int layer = 4) {
        world().SetLayerCollision(layer, layer, false);
        Figure f;
        for (const LimbSpec& spec : kFigure) {
            const Vec2 top = at + spec.top;
            SceneObject& o = Object(spec.name, top + Vec2{0.0f, (spec.up ? 0.5f : -0.5f) * spec.length});
            o.SetLayer(layer);
            auto* rb = o.AddComponent<RigidBody>();
            rb->mass = spec.mass;
            auto* capsule = o.AddComponent<CapsuleCollider>();
            capsule->radius = 0.05f;
            capsule->height = spec.length;
            f.limbs.push_back(rb);
            if (spec.parent < 0) continue;
            auto* hj = o.AddComponent<HingeJoint>();
            hj->anchor = {0.0f, (spec.up ? -0.5f : 0.5f) * spec.length};
            hj->connectedBody = f.limbs[size_t(spec.parent)];
            hj->useSpring = true;
            hj->spring = spring;
            hj->spring.targetPosition = spec.target;
            f.hinges.push_back(hj);
            f.targets.push_back(spec.target);
        }
        return f;
    }

    /// A hinge at the left end of `limb`, to `to` (or the world).
    HingeJoint& Hinge(RigidBody& limb, RigidBody* to, float length) {
        auto* hj = limb.sceneObject().AddComponent<HingeJoint>();
        hj->anchor = {-length * 0.5f, 0.0f};
        hj->connectedBody = to;
        return *hj;
    }
};

TEST_F(JointTest, HingeLimitsHoldAgainstFastSwings) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& limb = Limb("limb", {0.0f, 0.0f}, 1.0f, 1.0f);
    HingeJoint& hj = Hinge(limb, nullptr, 1.0f);
    hj.useLimits = true;
    hj.limits.min = -20.0f;
    hj.limits.max = 35.0f;
    float highest = 0.0f, lowest = 0.0f;
    for (int i = 0; i < 150; ++i) {
        if (i % 50 == 0)
            limb.AddTorque(i % 100 ? -5.0f : 5.0f, ForceMode::Impulse); // 860 deg/s about the pivot
        Steps(1);
        highest = std::max(highest, hj.angle());
        lowest = std::min(lowest, hj.angle());
    }
    EXPECT_GT(highest, 34.0f);
    EXPECT_LT(highest, 37.5f); // Box2D lets a limit in by up to its 2 degree slop
    EXPECT_LT(lowest, -19.0f);
    EXPECT_GT(lowest, -22.5f);
    const Vec2 pivot = limb.transform().TransformPoint({-0.5f, 0.0f, 0.0f}).xy();
    EXPECT_NEAR(pivot.x, 0.0f, 1e-2f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-2f);
}

// A torque held on a light limb of a stiff chain, far beyond what its spin limit lets it take, turns the
// chain without pulling it off its shared anchors: the limb is capped before the hinges share it out.
TEST_F(JointTest, HeldTorqueOnALightLimbTurnsItsChainWithoutOpeningTheHinges) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& torso = Limb("torso", {-0.3f, 0.0f}, 0.3f, 0.2f);
    RigidBody& thigh = Limb("thigh", {0.0f, 0.0f}, 0.4f, 1.5f);
    RigidBody& shin = Limb("shin", {0.4f, 0.0f}, 0.4f, 0.5f);
    for (HingeJoint* hj : {&Hinge(thigh, &torso, 0.4f), &Hinge(shin, &thigh, 0.4f)}) {
        hj->useSpring = true; // stiff, as a figure's: the chain turns as one
        hj->spring = {3000.0f, 30.0f, 0.0f};
    }
    torso.maxAngularVelocity = thigh.maxAngularVelocity = shin.maxAngularVelocity = 573.0f; // 10 rad/s
    float widest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        torso.AddTorque(500.0f); // N·m, every step
        Steps(1);
        for (const HingeJoint* hj : {thigh.sceneObject().GetComponent<HingeJoint>(),
                                     shin.sceneObject().GetComponent<HingeJoint>()}) {
            const Vec3 own = hj->body()->transform().TransformPoint(Vec3{hj->anchor});
            const Vec3 other = hj->connectedBody->transform().TransformPoint(Vec3{hj->connectedAnchor});
            widest = std::max(widest, (own - other).Length());
        }
    }
    EXPECT_LT(widest, 0.01f); // m
    for (const RigidBody* rb : {&torso, &thigh, &shin}) {
        EXPECT_GT(rb->angularVelocity(), 100.0f); // deg/s
        EXPECT_LE(rb->angularVelocity(), 573.5f);
    }
}

TEST_F(JointTest, AngleAndVelocityReadFromThePoseAtCreation) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& base = Limb("base", {-1.0f, 0.0f}, 1.0f, 1.0f);
    base.transform().SetAngle(30.0f); // the limbs start bent: that is the zero
    RigidBody& limb = Limb("limb", {0.0f, 0.0f}, 1.0f, 1.0f);
    HingeJoint& hj = Hinge(limb, &base, 1.0f);
    Steps(1);
    EXPECT_NEAR(hj.angle(), 0.0f, 1e-3f);
    limb.SetAngularVelocity(90.0f);
    Steps(10);
    EXPECT_GT(hj.angle(), 5.0f);
    EXPECT_GT(hj.velocity(), 10.0f);
    hj.axis = {0.0f, 0.0f, -1.0f}; // counted the other way (and measured anew)
    Steps(1);
    EXPECT_LT(hj.velocity(), -10.0f);
    EXPECT_NEAR(hj.angle(), hj.velocity() * kStep, 0.05f);
}

// A limb that has turned round once in flight and is then placed back by code (a figure put onto its
// twin) comes out a whole turn away from where its continuous angle was. The hinge must read the
// placed pose, not a limb twisted round once that its limits would tear back.
TEST_F(JointTest, PlacingJointedBodiesByCodeKeepsTheHingeWithinHalfATurn) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& base = Limb("base", {-1.0f, 0.0f}, 1.0f, 1.0f);
    RigidBody& limb = Limb("limb", {0.0f, 0.0f}, 1.0f, 1.0f);
    HingeJoint& hj = Hinge(limb, &base, 1.0f);
    hj.useLimits = true;
    hj.limits.min = -30.0f;
    hj.limits.max = 30.0f;
    Steps(1);
    // Both spin a full turn and a half together, the hinge straight all along.
    base.SetAngularVelocity(540.0f);
    limb.SetAngularVelocity(540.0f);
    Steps(50);
    ASSERT_NEAR(hj.angle(), 0.0f, 5.0f);
    // Placed back: the base just below a whole turn, the limb just past it, 20 degrees apart.
    base.transform().SetPosition({-1.0f, 0.0f, 0.0f});
    base.transform().SetAngle(350.0f);
    limb.transform().SetPosition({0.0f, 0.0f, 0.0f});
    limb.transform().SetAngle(10.0f);
    base.SetAngularVelocity(0.0f);
    limb.SetAngularVelocity(0.0f);
    Steps(1);
    EXPECT_NEAR(hj.angle(), 20.0f, 3.0f);
    Steps(25);
    EXPECT_LT(std::abs(limb.angularVelocity()), 90.0f) << "the hinge tore the limb round";
    EXPECT_LT(std::abs(hj.angle()), 32.0f);
}

struct ChainCase {
    float spring;
    float damper;
    float step; // s
};

class SpringChainTest : public JointTest, public ::testing::WithParamInterface<ChainCase> {};

// Fourteen light limbs end to end, every hinge pulled to 20 degrees: the chain curls into itself. A
// drive that counts the wrong inertia or restarts from the last step's impulse throws the limbs at
// the 100 m/s Box2D allows and tears the hinges open within a second.
TEST_P(SpringChainTest, StiffSpringsCurlingALongChainStayBoundedAndTogether) {
    const ChainCase c = GetParam();
    engine.time().SetFixedDeltaTime(c.step);
    world().SetGravity({0.0f, 0.0f});
    constexpr std::array<float, 14> masses{0.3f, 3.0f, 1.0f, 0.5f, 2.0f, 0.3f, 1.5f,
                                           0.4f, 3.0f, 0.3f, 0.8f, 2.5f, 0.3f, 1.2f};
    constexpr float length = 0.4f;
    std::vector<RigidBody*> limbs;
    std::vector<HingeJoint*> hinges;
    for (size_t i = 0; i < masses.size(); ++i) {
        limbs.push_back(&Limb("limb" + std::to_string(i), {float(i) * length, 0.0f}, length, masses[i]));
        if (i == 0) continue;
        HingeJoint& hj = Hinge(*limbs.back(), limbs[i - 1], length);
        hj.useSpring = true;
        hj.spring = {c.spring, c.damper, 20.0f};
        hinges.push_back(&hj);
    }
    float fastest = 0.0f, widest = 0.0f;
    for (int i = 0; i < int(std::round(6.0f / c.step)); ++i) {
        engine.RunFrame(c.step);
        for (RigidBody* rb : limbs) {
            ASSERT_TRUE(std::isfinite(rb->position().x) && std::isfinite(rb->position().y));
            fastest = std::max(fastest, rb->velocity().Length());
        }
        for (size_t h = 0; h < hinges.size(); ++h) {
            const Vec2 mine = limbs[h + 1]->transform().TransformPoint({-length * 0.5f, 0.0f, 0.0f}).xy();
            const Vec2 theirs = limbs[h]->transform().TransformPoint({length * 0.5f, 0.0f, 0.0f}).xy();
            widest = std::max(widest, (mine - theirs).Length());
        }
    }
    EXPECT_LT(fastest, 12.0f); // m/s
    EXPECT_LT(widest, 0.03f);  // m, the widest any hinge ever opened
}

INSTANTIATE_TEST_SUITE_P(Stiffness, SpringChainTest,
                         ::testing::Values(ChainCase{10000.0f, 100.0f, 0.02f},
                                           ChainCase{50000.0f, 0.0f, 0.02f},
                                           ChainCase{50000.0f, 500.0f, 1.0f / 60.0f},
                                           ChainCase{50.0f, 5.0f, 0.02f},
                                           ChainCase{1000.0f, 0.0f, 1.0f / 60.0f}));

struct FigureCase {
    float spring;
    float damper;
    float step; // s
};

class SpringFigureTest : public JointTest, public ::testing::WithParamInterface<FigureCase> {};

// A figure in free flight bends from standing straight into a pose far from it (up to 120 degrees at
// a joint) and holds it: no NaN, no limb thrown about, every hinge in one piece and on its target.
TEST_P(SpringFigureTest, FigureInFreeFlightTakesAndHoldsItsPose) {
    const FigureCase c = GetParam();
    engine.time().SetFixedDeltaTime(c.step);
    world().SetGravity({0.0f, 0.0f});
    Figure f = MakeFigure({0.0f, 0.0f}, {c.spring, c.damper, 0.0f});
    const int steps = int(std::round(4.0f / c.step));
    float fastest = 0.0f;
    for (int i = 0; i < steps; ++i) {
        engine.RunFrame(c.step);
        for (RigidBody* rb : f.limbs) {
            ASSERT_TRUE(std::isfinite(rb->position().x) && std::isfinite(rb->position().y));
            fastest = std::max(fastest, rb->velocity().Length());
        }
    }
    EXPECT_LT(fastest, 40.0f); // m/s: a stiff arm swings 120 degrees in a step or two
    for (size_t i = 0; i < f.hinges.size(); ++i) {
        EXPECT_NEAR(f.hinges[i]->angle(), f.targets[i], 3.0f) << kFigure[i + 1].name;
        EXPECT_LT(std::abs(f.hinges[i]->velocity()), 5.0f) << kFigure[i + 1].name;
        RigidBody& limb = *f.limbs[i + 1];
        const Vec2 mine = limb.transform().TransformPoint(Vec3{f.hinges[i]->anchor}).xy();
        const Vec2 theirs =
            f.hinges[i]->connectedBody->transform().TransformPoint(Vec3{f.hinges[i]->connectedAnchor}).xy();
        EXPECT_LT((mine - theirs).Length(), 0.01f) << kFigure[i + 1].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Stiffness, SpringFigureTest,
                         ::testing::Values(FigureCase{50.0f, 5.0f, 0.02f}, FigureCase{1000.0f, 0.0f, 0.02f},
                                           FigureCase{10000.0f, 100.0f, 0.02f},
                                           FigureCase{50000.0f, 0.0f, 0.02f},
                                           FigureCase{50000.0f, 500.0f, 1.0f / 60.0f},
                                           FigureCase{200.0f, 20.0f, 1.0f / 60.0f}));

TEST_F(JointTest, StiffChainDroppedOnTheGroundLandsWithoutExploding) {
    Ground();
    std::vector<RigidBody*> limbs;
    for (int i = 0; i < 14; ++i) {
        limbs.push_back(&Limb("limb" + std::to_string(i), {float(i) * 0.3f - 2.0f, 3.0f}, 0.3f,
                              i % 3 == 0 ? 0.3f : 2.0f));
        if (i == 0) continue;
        HingeJoint& hj = Hinge(*limbs.back(), limbs[size_t(i - 1)], 0.3f);
        hj.useSpring = true;
        hj.spring = {10000.0f, 100.0f, i % 2 ? 30.0f : -30.0f};
        hj.useLimits = true;
        hj.limits = {-90.0f, 90.0f};
    }
    float fastestAfterLanding = 0.0f;
    for (int i = 0; i < 250; ++i) {
        Steps(1);

        if (i > 60)
            for (RigidBody* rb : limbs)
                fastestAfterLanding = std::max(fastestAfterLanding, rb->velocity().Length());
    }
    EXPECT_LT(fastestAfterLanding, 8.0f); // a 3 m fall lands at 7.7 m/s and nothing gets faster
    for (RigidBody* rb : limbs) {
        EXPECT_GT(rb->position().y, -0.1f); // nothing fell through the ground
        EXPECT_LT(rb->velocity().Length(), 0.5f);
    }
}

TEST_F(JointTest, WeakSpringWithoutDamperSwingsToItsTargetAndSettles) {
    world().SetGravity({0.0f, 0.0f});
    // A disc turning about its centre: I = m r² / 2 = 0.125 kg·m², so k = 5 N·m/rad swings with
    // ω0 = sqrt(k / I) = 6.32 rad/s. With no damper the drive still damps it at half the critical rate
    // (ζ = 0.5), like a spring with that damper: it first reaches its target (π − acos ζ) / (ω0·sqrt(1 −
    // ζ²)) = 0.38 s after release, overshoots it by e^(−πζ / sqrt(1 − ζ²)) = 16 % of the turn at most, and
    // settles.
    SceneObject& o = Object("disc", {0.0f, 0.0f});
    auto* rb = o.AddComponent<RigidBody>();
    rb->angularDrag = 0.0f;
    o.AddComponent<CircleCollider>()->radius = 0.5f;
    auto* hj = o.AddComponent<HingeJoint>();
    hj->useSpring = true;
    hj->spring = {5.0f, 0.0f, 60.0f};
    float reachedAt = -1.0f, peak = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        Steps(1);
        if (hj->angle() >= 60.0f && reachedAt < 0.0f) reachedAt = float(i) * kStep;
        peak = std::max(peak, hj->angle());
    }
    EXPECT_NEAR(reachedAt, 0.40f, 0.05f);
    EXPECT_GT(peak, 63.0f); // still a spring: it swings past its target,
    EXPECT_LT(peak, 70.0f); // but no further than the damping allows
    Steps(150);
    EXPECT_NEAR(hj->angle(), 60.0f, 0.5f);
}

TEST_F(JointTest, SoftSpringSagsUnderLoadLikeASpring) {
    // A 1 kg limb held level by k = 50 N·m/rad against gravity's 4.9 N·m sags by about 5.6 degrees.
    RigidBody& limb = Limb("limb", {0.0f, 0.0f}, 1.0f, 1.0f);
    HingeJoint& hj = Hinge(limb, nullptr, 1.0f);
    hj.useSpring = true;
    hj.spring = {50.0f, 0.5f, 0.0f};
    Steps(400);
    EXPECT_NEAR(hj.angle(), -9.81f * 0.5f / 50.0f * kRad2Deg, 0.7f);
}

TEST_F(JointTest, MotorTurnsAtItsSpeedWithinItsTorque) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& limb = Limb("limb", {0.0f, 0.0f}, 1.0f, 1.0f);
    HingeJoint& hj = Hinge(limb, nullptr, 1.0f);
    hj.useMotor = true;
    hj.motor = {90.0f, 100.0f, false};
    Steps(20);
    EXPECT_NEAR(hj.velocity(), 90.0f, 0.5f);
    hj.motor.force = 0.0f; // no torque: the motor no longer holds the speed against a push
    limb.AddTorque(1.0f, ForceMode::Impulse);
    Steps(1);
    EXPECT_GT(hj.velocity(), 120.0f);
}

struct BreakCase {
    float breakForce;
    bool breaks;
};

class JointBreakTest : public JointTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(JointBreakTest, BreaksAboveItsForceNotifiesAndGoes) {
    RigidBody& weight = DynamicBox("weight", {0.0f, -1.0f}, {0.5f, 0.5f}, 1.0f);
    auto* recorder = weight.sceneObject().AddComponent<BreakRecorder>();
    auto* joint = weight.sceneObject().AddComponent<FixedJoint>();
    joint->breakForce = GetParam().breakForce;
    Ref<FixedJoint> ref = joint;
    Steps(3);
    if (GetParam().breaks) {
        ASSERT_EQ(recorder->breaks.size(), 1u);
        EXPECT_GT(recorder->breaks[0], GetParam().breakForce);
        EXPECT_FALSE(ref); // the joint component is destroyed
        EXPECT_EQ(world().jointCount(), 0);
        EXPECT_LT(weight.velocity().y, -0.2f); // falling freely
    } else {
        EXPECT_TRUE(recorder->breaks.empty());
        EXPECT_TRUE(ref);
        EXPECT_NEAR(weight.position().y, -1.0f, 1e-2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Forces, JointBreakTest,
                         ::testing::Values(BreakCase{5.0f, true}, BreakCase{30.0f, false},
                                           BreakCase{std::numeric_limits<float>::infinity(), false}));

TEST_F(JointTest, JointsAddedAndRemovedAtRuntimeTieAndFreeBodies) {
    world().SetGravity({0.0f, 0.0f});
    RigidBody& hand = DynamicBox("hand", {0.0f, 0.0f}, {0.2f, 0.2f});
    RigidBody& rod = DynamicBox("rod", {0.4f, 0.0f}, {0.2f, 0.2f});
    Steps(1);
    auto* grab = hand.sceneObject().AddComponent<HingeJoint>(); // held at the point between them
    grab->autoConfigureConnectedAnchor = false;
    grab->anchor = {0.1f, 0.0f};
    grab->connectedBody = &rod;
    grab->connectedAnchor = {-0.3f, 0.0f};
    hand.SetVelocity({2.0f, 0.0f});
    Steps(20);
    EXPECT_NEAR(rod.velocity().x, 1.0f, 0.05f); // they move as one: momentum shared
    EXPECT_NEAR(rod.position().x - hand.position().x, 0.4f, 1e-2f);
    engine.Destroy(*grab);
    rod.SetVelocity({1.0f, 3.0f});
    Steps(5);
    EXPECT_NEAR(rod.position().y - hand.position().y, 0.3f, 1e-2f); // free again
    EXPECT_NEAR(hand.velocity().x, 1.0f, 0.05f);
    // A joint whose connected body is destroyed goes with it.
    auto* weld = hand.sceneObject().AddComponent<FixedJoint>();
    weld->connectedBody = &rod;
    Steps(1);
    EXPECT_EQ(world().jointCount(), 1);
    engine.Destroy(rod.sceneObject());
    Steps(2);
    EXPECT_EQ(world().jointCount(), 0);
    EXPECT_FALSE(weld->isCreated());
}

TEST_F(JointTest, ConfigurableDrivePullsTowardsItsTargetWithinLimits) {
    world().SetGravity({0.0f, 0.0f});
    SceneObject& base = Object("base", {0.0f, 0.0f});
    base.AddComponent<BoxCollider>()->size = {1.0f, 0.2f};
    auto* baseBody = base.AddComponent<RigidBody>();
    baseBody->isKinematic = true;
    RigidBody& head = DynamicBox("head", {0.0f, 0.5f}, {1.0f, 0.2f}, 2.0f);
    auto* piston = head.sceneObject().AddComponent<ConfigurableJoint>();
    piston->connectedBody = baseBody;
    piston->axis = {0.0f, 1.0f};
    piston->drive = {750.0f, 100.0f, 1e30f};
    piston->targetPosition = 3.0f;
    Steps(150);
    EXPECT_NEAR(piston->translation(), 3.0f, 0.02f);
    EXPECT_NEAR(head.position().x, 0.0f, 1e-3f); // only along the axis
    EXPECT_NEAR(head.rotation(), 0.0f, 1e-2f);
    piston->useLimits = true;
    piston->limits = {0.0f, 1.0f};
    piston->targetPosition = 0.5f;
    Steps(150);
    EXPECT_NEAR(piston->translation(), 0.5f, 0.02f);
    piston->targetPosition = 5.0f; // beyond the limit: stops at it
    Steps(150);
    EXPECT_NEAR(piston->translation(), 1.0f, 0.02f);
}

} // namespace
} // namespace eng::testing
