/*
 * Pins down the arithmetic that lets a physics figure follow its twin: wrapping and signing
 * angles, rating a collision, finding the closest collider point and turning a twin limb's pose
 * into a hinge's spring target. It also checks that hinge settings and local placements survive
 * being stored and put back. No test runs a frame, so every result is read straight from a return
 * value or a component's fields. For the spring targets the fixture itself plays the skeleton
 * holder that the matching function asks for the twin's limbs.
 */
#include "game/stickman/PhysicsUtils.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/stickman/HingeJointUtils.h"
#include "game/stickman/TransformState.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The standard rule turns both ends over: from 180 up it subtracts 360, and from -180 down it adds
// 360, so 180 and -180 swap. The arms rule corrects only values below -180, so 190 and 250 stay
// and -180 is kept.
TEST(PhysicsUtils, WrappingRulesKeepTheirAsymmetry) {
    struct Case {
        float in, standard, arms;
    };
    const Case cases[] = {
        {190, -170, 190}, {-190, 170, 170}, {180, -180, 180}, {-180, 180, -180},
        {179, 179, 179},  {250, -110, 250}, {0, 0, 0},        {-181, 179, 179},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(PhysicsUtils::StandartClampAngle(c.in), c.standard) << c.in;
        EXPECT_FLOAT_EQ(PhysicsUtils::ArmsClampAngle(c.in), c.arms) << c.in;
    }
}

TEST(PhysicsUtils, SignedAngles) {
    // Directions are measured from straight up, with clockwise positive, so right is 90 and left
    // is -90.
    EXPECT_NEAR(PhysicsUtils::GetSignedAngle(eng::Vec2{1, 0}), 90, 1e-4);
    EXPECT_NEAR(PhysicsUtils::GetSignedAngle(eng::Vec2{-1, 0}), -90, 1e-4);
    EXPECT_NEAR(PhysicsUtils::GetSignedAngle(eng::Vec2{0, -1}), 180, 1e-4);
    EXPECT_NEAR(PhysicsUtils::GetSignedAngle(eng::Vec2{0, 1}), 0, 1e-4);
    // For two rotations the result is the second minus the first, taken the short way round: from
    // 10 to 350 is -20, not 340.
    EXPECT_NEAR(PhysicsUtils::GetSignedAngle(eng::Rotation{10}, eng::Rotation{350}), -20, 1e-3);
    EXPECT_NEAR(PhysicsUtils::GetSignedAngle(eng::Rotation{350}, eng::Rotation{10}), 20, 1e-3);
    // Exactly half a turn reads +180, never -180.
    EXPECT_NEAR(PhysicsUtils::GetSignedAngle(eng::Rotation{0}, eng::Rotation{180}), 180, 1e-3);
}

TEST(PhysicsUtils, DamageMeasureAndLayerTest) {
    eng::Collision c;
    c.relativeVelocity = {1.2f, -1.6f}; // 2 m/s
    c.impulse = {0.0f, 3.0f};           // 3 N·s
    // The speed is the length of the velocity, sqrt(1.44 + 2.56) = 2, and the expected 30 is five
    // times 2 × 3.
    EXPECT_NEAR(PhysicsUtils::GetDamageByCollision(c), 30.0f, 1e-4);

    EXPECT_TRUE(PhysicsUtils::LayerIsInLayerMask(8, (1u << 0) | (1u << 8)));
    EXPECT_FALSE(PhysicsUtils::LayerIsInLayerMask(8, (1u << 0) | (1u << 9)));
    // Shifting a 32-bit value by 40 is undefined in C++, so the layer has to be reduced first: 40
    // mod 32 = 8.
    EXPECT_TRUE(PhysicsUtils::LayerIsInLayerMask(40, 1u << 8)); // layer mod 32
}

// Holds a twin with a "spine0" limb and a target limb side by side under one root, plus a separate
// object with the hinge to be driven. It implements the holder interface, so a test passes itself
// as the skeleton.
class JointTargetTest : public ::testing::Test, public IStickmanSkeletonHolder {
protected:
    void SetUp() override {
        eng::SceneObject& twinRoot = engine.CreateObject("twin");
        spine0 = &engine.CreateObject("spine0", &twinRoot).transform();
        auto* limb = spine0->sceneObject().AddComponent<StickmanSkeletonLimb>();
        limb->limbName = "spine0";
        limb->limb = spine0;
        limbs.emplace_back(limb);
        target = &engine.CreateObject("target", &twinRoot).transform();
        joint = engine.CreateObject("physics").AddComponent<eng::HingeJoint>();
        // Stiffness and damping start away from zero so that a test can see them survive a change
        // of target.
        joint->spring = {120.0f, 4.0f, 0.0f};
    }
    StickmanSkeletonLimbs GetSkeletonLimbs() const override { return limbs; }

    /// The capture of the figure's set-up: physics limb world angle, twin limb local angle.
    JointAngleCalculationInfo Info(float physicsStart, float twinLocalStart) const {
        JointAngleCalculationInfo info;
        info.startJointRotation = eng::Rotation{physicsStart};
        info.startTargetLocalRotation = eng::Rotation{twinLocalStart};
        info.joint = joint;
        info.targetTransform = target;
        // The negated start angle: a limb captured at 270 stores -270, and adding it to the
        // current angle gives the turn since set-up.
        info.worldAngleToZeroAngle = -eng::Rotation{physicsStart}.EulerZ();
        return info;
    }

    eng::Engine engine;
    std::vector<eng::Ref<StickmanSkeletonLimb>> limbs;
    eng::Transform* spine0 = nullptr;
    eng::Transform* target = nullptr;
    eng::HingeJoint* joint = nullptr;
};

// For most limbs the target is the twin's current local angle minus its start angle. "lleg3" gives
// 300 - 90 = 210 and stays past half a turn, while "rarm1" at 200 wraps to -160. The thighs first
// add 90 and subtract the angle of "spine0": 300 + 90 - 100 = 290, less the start of 270, is 20.
TEST_F(JointTargetTest, TargetIsHowFarTheTwinLimbTurnedSinceSetUp) {
    struct Case {
        const char* limb;
        float physicsStart, twinStart; // degrees
        float spine0Local, twinNow;    // degrees
        float expected;
    };
    const Case cases[] = {
        {"rarm2", 10, 10, 90, 40, 30},
        {"rarm2", 0, 0, 90, 200, 200}, // forearms and feet are driven past half a turn
        {"lleg3", 0, 90, 90, 300, 210},
        {"rarm1", 0, 0, 90, 200, -160}, // every other limb wraps
        {"spine1", 90, 0, 90, 350, -10},
        {"head", 95, 5, 90, 5, 0},
        // Thighs read their angle against the twin's "spine0": local + 90 - spine0 local.
        {"rleg1", 270, 270, 90, 300, 30},
        {"lleg1", 270, 270, 100, 300, 20},
        {"rleg1", 270, 270, 60, 270, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limb + std::string(" now ") + std::to_string(c.twinNow));
        spine0->SetLocalAngle(c.spine0Local);
        target->SetLocalAngle(c.twinNow);
        PhysicsUtils::MatchJointWithTransform(Info(c.physicsStart, c.twinStart), c.limb, *this);
        EXPECT_NEAR(joint->spring.targetPosition, c.expected, 1e-3);
        // The same joint serves all cases, so matching may change only the target position.
        EXPECT_FLOAT_EQ(joint->spring.spring, 120.0f);
        EXPECT_FLOAT_EQ(joint->spring.damper, 4.0f);
    }
    // The overload without set-up data uses the target's world angle directly. It subtracts no
    // start angle and does not wrap, so -30 reads as 330.
    target->SetAngle(-30);
    PhysicsUtils::MatchJointWithTransform(*joint, *target);
    EXPECT_NEAR(joint->spring.targetPosition, 330, 1e-3);
}

TEST(PhysicsUtils, ClosestColliderPoint) {
    eng::Engine engine;
    constexpr float lowest = std::numeric_limits<float>::lowest();
    // With no colliders there is no point to return, so callers get the lowest float in both
    // coordinates and must test for it.
    const eng::Vec2 none = PhysicsUtils::GetClosestColliderPoint({}, {1, 1});
    EXPECT_EQ(none, (eng::Vec2{lowest, lowest}));

    eng::SceneObject& far = engine.CreateObject("far");
    far.transform().SetPosition({10, 0, 0});
    auto* farBox = far.AddComponent<eng::BoxCollider>();
    eng::SceneObject& near = engine.CreateObject("near");
    near.transform().SetPosition({0, 3, 0});
    auto* nearBox = near.AddComponent<eng::BoxCollider>();
    const std::vector<eng::Collider*> one{farBox};
    // With one collider its point wins however far away it is.
    EXPECT_NEAR(PhysicsUtils::GetClosestColliderPoint(one, {0, 0}).x, 9.5f, 1e-4);
    // The far box comes first, so the answer depends on distance and not on list order: 2.5 to the
    // near box's lower edge at 3 - 0.5, against 9.5 to the far one.
    const std::vector<eng::Collider*> both{farBox, nearBox};
    const eng::Vec2 best = PhysicsUtils::GetClosestColliderPoint(both, {0, 0});
    EXPECT_NEAR(best.x, 0.0f, 1e-4);
    EXPECT_NEAR(best.y, 2.5f, 1e-4);
}

TEST(HingeJointUtils, SettingsRoundTripToANewJoint) {
    eng::Engine engine;
    eng::SceneObject& a = engine.CreateObject("a");
    auto* body = a.AddComponent<eng::RigidBody>();
    auto* joint = a.AddComponent<eng::HingeJoint>();
    joint->anchor = {0.1f, -0.2f};
    joint->breakForce = 500.0f;
    joint->useLimits = true;
    joint->limits = {-30.0f, 45.0f, 0.0f, 0.2f, 0.0f};
    joint->useSpring = true;
    joint->spring = {300.0f, 7.0f, 12.0f};
    // The motor gets values although useMotor stays off; the copy must carry both the values and
    // the unset flag.
    joint->motor = {90.0f, 5.0f, true};

    HingeJointSettingsHolder* settings = HingeJointUtils::GetSettings(*joint, a);
    EXPECT_FLOAT_EQ(settings->spring.spring, 300.0f);
    EXPECT_FLOAT_EQ(settings->limits.max, 45.0f);
    eng::SceneObject& b = engine.CreateObject("b");
    eng::HingeJoint* copy = HingeJointUtils::GetJoint(*b.AddComponent<eng::RigidBody>(), *settings);
    EXPECT_EQ(copy->anchor, joint->anchor);
    EXPECT_FLOAT_EQ(copy->breakForce, 500.0f);
    EXPECT_TRUE(copy->useLimits && copy->useSpring && !copy->useMotor);
    EXPECT_FLOAT_EQ(copy->limits.min, -30.0f);
    EXPECT_FLOAT_EQ(copy->spring.damper, 7.0f);
    EXPECT_FLOAT_EQ(copy->spring.targetPosition, 12.0f);
    EXPECT_FLOAT_EQ(copy->motor.targetVelocity, 90.0f);
    EXPECT_TRUE(copy->motor.freeSpin);
    (void)body;
}

TEST(TransformState, PutsTheLocalPlacementBack) {
    eng::Engine engine;
    eng::Transform& t = engine.CreateObject("rod").transform();
    t.SetLocalPosition({1, 2, 3});
    t.SetLocalAngle(33);
    t.SetLocalScale({2, 2, 1});
    // The placement is captured on construction, so this has to come before the transform is
    // changed below.
    const TransformState state(t);
    t.SetLocalPosition({});
    t.SetLocalAngle(0);
    t.SetLocalScale({1, 1, 1});
    state.Apply(t);
    EXPECT_EQ(t.localPosition(), (eng::Vec3{1, 2, 3}));
    EXPECT_EQ(t.localRotation(), eng::Rotation{33});
    EXPECT_EQ(t.localScale(), (eng::Vec3{2, 2, 1}));
}

} // namespace
