#pragma once

#include "engine/animation/Animator.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/stickman/StickmanAnimationLimb.h"
#include "game/stickman/StickmanSkeletonLimb.h"
#include "game/stickman/StickmanSkeletonPoseHolder.h"
#include "game/stickman/StickmanSkeletonRecords.h"

#include <string>
#include <string_view>
#include <vector>

class StickmanPhysicsAnimation;

/// A special clip played between two given stunts instead of the usual cross-fade.
struct CustomStuntAnimationTransition {
    std::string startStunt;          // the stunt started last
    std::string endStunt;            // the stunt being started
    std::string transitionAnimation; // state played at once on the motion layer
    float transitionTime = -1.0f;    // s; -1 keeps the current transition speed

    static void Describe(eng::StructBuilder<CustomStuntAnimationTransition>& b) {
        b.Field("startStunt", &CustomStuntAnimationTransition::startStunt)
            .Field("endStunt", &CustomStuntAnimationTransition::endStunt)
            .Field("transitionAnimation", &CustomStuntAnimationTransition::transitionAnimation)
            .Field("transitionTime", &CustomStuntAnimationTransition::transitionTime);
    }
};

/// Colours for the twin's limbs while authoring poses.
struct StickmanAnimationSkeletonColorScheme {
    std::vector<eng::Color> colors;

    static void Describe(eng::StructBuilder<StickmanAnimationSkeletonColorScheme>& b) {
        b.Field("colors", &StickmanAnimationSkeletonColorScheme::colors);
    }
};

/// The root of a figure's animated twin: an animated copy of the skeleton that plays the standing, run,
/// jump and stunt clips (motion layer 0) and the stiffness clips (layer 1). It is what the player sees
/// until the figure jumps; from then on the ragdoll chases its limb angles.
class StickmanAnimationController : public eng::Component, public IStickmanSkeletonHolder {
    FLIPFALL_COMPONENT(StickmanAnimationController, eng::Component)
public:
    static constexpr int kMotionLayer = 0;
    static constexpr int kJointsFrequencyLayer = 1;
    static constexpr float kImmediate = -1.0f; // a cross-fade of this many seconds starts the state at once

    eng::Ref<StickmanPhysicsAnimation> animationPhysicsController;     // the driver, set by Initialize
    std::vector<eng::Ref<StickmanAnimationLimb>> animationLimbs;       // all fourteen
    eng::Ref<StickmanSkeletonPoseHolder> posesHolder;                  // named poses, "default" among them
    StickmanPoseConvertionInfoGroup initializationPoseConvertionGroup; // twin to ragdoll, built by Initialize
    eng::Ref<eng::Animator> animator;                                  // on this object, found by Initialize
    std::vector<CustomStuntAnimationTransition> customTransitions;     // first match wins
    float defaultStuntCrossFade = 0.35f;                               // s, into a stunt
    float defaultStuntTransitionTime = 0.35f;                          // s, gives the base transition speed
    std::string lastPlayedStuntAnimation = "[none]";

    // Authoring aids for poses and colours; nothing at run time reads them.
    int currentEditorPoseID = 0;
    int currentEditorColorScheme = 0;
    std::vector<StickmanAnimationSkeletonColorScheme> colorSchemes;
    eng::Color inGameSkeletonSpritesColor{1.0f, 1.0f, 1.0f, 1.0f};
    StickmanPoseConvertionInfo initializationPoseConvertionInfo;

    static void Describe(eng::TypeBuilder<StickmanAnimationController>& t);

    StickmanSkeletonLimbs GetSkeletonLimbs() const override { return animationLimbs; }

    /// One-time set-up, before the ragdoll's: captures "[initializationPose]", applies "default" and
    /// measures the ragdoll against it.
    void Initialize(StickmanPhysicsAnimation& driver);
    /// Plays "standing_idle" at once.
    void LevelReset();
    /// Every sprite renderer below the twin on or off.
    void ShowAllGraphics(bool show);
    /// Back to the captured start pose, with the ragdoll placed onto it at rest.
    void SetInitializationPose();
    const StickmanPoseConvertionInfoGroup& GetInitializationConvertionGroup() const {
        return initializationPoseConvertionGroup;
    }
    void SetRunSpeed(float speed);
    /// 0 straight up (or anywhere left of it), 1 at 90 degrees to the right.
    void SetJumpFromPositionDirection(eng::Vec2 direction);
    /// A custom transition from the last stunt when one matches, else a cross-fade into the stunt.
    void PlayStuntAnimation(const std::string& stuntName);
    /// Motion layer: a cross-fade over `crossFade` s, or at once for kImmediate.
    void PlayAnimation(std::string_view name, float crossFade);
    /// Stiffness layer: the same.
    void PlayJointsFrequencyAnimation(std::string_view name, float crossFade);
    /// Rebuilds the per-limb offsets from the twin's current pose to the ragdoll's.
    void GeneratePoseConvertionInfo();
    void SetAnimationLimbsColor(eng::Color) {}
    /// May be bound as an animation event of the jump blend; does nothing.
    void OnJumpBlendAnimationCallback() {}

private:
    void Play(std::string_view name, float crossFade, int layer);
};
