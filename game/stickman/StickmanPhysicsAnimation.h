#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/player/InputManager.h"
#include "game/stickman/IStickmanPhysicsAnimation.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanAnimationLimb.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanPhysicsLimb.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A motion clip paired with a stiffness clip; no rule reads it.
struct SPAClip {
    std::string motionAnimationName;
    std::string hingeJointAnimationName = "default";

    static void Describe(eng::StructBuilder<SPAClip>& b) {
        b.Field("motionAnimationName", &SPAClip::motionAnimationName)
            .Field("hingeJointAnimationName", &SPAClip::hingeJointAnimationName);
    }
};

class StickmanWeaponIK;

/// Twin limb to ragdoll limb, typed, in the twin's limb order.
using StickmanSpecializedLimbs =
    std::vector<std::pair<eng::Ref<StickmanAnimationLimb>, eng::Ref<StickmanPhysicsLimb>>>;

/// Ties one figure's animated twin to its ragdoll: initializes both in order, makes the ragdoll chase
/// the twin and grab every frame, and performs the moves. A move plays a clip on the twin while it is
/// visible; at take-off the ragdoll is placed exactly onto the twin, made physical, shown and launched,
/// and the twin is hidden but keeps playing the stunt clips the ragdoll's joints chase.
class StickmanPhysicsAnimation : public eng::Component, public IStickmanPhysicsAnimation {
    FLIPFALL_COMPONENT(StickmanPhysicsAnimation, eng::Component)
public:
    /// A run jump's force (0-1 from the controls, times run speed and ability) in N per limb.
    static constexpr float kRunJumpForceScale = 500.0f;
    static constexpr float kRunCrossFade = 0.5f;       // s
    static constexpr float kJumpBlendCrossFade = 0.5f; // s
    static constexpr float kStretchCrossFade = 0.15f;  // s, into the take-off pose
    /// Physics steps after a take-over before the limbs interpolate: the bodies were just teleported.
    static constexpr int kStepsBeforeInterpolation = 2;

    eng::Ref<StickmanAnimationController> animationController; // the twin
    eng::Ref<StickmanPhysicsController> physicsController;     // the ragdoll
    eng::Ref<StickmanWeaponIK> stickmanWeaponIK;               // weapon aiming, when the figure has one
    StickmanConnectedLimbs connectedLimbs;                     // twin limb to ragdoll limb, by name
    StickmanSpecializedLimbs connectedSpecializedLimbs;        // the same pairs, typed
    bool usePhysicsAnimation = true;                           // run the per-frame following
    bool useJointsInfoAnimation = true;         // copy the twin's spring and damper into the joints
    bool useDynamicJointsFrequency = true;      // stiffness state from ground and air time
    bool usePoseStabilization = true;           // read by no rule
    bool useAutoGrab = true;                    // run the grab step
    bool useWeaponIK = true;                    // aim the weapon after all updates
    eng::Vec2 savedJumpDirection;               // of the pending jump from position
    float savedJumpForce = 0.0f;                // N per limb, of the pending jump from position
    eng::Vec3 animationControllerStartPosition; // m, the twin's world position at initialization

    static void Describe(eng::TypeBuilder<StickmanPhysicsAnimation>& t);

    // IStickmanPhysicsAnimation: what the ragdoll reads from the twin.
    const IStickmanSkeletonHolder* GetAnimationSkeleton() const override;
    const StickmanPoseConvertionInfoGroup& GetInitializationConvertionGroup() const override;
    bool GetAnimationLimbSpring(const StickmanSkeletonLimb& animationLimb, float& spring,
                                float& damper) const override;
    void PlayJointsFrequencyAnimation(std::string_view stateName, float crossFade) override;
    void PlayJointsFrequencyAnimation(JointsFrequencyState state, float crossFade);

    /// Pairs the limbs, initializes the twin, then the ragdoll, and places the ragdoll onto the twin.
    void Initialize();
    /// The twin plays "standing_idle" at once, back at its start position.
    void LevelReset();
    /// The twin cross-fades to "run"; the parameter is not read.
    void StartRun(const RunStartEventParams& params);
    /// Take-off at the end of a run: `jumpForce` × 500 N on every limb along `jumpDirection`.
    void RunJump(const JumpEventParams& params);
    /// Starts the jump clip; the take-off follows at its end (JumpCallback). A new call replaces the
    /// pending direction and force.
    void JumpFromPosition(eng::Vec2 direction, float force);
    /// Take-off of the pending jump from position, with its force unscaled.
    void JumpCallback();
    /// The ragdoll takes over from the twin, at rest on its pose; the parameter is not read.
    void CloneToAnimationLimbsAfterJump(const JumpEventParams& params);
    void ActivateStunt(const std::string& stuntName) { PlayStuntAnimation(stuntName); }
    void PlayStuntAnimation(const std::string& stuntName);
    void PlayNonPhysicsAnimation(std::string_view name, float crossFade);
    /// One frame of following: stiffness state, stiffness, joint targets.
    void StepAnimation();
    void MatchJointAngle();
    /// The pair whose twin limb has that name; (null, null) when there is none.
    std::pair<StickmanAnimationLimb*, StickmanPhysicsLimb*> GetLimbsPair(std::string_view name) const;
    std::pair<StickmanSkeletonLimb*, StickmanSkeletonLimb*> GetSkeletonLimbsPair(std::string_view name) const;
    void PlayPhysicsAnimation() {}

    void OnUpdate() override;
    /// After every per-frame step: the weapon's aim, when the figure holds one.
    void OnLateUpdate() override;

private:
    void TakeOff(eng::Vec2 direction, float force);
    eng::Routine InterpolateAfterSteps();

    eng::RoutineHandle interpolationRoutine_;
};
