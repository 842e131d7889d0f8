#include "engine/physics/Buoyancy.h"
#include "engine/physics/HingeJoint.h"
#include "game/stickman/PhysicsUtils.h"
#include "tests/game/stickman/StickmanFixture.h"

#include <algorithm>
#include <cmath>

namespace stickman_testing {
namespace {

bool Finite(eng::Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

TEST_F(StickmanTest, InitializeTiesEveryLimbToTheControllerAndTheTwin) {
    const Figure f = MakeFigure({0, 5});
    ASSERT_NE(f.controller, nullptr);
    ASSERT_EQ(f.controller->physicsLimbs.size(), 14u);
    for (std::string_view name : StickmanSkeletonUtils::skeletonLimbs) {
        SCOPED_TRACE(std::string(name));
        const StickmanPhysicsLimb& limb = f.Limb(name);
        EXPECT_EQ(limb.physicsController.Get(), f.controller);
        EXPECT_NEAR(limb.rb->maxAngularVelocity, 10.0f * eng::kRad2Deg, 1e-3);
        EXPECT_FLOAT_EQ(limb.collisionDamageModificator,
                        StickmanSkeletonUtils::collisionDamageModificators.Get(name));
        EXPECT_EQ(limb.spriteRenderer->sortingOrder, StickmanSkeletonUtils::limbsOrderLayers.Get(name));
        EXPECT_FLOAT_EQ(limb.rb->mass, StickmanSkeletonUtils::physicsLimbsInfo.Find(name)->defaultLimbMass);
        EXPECT_EQ(limb.physicsLimbType, name == "spine0" ? PhysicsLimbType::root : PhysicsLimbType::child);
        const JointAngleCalculationInfo& info = limb.jointAngleCalculationInfo;
        EXPECT_EQ(info.targetTransform.Get(), &f.twin->Limb(name));
        EXPECT_EQ(info.joint.Get(), limb.hj.Get());
        EXPECT_NEAR(info.worldAngleToZeroAngle, -limb.transform().rotation().EulerZ(), 1e-3);
    }
}

TEST_F(StickmanTest, BuoyancyPhysicsGivesEveryLimbOneBuoyantBodyWithTheFigureSettings) {
    const Figure f = MakeFigure({0, 5});
    ASSERT_EQ(f.controller->physicsLimbs.size(), 14u);
    ASSERT_FALSE(f.controller->useBuoyancyPhysics) << "the template leaves it off";
    for (std::string_view name : StickmanSkeletonUtils::skeletonLimbs)
        EXPECT_TRUE(f.Limb(name).sceneObject().GetComponents<eng::BuoyantBody>().empty()) << name;

    struct Settings {
        float factor, damper, sinking;
        eng::Vec3 centerOfMass;
    };
    // Initialize runs again with other settings: each limb keeps one component, with the new values.
    for (const Settings& s :
         {Settings{0.6f, 0.7f, 0.8f, {0.1f, 0.02f, 0.0f}}, Settings{0.47f, 0.5f, 0.95f, {}}}) {
        f.controller->useBuoyancyPhysics = true;
        f.controller->buoyancyFactor = s.factor;
        f.controller->buoyancyDamper = s.damper;
        f.controller->buoyancySinking = s.sinking;
        f.controller->buoyancyCenterOfMass = s.centerOfMass;
        f.controller->Initialize(*f.twin);
        for (std::string_view name : StickmanSkeletonUtils::skeletonLimbs) {
            SCOPED_TRACE(std::string(name));
            const std::vector<eng::BuoyantBody*> found =
                f.Limb(name).sceneObject().GetComponents<eng::BuoyantBody>();
            ASSERT_EQ(found.size(), 1u);
            EXPECT_FLOAT_EQ(found[0]->factor, s.factor);
            EXPECT_FLOAT_EQ(found[0]->damper, s.damper);
            EXPECT_FLOAT_EQ(found[0]->sinking, s.sinking);
            EXPECT_EQ(found[0]->centerOfMass, s.centerOfMass);
        }
    }
}

// The limbs weigh about 14 kg/m² of the plane; water of 60 kg/m² floats a figure with room to spare.
// A figure that opts in gets 0.47 / 0.95 of that lift on every limb: the water still catches it and
// brings it back to the surface, but it dives deeper than a figure on the water's own rule. A figure
// dropped beside the pool falls to the floor.
TEST_F(StickmanTest, WaterCatchesABuoyantFigureWhichDivesDeeperThanAPlainOne) {
    StaticBox("floor", {0, -10.5f}, {100, 1});
    eng::SceneObject& pool = Object("pool", {4, -5}, GameLayers::water);
    auto* volume = pool.AddComponent<eng::BoxCollider>();
    volume->size = {18, 10};
    volume->isTrigger = true;
    pool.AddComponent<eng::Buoyancy>()->density = 60.0f;

    Figure buoyant = MakeFigure({0, 3});
    buoyant.controller->useBuoyancyPhysics = true;
    buoyant.controller->Initialize(*buoyant.twin);
    Figure plain = MakeFigure({8, 3});
    Figure dry = MakeFigure({30, 3});
    auto meanY = [](const Figure& f) {
        float y = 0.0f;
        for (const auto& limb : f.controller->physicsLimbs)
            y += limb->rb->position().y;
        return y / float(f.controller->physicsLimbs.size());
    };

    float buoyantDeepest = 0.0f, plainDeepest = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        Steps(1);
        for (const Figure* f : {&buoyant, &plain, &dry})
            Follow(*f);
        buoyantDeepest = std::min(buoyantDeepest, meanY(buoyant));
        plainDeepest = std::min(plainDeepest, meanY(plain));
    }
    EXPECT_GT(buoyantDeepest, -8.0f) << "caught well above the floor";
    EXPECT_LT(buoyantDeepest, plainDeepest - 1.0f) << "less lift: dives deeper";
    EXPECT_NEAR(meanY(buoyant), 0.0f, 0.5f) << "back afloat";
    EXPECT_NEAR(meanY(plain), 0.0f, 0.5f);
    EXPECT_LT(meanY(dry), -9.5f) << "on the floor";
}

TEST_F(StickmanTest, TwinHierarchyMatchesTheJointsAndTheDefaultPoseMatchesTheRagdoll) {
    const Figure f = MakeFigure({2, 3});
    for (std::string_view name : StickmanSkeletonUtils::skeletonLimbs) {
        SCOPED_TRACE(std::string(name));
        const StickmanPhysicsLimb& limb = f.Limb(name);
        const eng::Transform& twin = f.twin->Limb(name);
        // Every twin limb is a child of the limb its physics joint connects to; the thighs hang from
        // the twin's root beside "spine0".
        if (limb.hj) {
            const std::string& connected = limb.hj->connectedBody->sceneObject().name();
            if (name.ends_with("leg1")) {
                EXPECT_EQ(connected, "spine0");
                EXPECT_EQ(twin.parent(), f.twin->Limb("spine0").parent());
            } else {
                EXPECT_EQ(twin.parent()->sceneObject().name(), connected);
            }
        }
        const StickmanPoseConvertionInfo info = StickmanSkeletonUtils::GetConvertionInfo(f.twin->group, name);
        EXPECT_LT(info.relativePosition.xy().Length(), 1e-4f);
        EXPECT_LT(std::abs(eng::DeltaAngle(0.0f, info.relativeRotation.degrees)), 1e-3f);
    }
}

TEST_F(StickmanTest, FigureStartingInABentScenePoseHoldsItWithoutASnap) {
    world().SetGravity({0, 0});
    // The twin stands in the scene with a bent knee and a raised arm, not in its "default" pose.
    const Figure f = MakeFigure({0, 20}, "Stickman/PlayerStickmanPhysics", [](TwinDriver& twin) {
        twin.Limb("rleg2").SetLocalAngle(-60);
        twin.Limb("larm1").SetLocalAngle(260);
    });
    for (int i = 0; i < 25; ++i) {
        Follow(f);
        Steps(1);
    }
    // The joints count from the template's pose, so the bent joints read the bend and hold it.
    EXPECT_NEAR(f.Limb("rleg2").hj->angle(), -60, 5);
    EXPECT_NEAR(f.Limb("larm1").hj->angle(), 80, 5);
    EXPECT_NEAR(f.Limb("rleg2").hj->spring.targetPosition, -60, 1e-3);
    EXPECT_NEAR(f.Limb("lleg2").hj->angle(), 0, 5);
}

TEST_F(StickmanTest, StiffnessFollowsGroundAndAirSpells) {
    Figure f = MakeFigure({0, 50});
    f.controller->jointsFrequencyConditions = {
        {JointsFrequencyState::strong_1_joint, 0.3f, 0.0f},
        {JointsFrequencyState::weak_0_joint, 1.0f, 0.5f},
    };
    f.controller->SetJointsFrequencyState(JointsFrequencyState::weak_3_joint);
    f.twin->played.clear();
    world().SetGravity({0, 0});
    auto setGrounded = [&](bool g) {
        f.controller->physicsLimbs[10]->isGrounded = g; // "rleg3"
    };
    auto frames = [&](float seconds) {
        for (int i = 0; i < int(std::lround(seconds / step)); ++i) {
            Steps(1);
            f.controller->UpdateJointsFreqency();
        }
    };

    // Landing: the first frame only records the start of the spell.
    setGrounded(true);
    Steps(1);
    f.controller->UpdateJointsFreqency();
    EXPECT_TRUE(f.controller->isGrounded);
    EXPECT_TRUE(f.twin->played.empty());
    frames(0.2f);
    // The first condition holds on the ground from 0 s on.
    EXPECT_EQ(f.controller->jointsFrequencyState(), JointsFrequencyState::strong_1_joint);
    EXPECT_EQ(f.twin->played, std::vector<std::string>{"strong_1_joint"});
    frames(0.6f); // still the first matching condition: no new clip
    EXPECT_EQ(f.twin->played.size(), 1u);

    // Take-off: that frame records the time and nothing else.
    setGrounded(false);
    Steps(1);
    const float takeOff = float(engine.time().time());
    f.controller->UpdateJointsFreqency();
    EXPECT_FALSE(f.controller->isGrounded);
    EXPECT_FLOAT_EQ(f.controller->inAirEnterTime, takeOff);
    EXPECT_EQ(f.controller->jointsFrequencyState(), JointsFrequencyState::strong_1_joint);
    frames(0.2f);
    EXPECT_EQ(f.controller->jointsFrequencyState(),
              JointsFrequencyState::default_joint); // no rule for 0.2 s in air
    frames(0.2f);
    EXPECT_EQ(f.controller->jointsFrequencyState(), JointsFrequencyState::strong_1_joint);
    EXPECT_EQ(f.twin->played,
              (std::vector<std::string>{"strong_1_joint", "default_joint", "strong_1_joint"}));

    EXPECT_EQ(f.controller->GetJointsFrequencyStateByCondition(5.0f, "water"),
              JointsFrequencyState::default_joint);
    f.controller->SetJointsFrequencyState(JointsFrequencyState::strong_1_joint); // same value: no clip
    EXPECT_EQ(f.twin->played.size(), 3u);
}

TEST_F(StickmanTest, DroppedFigureLandsSettlesAndGoesLimpOnTheGround) {
    StaticBox("ground", {0, -0.5f}, {40, 1});
    Figure f = MakeFigure({0, 10});
    f.controller->SetJointsFrequencyState(JointsFrequencyState::default_joint);
    float fastest = 0.0f;
    bool landed = false;
    for (int i = 0; i < 400; ++i) {
        Steps(1);
        Follow(f);
        landed = landed || f.controller->isGrounded;
        for (const auto& limb : f.controller->physicsLimbs) {
            ASSERT_TRUE(Finite(limb->rb->position()) && Finite(limb->rb->velocity()));
            fastest = std::max(fastest, limb->rb->velocity().Length());
        }
    }
    EXPECT_TRUE(landed);
    // A 10 m fall reaches 14 m/s; nothing may be flung faster than that.
    EXPECT_LT(fastest, 17.0f);
    for (const auto& limb : f.controller->physicsLimbs) {
        SCOPED_TRACE(limb->GetLimbName());
        EXPECT_LT(limb->rb->velocity().Length(), 0.3f); // settled
        EXPECT_GT(limb->rb->position().y, -0.05f);      // on, not through, the ground
        if (limb->hj) {
            const eng::Vec2 a = limb->transform().TransformPoint(eng::Vec3{limb->hj->anchor}).xy();
            const eng::Vec2 b = limb->hj->connectedBody->transform()
                                    .TransformPoint(eng::Vec3{limb->hj->connectedAnchor})
                                    .xy();
            EXPECT_LT((a - b).Length(), 0.02f); // joints hold together
        }
    }
    // A long ground spell ends in the template's weakest state.
    EXPECT_EQ(f.controller->jointsFrequencyState(), JointsFrequencyState::weak_3_joint);
    EXPECT_FALSE(f.controller->GroundStuntsAllowed());
}

TEST_F(StickmanTest, JumpForceIsTheSameOnEveryLimb) {
    world().SetGravity({0, 0});
    Figure f = MakeFigure({0, 20});
    Steps(1);
    auto momentum = [&] {
        eng::Vec2 p;
        for (const auto& limb : f.controller->physicsLimbs)
            p += limb->rb->velocity() * limb->rb->mass;
        return p;
    };
    const eng::Vec2 before = momentum();
    f.controller->ApplyJumpForce({3, 4}, 10);
    Steps(1);
    // (6, 8) N on each of 14 limbs for one step, whatever their masses.
    const eng::Vec2 gained = (momentum() - before) / step;
    EXPECT_NEAR(gained.x, 14 * 6.0f, 0.5f);
    EXPECT_NEAR(gained.y, 14 * 8.0f, 0.5f);
    // A light forearm gains more speed than the heavy torso.
    EXPECT_GT(f.Limb("rarm2").rb->velocity().Length(), f.Limb("spine1").rb->velocity().Length());

    const eng::Vec2 still = momentum();
    f.controller->ApplyJumpForce({0, 0}, 10);
    Steps(1);
    EXPECT_LT((momentum() - still).Length(), 1e-4f);
}

TEST_F(StickmanTest, TorqueIsTheGroundValueNearTheGroundAndTheAirValueElsewhere) {
    world().SetGravity({0, 0});
    StaticBox("ground", {0, -0.5f}, {40, 1});
    auto angularMomentum = [](const Figure& f) {
        // About the origin, kg·m²/s (angular velocities in rad/s).
        float l = 0.0f;
        for (const auto& limb : f.controller->physicsLimbs) {
            const eng::RigidBody& rb = *limb->rb;
            l += rb.inertia() * rb.angularVelocity() * eng::kDeg2Rad +
                 rb.simulatedMass() * eng::Cross(rb.worldCenterOfMass(), rb.velocity());
        }
        return l;
    };
    struct Case {
        float height;   // m of the hips above the ground
        float expected; // N·m on each torque limb
    };
    // Torques small enough that no limb reaches its spin limit within the step.
    for (const Case c : {Case{1.5f, 1.0f}, Case{8.0f, 2.0f}}) {
        SCOPED_TRACE(c.height);
        Figure f = MakeFigure({10.0f * c.height, c.height});
        Steps(1);
        EXPECT_EQ(f.controller->GroundStuntsAllowed(), c.expected == 2.0f);
        const float before = angularMomentum(f);
        f.controller->ApplyTorque(2, 1);
        Steps(1);
        const size_t torqueLimbs = f.controller->torqueControllPhysicsLimbs.size();
        EXPECT_NEAR((angularMomentum(f) - before) / step, float(torqueLimbs) * c.expected,
                    0.05f * c.expected);
        engine.Destroy(f.controller->sceneObject());
        engine.Destroy(f.twin->sceneObject());
        Steps(1);
    }
}

TEST_F(StickmanTest, HidingAndShowingGraphicsRestoresEachSpritesOwnState) {
    Figure f = MakeFigure({0, 5});
    eng::SpriteRenderer& hiddenByOutfit = *f.Limb("head").spriteRenderer;
    hiddenByOutfit.SetEnabled(false);
    f.controller->ShowAllGraphics(false);
    f.controller->ShowAllGraphics(false); // a second hide must not record "all hidden"
    EXPECT_FALSE(f.Limb("rarm1").spriteRenderer->enabled());
    f.controller->ShowAllGraphics(true);
    EXPECT_TRUE(f.Limb("rarm1").spriteRenderer->enabled());
    EXPECT_FALSE(hiddenByOutfit.enabled());
}

TEST_F(StickmanTest, CloningPlacesEachSkeletonOntoTheOther) {
    Figure f = MakeFigure({0, 5});
    // Turn and move the twin, bend two of its joints, then put the ragdoll on it.
    eng::Transform& twinRoot = *f.twin->Limb("spine0").parent();
    twinRoot.SetPosition({3, 7, 0});
    twinRoot.SetAngle(40);
    f.twin->Limb("rleg2").SetLocalAngle(-60);
    f.twin->Limb("larm1").SetLocalAngle(120);
    f.Limb("head").rb->SetVelocity({4, 4});
    f.controller->CloneLimbsToAnimationLimbs();
    for (std::string_view name : StickmanSkeletonUtils::skeletonLimbs) {
        SCOPED_TRACE(std::string(name));
        const eng::Transform& t = f.twin->Limb(name);
        const eng::Transform& l = *f.Limb(name).GetLimbTransform();
        EXPECT_LT((t.position() - l.position()).Length(), 1e-4f);
        EXPECT_LT(std::abs(eng::DeltaAngle(t.angle(), l.angle())), 1e-3f);
    }
    EXPECT_EQ(f.Limb("head").rb->velocity(), (eng::Vec2{0, 0}));

    // And back: the twin mirrors the ragdoll after it moved.
    Steps(10);
    f.controller->CloneAnimationLimbsToPhysicsLimbs(*f.twin);
    for (std::string_view name : StickmanSkeletonUtils::skeletonLimbs) {
        SCOPED_TRACE(std::string(name));
        EXPECT_LT((f.twin->Limb(name).position() - f.Limb(name).transform().position()).Length(), 1e-4f);
    }
}

TEST_F(StickmanTest, MotionSnapshotComesBackScaledByItsTaker) {
    world().SetGravity({0, 0});
    Figure f = MakeFigure({0, 20});
    f.Limb("head").rb->SetVelocity({1, 2});
    f.Limb("rleg3").rb->SetAngularVelocity(90);
    std::vector<StickmanLimbPhysicsMotionInfo> motion =
        StickmanSkeletonUtils::GetPhysicsLimbsMotionInfo(*f.controller);
    ASSERT_EQ(motion.size(), 14u);
    EXPECT_EQ(motion[0].limbName, "head");
    EXPECT_EQ(motion[0].velocity, (eng::Vec3{1, 2, 0}));
    EXPECT_FLOAT_EQ(motion[10].angularVelocity.z, 90);
    f.controller->ApplyRbFuncToAllLimbs(f.controller->defaultCloneRbFunc);
    EXPECT_EQ(f.Limb("head").rb->velocity(), (eng::Vec2{0, 0}));
    for (StickmanLimbPhysicsMotionInfo& m : motion) {
        m.velocity = m.velocity * 0.5f;
        m.angularVelocity = m.angularVelocity * 0.5f;
    }
    StickmanSkeletonUtils::ApplyMotionInfo(motion, *f.controller);
    EXPECT_EQ(f.Limb("head").rb->velocity(), (eng::Vec2{0.5f, 1}));
    EXPECT_FLOAT_EQ(f.Limb("rleg3").rb->angularVelocity(), 45);
}

TEST_F(StickmanTest, BodyWideSwitchesReachEveryLimb) {
    Figure f = MakeFigure({0, 20});
    f.controller->SetInterpolation(eng::RigidBodyInterpolation::Interpolate);
    f.controller->OnCheckpointReset();
    f.controller->VisuallyActivateLimbs(false);
    for (const auto& limb : f.controller->physicsLimbs) {
        EXPECT_TRUE(limb->rb->isKinematic);
        EXPECT_EQ(limb->rb->interpolation, eng::RigidBodyInterpolation::None);
        EXPECT_FALSE(limb->sceneObject().GetComponent<eng::Collider>()->enabled());
    }
    int capsules = 0;
    f.controller->UseComponentFunc<eng::CapsuleCollider>([&](eng::CapsuleCollider&) { ++capsules; });
    EXPECT_EQ(capsules, 14);
    f.controller->VisuallyActivateLimbs(true);
    EXPECT_TRUE(f.Limb("head").sceneObject().GetComponent<eng::Collider>()->enabled());
    EXPECT_FALSE(f.Limb("head").rb->isKinematic);
}

} // namespace
} // namespace stickman_testing
