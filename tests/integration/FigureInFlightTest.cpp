// The player's figure as it is drawn in flight: Parkour_0 played headless through its own controls, the
// figure turned with D held all through the flight, and every frame checked limb by limb.

#include <gtest/gtest.h>

#include "app/HeadlessRun.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Prefs.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanPhysicsController.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kPlaceBound = 1e-3f; // m: a sprite sits on its body's shown placement
constexpr float kAngleBound = 0.05f; // degrees
constexpr float kJointBound = 0.02f; // m: the two drawn limbs of a hinge meet

// In every frame of a tumbling flight each limb's sprite is drawn on its body's interpolated placement,
// and the drawn limbs meet at their hinges: one connected figure, turning as fast as it can.
TEST(FigureInFlight, EveryLimbIsDrawnOnItsBodyAndTheFigureHoldsTogetherWhileItTumbles) {
    std::string error;
    auto script = InputScript::Parse(R"({"events": [
      {"at": 0.5, "down": "ui:RunStartButton"},
      {"at": 0.77, "up": "ui:RunStartButton"},
      {"at": 1.0, "tap": "ui:JumpButton"},
      {"at": 2.5, "key_down": "D"}
    ]})",
                                     "tumble", error);
    ASSERT_TRUE(script) << error;
    HeadlessRun run;
    run.scene = "Parkour_0";
    run.frames = 600;
    run.script = *script;

    int flightFrames = 0;
    float worstPlace = 0.0f, worstAngle = 0.0f, widestJoint = 0.0f, turned = 0.0f;
    float lastAngle = NAN;
    bool interpolating = false;
    run.stop = [&](const eng::Engine& engine) {
        const auto* player = engine.FindComponent<StickmanPlayer>();
        const StickmanPhysicsController* ragdoll =
            player ? player->physicsAnimationController->physicsController.Get() : nullptr;
        if (!ragdoll || !player->IsPhysical()) return false;
        // The flight: from the first frame drawn with interpolated placements (the frame interpolation
        // is switched on still shows the last step's) until a limb lands.
        const eng::RigidBody& hips = *ragdoll->physicsLimbs[1]->rb;
        const bool interpolatedBefore = interpolating;
        interpolating = hips.interpolation == eng::RigidBodyInterpolation::Interpolate;
        if (!interpolatedBefore) return false;
        if (ragdoll->GetGroundedLimbsCount() > 0) return flightFrames > 0;
        ++flightFrames;
        const float alpha = engine.GetSystem<eng::PhysicsWorld>()->interpolationAlpha();
        for (const auto& limb : ragdoll->physicsLimbs) {
            const eng::Pose shown = limb->rb->InterpolatedPose(alpha);
            const eng::Transform& sprite = limb->spriteRenderer->transform();
            const eng::Vec2 centre = shown.position + eng::Rotate(sprite.localPosition().xy(), shown.angle);
            worstPlace = std::max(worstPlace, (sprite.position().xy() - centre).Length());
            worstAngle = std::max(worstAngle,
                                  std::abs(eng::DeltaAngle(sprite.angle(), shown.angle + sprite.localAngle())));
            if (const eng::HingeJoint* hj = limb->hj.Get(); hj && hj->connectedBody) {
                const eng::Vec3 own = limb->transform().TransformPoint(eng::Vec3{hj->anchor});
                const eng::Vec3 other = hj->connectedBody->transform().TransformPoint(eng::Vec3{hj->connectedAnchor});
                widestJoint = std::max(widestJoint, (own - other).Length());
            }
        }
        const float angle = ragdoll->physicsLimbs[1]->transform().angle();
        if (!std::isnan(lastAngle)) turned += eng::DeltaAngle(lastAngle, angle);
        lastAngle = angle;
        return false;
    };
    eng::Prefs prefs;
    const HeadlessOutcome outcome = RunHeadless(std::move(run), prefs);
    ASSERT_EQ(outcome.status, 0) << outcome.error;

    EXPECT_GT(flightFrames, 60);
    EXPECT_LT(turned, -90.0f) << "D turns the figure clockwise";
    EXPECT_LT(worstPlace, kPlaceBound);
    EXPECT_LT(worstAngle, kAngleBound);
    EXPECT_LT(widestJoint, kJointBound);
}

} // namespace
