/*
 * Drives a stickman whose animated twin leads and whose ragdoll follows, and checks each handover
 * between the two. The main path is a run by the twin alone, then a jump that puts the ragdoll on
 * the twin, swaps which of them is shown and launches it on the next physics step. The other tests
 * cover interpolation after take-off, grabbing, the pairing of limbs at initialization, joint
 * stiffness and level reset. Each test builds its own figures, and physics moves on only through
 * Steps, where 50 steps make one second.
 */
#include "tests/game/stickman/StickmanFixture.h"

#include <cmath>
#include <map>

namespace stickman_testing {
namespace {

class StickmanPhysicsAnimationTest : public StickmanTest {
protected:
    void SetUp() override {
        StickmanTest::SetUp();
        world().SetGravity({0, 0}); // free flight: the launch is all the momentum there is
    }

    // Positions are keyed by limb name, so a snapshot taken before the run can be matched to limbs
    // read later, whatever their order.
    std::map<std::string, eng::Vec3> RagdollPositions(const Stickman& s) const {
        std::map<std::string, eng::Vec3> p;
        for (const auto& limb : s.ragdoll->physicsLimbs)
            p[limb->GetLimbName()] = limb->transform().position();
        return p;
    }
    // Total linear momentum, the sum of velocity times simulated mass. Forces between the limbs
    // cancel out in this sum, so the joints may pull the figure about without changing it and only
    // the launch shows.
    static eng::Vec2 Momentum(const Stickman& s) {
        eng::Vec2 m;
        for (const auto& limb : s.ragdoll->physicsLimbs)
            m = m + limb->rb->velocity() * limb->rb->simulatedMass();
        return m;
    }
};

// The twin runs forward by itself; at take-off every ragdoll limb lands where the twin has carried it,
// at rest, physical and shown, the twin hidden, and the launch is one push of F N on each of the
// fourteen limbs: 14 F dt of momentum along the direction after one step.
TEST_F(StickmanPhysicsAnimationTest, TakeOffPlacesTheRagdollOnTheTwinAtRestThenLaunchesIt) {
    struct Case {
        const char* name;
        std::function<void(StickmanPhysicsAnimation&)> jump;
        // Has to be of unit length or zero, since the expected momentum is this vector times the
        // force.
        eng::Vec2 direction; // unit
        float force;         // N per limb
    };
    const Case cases[] = {
        {"run jump 0.6",
         [](StickmanPhysicsAnimation& d) {
             d.RunJump({{0.6f, 0.8f}, 0.6f});
         },
         {0.6f, 0.8f},
         300},
        {"jump from position 300",
         [](StickmanPhysicsAnimation& d) {
             // JumpFromPosition only sets up the jump; the launch comes with JumpCallback, so both
             // calls are needed here, while RunJump takes off by itself.
             d.JumpFromPosition({0.0f, 1.0f}, 300);
             d.JumpCallback();
         },
         {0.0f, 1.0f},
         300},
        {"second jump from position wins",
         [](StickmanPhysicsAnimation& d) {
             // The later request replaces the earlier one. Were they added up, the 100 N upward
             // would show as 14 * 100 * 0.02 = 28 of momentum in y, where 0 is expected.
             d.JumpFromPosition({0.0f, 1.0f}, 100);
             d.JumpFromPosition({1.0f, 0.0f}, 250);
             d.JumpCallback();
         },
         {1.0f, 0.0f},
         250},
        {"no direction launches nothing",
         [](StickmanPhysicsAnimation& d) {
             // Only the push is missing with a zero direction: placement, visibility and the
             // stretch transition are still checked as in the other cases.
             d.RunJump({{0.0f, 0.0f}, 1.0f});
         },
         {0.0f, 0.0f},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stickman s = MakeStickman({0.0f, 5.0f});
        ASSERT_NE(s.driver, nullptr);
        const auto before = RagdollPositions(s);
        const eng::Vec3 twinStart = s.TwinLimb("spine0").GetLimbTransform()->position();

        s.driver->StartRun({1.0f});
        Steps(50); // a second of running, the ragdoll kinematic and still where it was placed
        // One offset, measured on spine0, is later added to every limb's start position. That
        // holds only while the run leaves the twin's limbs in the same places relative to spine0.
        const eng::Vec3 carried = s.TwinLimb("spine0").GetLimbTransform()->position() - twinStart;
        EXPECT_GT(carried.x, 1.0f);
        EXPECT_EQ(RagdollPositions(s), before);

        c.jump(*s.driver);
        // These checks must come before the next step: the push changes velocities only when
        // physics advances, so here the limbs are still at rest although the jump has been made.
        for (const auto& limb : s.ragdoll->physicsLimbs) {
            SCOPED_TRACE(limb->GetLimbName());
            const eng::Vec3 expected = before.at(limb->GetLimbName()) + carried;
            EXPECT_NEAR(limb->transform().position().x, expected.x, 1e-4f);
            EXPECT_NEAR(limb->transform().position().y, expected.y, 1e-4f);
            EXPECT_EQ(limb->rb->velocity(), eng::Vec2{});
            EXPECT_EQ(limb->rb->angularVelocity(), 0.0f);
            EXPECT_FALSE(limb->rb->isKinematic);
        }
        EXPECT_TRUE(s.ragdoll->isGraphicsShown);
        EXPECT_FALSE(s.TwinLimb("head").spriteRenderer->enabled());
        EXPECT_TRUE(s.Limb("head").spriteRenderer->enabled());
        EXPECT_TRUE(s.animator->IsInTransition(0));
        EXPECT_TRUE(s.animator->GetNextStateInfo(0).IsName("stunt_stretch_0"));

        Steps(1);
        const eng::Vec2 momentum = Momentum(s);
        // For 300 N along (0.6, 0.8) the length is 14 * 300 * 0.02 = 84, which gives (50.4, 67.2).
        const eng::Vec2 expected = c.direction * (14.0f * c.force * step);
        // The tolerance is one percent plus a fixed 0.01, so it is 0.85 for a length of 84 and
        // still above zero when nothing is launched.
        EXPECT_NEAR(momentum.x, expected.x, 0.01f * (1.0f + expected.Length()));
        EXPECT_NEAR(momentum.y, expected.y, 0.01f * (1.0f + expected.Length()));
        engine.Destroy(*s.root);
        Steps(1);
    }
}

TEST_F(StickmanPhysicsAnimationTest, InterpolationStaysOffForTheFirstTwoStepsAfterTakeOff) {
    const Stickman s = MakeStickman({0.0f, 5.0f});
    // True only if every limb has the given mode, so a single limb that switches early or late
    // fails the test.
    auto all = [&](eng::RigidBodyInterpolation mode) {
        for (const auto& limb : s.ragdoll->physicsLimbs)
            if (limb->rb->interpolation != mode) return false;
        return true;
    };
    s.driver->RunJump({{0.0f, 1.0f}, 1.0f});
    EXPECT_TRUE(all(eng::RigidBodyInterpolation::None));
    Steps(1);
    EXPECT_TRUE(all(eng::RigidBodyInterpolation::None));
    Steps(1);
    EXPECT_TRUE(all(eng::RigidBodyInterpolation::Interpolate));
}

// A rod at the right hand's grab point is caught only while both the driver and the ragdoll allow it.
TEST_F(StickmanPhysicsAnimationTest, GrabStepRunsOnlyWhenBothSidesAllowIt) {
    for (const bool driverGrabs : {true, false})
        for (const bool ragdollGrabs : {true, false}) {
            SCOPED_TRACE(std::to_string(driverGrabs) + std::to_string(ragdollGrabs));
            const Stickman s = MakeStickman({0.0f, 5.0f});
            s.driver->useAutoGrab = driverGrabs;
            s.ragdoll->useAutoGrab = ragdollGrabs;
            auto* rod =
                Object("rod", s.ragdoll->grabLimbs[0].grabPoint->position().xy(), GameLayers::grabbable)
                    .AddComponent<eng::CircleCollider>();
            rod->radius = 0.03f;
            Steps(1);
            // Of the four combinations only true with true may grab; in the other three the rod
            // lies just as close and must be left alone.
            EXPECT_EQ(s.ragdoll->isGrabbing(), driverGrabs && ragdollGrabs);
            engine.Destroy(*s.root);
            // The next figure is built at the same spot, so a rod left behind would lie at its
            // hand as well.
            engine.Destroy(rod->sceneObject());
            Steps(1);
        }
}

// Initialization leaves the twin in the pose it has in the scene and the ragdoll exactly on it: what the
// ragdoll template shows in that pose.
TEST_F(StickmanPhysicsAnimationTest, InitializationKeepsTheScenePoseAndPairsTheLimbs) {
    // Placed away from the origin, so a start position that was never recorded would not pass by
    // being zero.
    const Stickman s = MakeStickman({2.0f, 3.0f});
    EXPECT_EQ(s.driver->animationControllerStartPosition, (eng::Vec3{2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(s.driver->connectedLimbs.size(), 14u);
    ASSERT_EQ(s.driver->connectedSpecializedLimbs.size(), 14u);
    EXPECT_EQ(s.twin->GetInitializationConvertionGroup().convertionInfos.size(), 14u);
    // The twin's limb comes first in the pair and the ragdoll's second.
    const auto [twinHand, ragdollHand] = s.driver->GetLimbsPair("rarm2");
    EXPECT_EQ(twinHand, &s.TwinLimb("rarm2"));
    EXPECT_EQ(ragdollHand, &s.Limb("rarm2"));
    // An unknown limb name yields a pair of null pointers, which callers have to check for.
    EXPECT_EQ(s.driver->GetSkeletonLimbsPair("tail"),
              (std::pair<StickmanSkeletonLimb*, StickmanSkeletonLimb*>{}));
    EXPECT_NEAR(s.animator->GetFloat("stunt_transition_speed"), 1.0f / 0.35f, 1e-5f);

    eng::SceneObject* source = eng::Resources::Load("Stickman/PlayerStickmanPhysics");
    ASSERT_NE(source, nullptr);
    // A second copy of the template at the figure's own position, so world positions and angles
    // can be compared directly, with no offset to remove.
    eng::SceneObject* reference = engine.Instantiate(*source, eng::Vec3{2.0f, 3.0f, 0.0f}, eng::Rotation{});
    auto* referenceController = reference->GetComponent<StickmanPhysicsController>();
    for (const auto& limb : s.ragdoll->physicsLimbs) {
        SCOPED_TRACE(limb->GetLimbName());
        const eng::Transform& placed = *limb->GetLimbTransform();
        const eng::Transform& authored =
            *StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*referenceController, limb->GetLimbName())
                 ->GetLimbTransform();
        EXPECT_NEAR((placed.position() - authored.position()).Length(), 0.0f, 1e-4f);
        // Angles are compared by their difference around the circle, so 359 and -1 degrees count
        // as equal.
        EXPECT_NEAR(eng::DeltaAngle(placed.angle(), authored.angle()), 0.0f, 1e-3f);
    }
}

// Following reaches the joints: the twin's stiffness clip (strong_1_joint: spring 700, damper 7 in the
// test machine) ends up in every driven hinge.
TEST_F(StickmanPhysicsAnimationTest, StiffnessClipsReachTheJoints) {
    const Stickman s = MakeStickman({0.0f, 5.0f});
    // Turned off so that the stiffness stays the one this test asks for.
    s.driver->useDynamicJointsFrequency = false;
    s.driver->PlayJointsFrequencyAnimation(JointsFrequencyState::strong_1_joint, 0.0f);
    Steps(2);
    for (const auto& limb : s.ragdoll->physicsLimbs) {
        // A limb without a hinge has no spring to read.
        if (!limb->hj) continue;
        SCOPED_TRACE(limb->GetLimbName());
        EXPECT_FLOAT_EQ(limb->hj->spring.spring, 700.0f);
        EXPECT_FLOAT_EQ(limb->hj->spring.damper, 7.0f);
    }
}

TEST_F(StickmanPhysicsAnimationTest, LevelResetBringsTheTwinBackStanding) {
    const Stickman s = MakeStickman({1.0f, 0.0f});
    s.driver->StartRun({1.0f});
    Steps(50);
    // Guards the check below: from x = 1 the twin must have run more than a metre, or a reset that
    // did nothing could pass.
    ASSERT_GT(s.twin->transform().position().x, 2.0f);
    // No step follows, so position and animator state must both be back when the call returns,
    // with no blend still running.
    s.driver->LevelReset();
    EXPECT_EQ(s.twin->transform().position(), (eng::Vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(s.animator->GetCurrentStateInfo(0).IsName("standing_idle"));
    EXPECT_FALSE(s.animator->IsInTransition(0));
}

} // namespace
} // namespace stickman_testing
