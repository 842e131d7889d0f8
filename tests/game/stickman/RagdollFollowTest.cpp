#include "engine/physics/HingeJoint.h"
#include "tests/game/stickman/StickmanFixture.h"

#include <algorithm>
#include <cmath>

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

// Measured bounds, degrees of joint error and m/s. A held pose is reached within 0.5 degrees when the
// damper is at least a tenth of the spring (s); lightly damped stiff hinges keep a jitter of up to 10.5
// degrees in the chain. The snap from standing to the held tuck moves limb ends at up to 11.4 m/s.
// Through the flip the worst error is 20.8 degrees (rms 5.2), 6.1 degrees half a second after it.
constexpr float kHoldBound = 3.0f; // damped hinges
constexpr float kLightlyDampedBound = 13.0f;
constexpr float kSpeedBound = 15.0f;
constexpr float kFlipWorstBound = 28.0f;
constexpr float kFlipRmsBound = 7.5f;
constexpr float kAfterFlipBound = 8.0f;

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

TEST_F(RagdollFollowTest, HeldPoseIsReachedAndHeldAcrossStiffnessAndStep) {
    for (const float dt : {1.0f / 50.0f, 1.0f / 60.0f})
        for (const float spring : {50.0f, 500.0f, 5000.0f, 50000.0f})
            for (const float damper : {0.0f, 5.0f, 50.0f, 500.0f}) {
                SCOPED_TRACE("dt " + std::to_string(dt) + " spring " + std::to_string(spring) + " damper " +
                             std::to_string(damper));
                SetStep(dt);
                const Figure f = MakeFigure({0, 20});
                f.twin->spring = spring;
                f.twin->damper = damper;
                Tuck(f, 0.6f);
                // An overdamped hinge closes its error with the time constant damper / spring (s).
                const float settleSeconds = std::clamp(6.0f * damper / spring, 4.0f, 40.0f);
                Tracking settle, hold;
                for (int i = 0; i < int(std::lround(settleSeconds / dt)); ++i) {
                    Drive(f);
                    Steps(1);
                    Measure(f, settle);
                }
                for (int i = 0; i < int(std::lround(1.0f / dt)); ++i) {
                    Drive(f);
                    Steps(1);
                    Measure(f, hold);
                }
                EXPECT_TRUE(settle.finite && hold.finite);
                EXPECT_LT(hold.worst, damper >= 0.1f * spring ? kHoldBound : kLightlyDampedBound);
                // Nothing launched the figure: no limb may move faster than the pose change explains.
                EXPECT_LT(std::max(settle.fastest, hold.fastest), kSpeedBound);
                EXPECT_LT(std::max(settle.widestGap, hold.widestGap), 0.02f);
                Remove(f);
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
        EXPECT_TRUE(flip.finite && after.finite);
        EXPECT_LT(flip.worst, kFlipWorstBound);
        EXPECT_LT(flip.rms(), kFlipRmsBound);
        EXPECT_LT(after.worst, kAfterFlipBound);
        EXPECT_LT(flip.widestGap, 0.02f);
        Remove(f);
    }
}

} // namespace
} // namespace stickman_testing
