#include "engine/physics/HingeJoint.h"
#include "tests/game/stickman/StickmanFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace stickman_testing {
namespace {

/// Bends the twin into a tucked flip pose: 0 stands as in "default", 1 is fully tucked.
void Tuck(const Figure& f, float bend) {
    for (const char* side : {"r", "l"}) {
        const std::string s(side);
        f.twin->Limb(s + "leg1").SetLocalAngle(270 + 120 * bend);
        f.twin->Limb(s + "leg2").SetLocalAngle(-130 * bend);
        f.twin->Limb(s + "leg3").SetLocalAngle(90 + 20 * bend);
        f.twin->Limb(s + "arm1").SetLocalAngle(180 + 150 * bend);
        f.twin->Limb(s + "arm2").SetLocalAngle(10 + 100 * bend);
    }
    f.twin->Limb("spine1").SetLocalAngle(-25 * bend);
    f.twin->Limb("spine2").SetLocalAngle(-25 * bend);
    f.twin->Limb("head").SetLocalAngle(-20 * bend);
}

/// What a run of steps did to the ragdoll.
struct Tracking {
    float worst = 0.0f;   // degrees, largest joint error seen
    double squares = 0.0; // sum of squared joint errors, degrees²
    int samples = 0;
    bool finite = true;
    float fastest = 0.0f;   // m/s
    float widestGap = 0.0f; // m, largest distance between a joint's two anchors

    float rms() const { return samples ? float(std::sqrt(squares / samples)) : 0.0f; }
};

void Measure(const Figure& f, Tracking& t) {
    for (const auto& limb : f.controller->physicsLimbs) {
        const eng::RigidBody& rb = *limb->rb;
        t.finite = t.finite && std::isfinite(rb.position().x) && std::isfinite(rb.position().y) &&
                   std::isfinite(rb.velocity().x) && std::isfinite(rb.velocity().y) &&
                   std::isfinite(rb.angularVelocity());
        t.fastest = std::max(t.fastest, rb.velocity().Length());
        const eng::HingeJoint* hj = limb->hj.Get();
        if (!hj) continue;
        const float error = std::abs(eng::DeltaAngle(hj->angle(), hj->spring.targetPosition));
        t.worst = std::max(t.worst, error);
        t.squares += double(error) * error;
        ++t.samples;
        const eng::Vec2 a = limb->transform().TransformPoint(eng::Vec3{hj->anchor}).xy();
        const eng::Vec2 b =
            hj->connectedBody->transform().TransformPoint(eng::Vec3{hj->connectedAnchor}).xy();
        t.widestGap = std::max(t.widestGap, (a - b).Length());
    }
}

constexpr std::array<float, 7> kSprings{50, 150, 500, 1500, 5000, 15000, 50000}; // N·m/rad
constexpr std::array<float, 6> kDampers{0, 0.5f, 5, 15, 50, 500};                // N·m·s/rad
constexpr std::array<float, 2> kSteps{1.0f / 50.0f, 1.0f / 60.0f};               // s

// A held pose is reached and kept within 3 degrees at every joint, whatever the spring and damper. The
// snap from standing to the held tuck moves limb ends at up to 11.4 m/s; nothing in free flight may go
// faster than that explains, and no hinge may open. Through the flip the worst error is 10.1
// degrees (rms 4.3), under 0.1 degrees half a second after it.
constexpr float kHoldBound = 3.0f;       // degrees
constexpr float kSpeedBound = 15.0f;     // m/s
constexpr float kGapBound = 0.02f;       // m
constexpr float kFlipWorstBound = 18.0f; // degrees
constexpr float kFlipRmsBound = 6.0f;    // degrees
constexpr float kAfterFlipBound = 3.0f;  // degrees

class RagdollFollowTest : public StickmanTest {
protected:
    void SetUp() override {
        StickmanTest::SetUp();
        world().SetGravity({0, 0}); // free flight
    }
    /// One frame of following at the twin's fixed stiffness (no stiffness state machine).
    static void Drive(const Figure& f) {
        f.controller->MatchJointsInfo();
        f.controller->MatchJointsWithAnimation();
    }
    void Remove(const Figure& f) {
        engine.Destroy(f.controller->sceneObject());
        engine.Destroy(f.twin->sceneObject());
        Steps(1);
    }
};

// Every cell of the stiffness table, at both fixed steps: the twin is held in a tuck, the ragdoll bends
// into it from standing and must then hold it. The worst hold error of each cell is printed as a table
// (rows: spring, columns: damper) so a change to the drive shows where it moved the envelope.
TEST_F(RagdollFollowTest, HeldPoseIsReachedAndHeldAcrossTheWholeStiffnessTable) {
    std::array<std::array<std::array<float, kDampers.size()>, kSprings.size()>, kSteps.size()> worst{};
    for (size_t st = 0; st < kSteps.size(); ++st)
        for (size_t sp = 0; sp < kSprings.size(); ++sp)
            for (size_t dm = 0; dm < kDampers.size(); ++dm) {
                const float dt = kSteps[st], spring = kSprings[sp], damper = kDampers[dm];
                SCOPED_TRACE("dt 1/" + std::to_string(std::lround(1.0f / dt)) + " spring " +
                             std::to_string(spring) + " damper " + std::to_string(damper));
                SetStep(dt);
                const Figure f = MakeFigure({0, 20});
                ASSERT_NE(f.controller, nullptr);
                f.twin->spring = spring;
                f.twin->damper = damper;
                Tuck(f, 0.6f);
                // An overdamped hinge closes its error with the time constant damper / spring (s); a soft
                // one swings the upper body about the hips with a period of about 8 / sqrt(spring) s, and
                // gets five of them.
                const float settleSeconds =
                    std::clamp(std::max(6.0f * damper / spring, 40.0f / std::sqrt(spring)), 3.0f, 40.0f);
                Tracking settle, hold;
                const int settleSteps = int(std::lround(settleSeconds / dt));
                const int holdSteps = int(std::lround(1.0f / dt));
                for (int i = 0; i < settleSteps + holdSteps; ++i) {
                    Drive(f);
                    Steps(1);
                    Measure(f, i < settleSteps ? settle : hold);
                }
                worst[st][sp][dm] = hold.worst;
                EXPECT_TRUE(settle.finite && hold.finite);
                EXPECT_LT(hold.worst, kHoldBound);
                EXPECT_LT(std::max(settle.fastest, hold.fastest), kSpeedBound);
                EXPECT_LT(std::max(settle.widestGap, hold.widestGap), kGapBound);
                Remove(f);
            }
    // The envelope, so a change to the drive shows where it moved: rows spring, columns damper.
    for (size_t st = 0; st < kSteps.size(); ++st) {
        std::printf("worst hold error (degrees), step 1/%.0f s\n  spring \\ damper", 1.0f / kSteps[st]);
        for (const float damper : kDampers)
            std::printf(" %7g", damper);
        for (size_t sp = 0; sp < kSprings.size(); ++sp) {
            std::printf("\n  %15g", kSprings[sp]);
            for (const float e : worst[st][sp])
                std::printf(" %7.2f", e);
        }
        std::printf("\n");
    }
}

TEST_F(RagdollFollowTest, JointsFollowTheTwinThroughATuckedFlip) {
    for (const float dt : {1.0f / 50.0f, 1.0f / 60.0f}) {
        SCOPED_TRACE(dt);
        SetStep(dt);
        const Figure f = MakeFigure({0, 20});
        f.controller->SetJointsFrequencyState(JointsFrequencyState::strong_2_joint);
        eng::Transform& twinRoot = *f.twin->Limb("spine0").parent();
        constexpr float kFlip = 1.0f; // s for the whole turn
        Tracking flip, after;
        const int steps = int(std::lround(kFlip / dt));
        for (int i = 0; i <= steps; ++i) {
            const float s = float(i) / float(steps);
            twinRoot.SetAngle(-360.0f * s);  // the twin turns a whole backward flip,
            Tuck(f, std::sin(eng::kPi * s)); // tucking in and out on the way
            Drive(f);
            Steps(1);
            Measure(f, flip);
        }
        for (int i = 0; i < int(std::lround(1.0f / dt)); ++i) {
            Drive(f);
            Steps(1);
            if (i >= int(std::lround(0.5f / dt))) Measure(f, after);
        }
        std::printf("flip, step 1/%.0f s: worst %.1f, rms %.1f, half a second after %.1f degrees\n",
                    1.0f / dt, flip.worst, flip.rms(), after.worst);
        EXPECT_TRUE(flip.finite && after.finite);
        EXPECT_LT(flip.worst, kFlipWorstBound);
        EXPECT_LT(flip.rms(), kFlipRmsBound);
        EXPECT_LT(after.worst, kAfterFlipBound);
        EXPECT_LT(flip.widestGap, kGapBound);
        Remove(f);
    }
}

// A figure falling apart follows its twin with what it has left: after one hinge and one whole limb are
// destroyed (and their memory released), the other hinges take the same targets as those of a whole
// figure following the same twin pose, and only the limbs still there count as grounded.
TEST_F(RagdollFollowTest, AFigureLosingAHingeAndALimbFollowsWithTheRest) {
    const Figure whole = MakeFigure({0, 20});
    const Figure split = MakeFigure({10, 20});
    for (const Figure* f : {&whole, &split}) {
        Tuck(*f, 0.3f);
        Drive(*f);
    }
    Steps(1);
    for (const auto& limb : split.controller->physicsLimbs)
        limb->isGrounded = true;
    EXPECT_EQ(split.controller->GetGroundedLimbsCount(), 14);
    engine.Destroy(*split.Limb("rarm2").hj);
    engine.Destroy(split.Limb("lleg3").sceneObject());
    Steps(1); // their memory goes at the end of the frame
    EXPECT_EQ(split.controller->GetGroundedLimbsCount(), 13);

    for (const Figure* f : {&whole, &split}) {
        Tuck(*f, 0.9f);
        Drive(*f);
    }
    int followed = 0;
    for (const auto& ref : split.controller->physicsLimbs) {
        const StickmanPhysicsLimb* limb = ref.Get();
        const eng::HingeJoint* hinge = limb ? limb->hj.Get() : nullptr;
        if (!hinge) continue;
        const eng::HingeJoint& same = *whole.Limb(limb->GetLimbName()).hj;
        EXPECT_EQ(hinge->spring.targetPosition, same.spring.targetPosition) << limb->GetLimbName();
        EXPECT_EQ(hinge->spring.spring, same.spring.spring) << limb->GetLimbName();
        ++followed;
    }
    EXPECT_EQ(followed, 11); // thirteen hinges, less the one destroyed and the lost limb's own
    Remove(whole);
    Remove(split);
}

} // namespace
} // namespace stickman_testing
