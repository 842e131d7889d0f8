/*
 * Drives one figure by keeping its ragdoll on the track of its animated twin and by handing
 * control from twin to ragdoll at take-off. Initialize pairs the limbs and sets up both sides;
 * until it has run, the pair lookups find nothing. Each update then refreshes joint stiffness and
 * joint targets from the twin and runs the grab step. A running jump takes off at once, while a
 * jump from position stores its direction and force until JumpCallback. Both go through TakeOff,
 * which places the ragdoll, launches it and starts the clip its joints then follow.
 */
#include "game/stickman/StickmanPhysicsAnimation.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/StickmanWeaponIK.h"

FLIPFALL_REGISTER_COMPONENT(StickmanPhysicsAnimation);

void StickmanPhysicsAnimation::Describe(eng::TypeBuilder<StickmanPhysicsAnimation>& t) {
    using C = StickmanPhysicsAnimation;
    // The limb pairs and the routine handle are not described here, because Initialize builds the
    // pairs and a take-over creates the routine.
    t.Field("animationController", &C::animationController)
        .Field("physicsController", &C::physicsController)
        .Field("stickmanWeaponIK", &C::stickmanWeaponIK)
        .Field("usePhysicsAnimation", &C::usePhysicsAnimation)
        .Field("useJointsInfoAnimation", &C::useJointsInfoAnimation)
        .Field("useDynamicJointsFrequency", &C::useDynamicJointsFrequency)
        .Field("usePoseStabilization", &C::usePoseStabilization)
        .Field("useAutoGrab", &C::useAutoGrab)
        .Field("useWeaponIK", &C::useWeaponIK)
        .Field("savedJumpDirection", &C::savedJumpDirection)
        .Field("savedJumpForce", &C::savedJumpForce)
        .Field("animationControllerStartPosition", &C::animationControllerStartPosition)
        .Operation("Initialize", &C::Initialize)
        .Operation("LevelReset", &C::LevelReset)
        .Operation("JumpCallback", &C::JumpCallback)
        .Operation("ActivateStunt", &C::ActivateStunt)
        .Operation("PlayStuntAnimation", &C::PlayStuntAnimation)
        .Operation("MatchJointAngle", &C::MatchJointAngle)
        .Operation("PlayPhysicsAnimation", &C::PlayPhysicsAnimation);
}

// ---------------------------------------------------------------------------------------------
// What the ragdoll reads from the twin.

const IStickmanSkeletonHolder* StickmanPhysicsAnimation::GetAnimationSkeleton() const {
    return animationController.Get();
}

const StickmanPoseConvertionInfoGroup& StickmanPhysicsAnimation::GetInitializationConvertionGroup() const {
    // The method returns a reference, so the empty group for a figure without a twin has to
    // outlive the call; hence the static.
    static const StickmanPoseConvertionInfoGroup kNone;
    const StickmanAnimationController* twin = animationController.Get();
    return twin ? twin->GetInitializationConvertionGroup() : kNone;
}

bool StickmanPhysicsAnimation::GetAnimationLimbSpring(const StickmanSkeletonLimb& animationLimb,
                                                      float& spring, float& damper) const {
    // The caller passes the base limb type, and only the twin's limbs carry stiffness. For any
    // other limb the result is false and both outputs keep their values.
    const auto* limb = dynamic_cast<const StickmanAnimationLimb*>(&animationLimb);
    if (!limb) return false;
    spring = limb->spring;
    damper = limb->damper;
    return true;
}

void StickmanPhysicsAnimation::PlayJointsFrequencyAnimation(std::string_view stateName, float crossFade) {
    if (StickmanAnimationController* twin = animationController.Get())
        twin->PlayJointsFrequencyAnimation(stateName, crossFade);
}

void StickmanPhysicsAnimation::PlayJointsFrequencyAnimation(JointsFrequencyState state, float crossFade) {
    // The enumerator's name doubles as the name of the stiffness state to play, so the two have to
    // stay the same. A value without an entry in the table plays nothing.
    for (const auto& [value, name] : eng::EnumNames<JointsFrequencyState>::entries)
        if (value == state) PlayJointsFrequencyAnimation(std::string_view(name), crossFade);
}

// ---------------------------------------------------------------------------------------------
// Set-up.

void StickmanPhysicsAnimation::Initialize() {
    StickmanAnimationController* twin = animationController.Get();
    StickmanPhysicsController* ragdoll = physicsController.Get();
    if (!twin || !ragdoll) {
        eng::Log::Error(sceneObject().Path() + ": StickmanPhysicsAnimation needs its twin and its ragdoll");
        return;
    }
    // Recorded before anything is posed; LevelReset puts the twin back here.
    animationControllerStartPosition = twin->transform().position();

    connectedLimbs =
        StickmanSkeletonUtils::GetConnectedLimbs(twin->GetSkeletonLimbs(), ragdoll->GetSkeletonLimbs());
    // Emptied first so that a second Initialize does not add every pair twice.
    connectedSpecializedLimbs.clear();
    for (const auto& [twinLimb, ragdollLimb] :
         StickmanSkeletonUtils::GetConnectedSpecializedLimbs(*twin, *ragdoll))
        connectedSpecializedLimbs.emplace_back(eng::RefCast<StickmanAnimationLimb>(twinLimb),
                                               eng::RefCast<StickmanPhysicsLimb>(ragdollLimb));

    // The twin goes first because its set-up builds the offsets that
    // GetInitializationConvertionGroup hands to the ragdoll.
    twin->Initialize(*this);
    ragdoll->Initialize(*this);
    // Needs the start pose that the twin's Initialize saved, and undoes the default pose applied
    // there for measuring.
    twin->SetInitializationPose();
    ragdoll->InitializePhysics();
}

// ---------------------------------------------------------------------------------------------
// Every frame.

void StickmanPhysicsAnimation::OnUpdate() {
    if (usePhysicsAnimation) StepAnimation();
    StickmanPhysicsController* ragdoll = physicsController.Get();
    // Grabbing needs both switches, the driver's and the ragdoll's own, but does not depend on
    // usePhysicsAnimation.
    if (useAutoGrab && ragdoll && ragdoll->useAutoGrab) ragdoll->StepGrab();
}

void StickmanPhysicsAnimation::OnLateUpdate() {
    if (useWeaponIK)
        if (StickmanWeaponIK* aim = stickmanWeaponIK.Get()) aim->UpdateIK();
}

void StickmanPhysicsAnimation::StepAnimation() {
    StickmanPhysicsController* ragdoll = physicsController.Get();
    if (!ragdoll) return;
    // The state is chosen before the spring and damper are copied, and the targets come last.
    // Switching either of the first two off leaves the joints their present stiffness handling
    // while the targets still follow the twin.
    if (useDynamicJointsFrequency) ragdoll->UpdateJointsFreqency();
    if (useJointsInfoAnimation) ragdoll->MatchJointsInfo();
    ragdoll->MatchJointsWithAnimation();
}

void StickmanPhysicsAnimation::MatchJointAngle() {
    // Only the last step of StepAnimation, run regardless of the use flags and without touching
    // stiffness.
    if (StickmanPhysicsController* ragdoll = physicsController.Get()) ragdoll->MatchJointsWithAnimation();
}

// ---------------------------------------------------------------------------------------------
// Moves.

void StickmanPhysicsAnimation::LevelReset() {
    StickmanAnimationController* twin = animationController.Get();
    if (!twin) return;
    twin->LevelReset();
    twin->transform().SetPosition(animationControllerStartPosition);
}

void StickmanPhysicsAnimation::StartRun(const RunStartEventParams&) {
    PlayNonPhysicsAnimation("run", kRunCrossFade);
}

void StickmanPhysicsAnimation::RunJump(const JumpEventParams& params) {
    // A jumpForce of 0.8 becomes 400 N on each limb.
    TakeOff(params.jumpDirection, params.jumpForce * kRunJumpForceScale);
}

void StickmanPhysicsAnimation::JumpFromPosition(eng::Vec2 direction, float force) {
    // Kept because the clip has to play before the launch. Nothing is launched here; JumpCallback
    // reads both values later.
    savedJumpDirection = direction;
    savedJumpForce = force;
    if (StickmanAnimationController* twin = animationController.Get()) {
        twin->SetJumpFromPositionDirection(direction);
        twin->PlayAnimation("jump_from_position_blend", kJumpBlendCrossFade);
    }
}

void StickmanPhysicsAnimation::JumpCallback() {
    TakeOff(savedJumpDirection, savedJumpForce);
}

void StickmanPhysicsAnimation::TakeOff(eng::Vec2 direction, float force) {
    StickmanPhysicsController* ragdoll = physicsController.Get();
    if (!ragdoll) return;
    // Comes before the force because the take-over puts the limbs at rest on the twin's pose; a
    // push given earlier would act on the wrong pose and be lost.
    CloneToAnimationLimbsAfterJump({direction, force});
    ragdoll->ApplyJumpForce(direction, force);
    ragdoll->ShowAllGraphics(true);
    // Played on the twin although its sprites are now hidden: the ragdoll's joints chase its
    // limbs, so this clip shapes the body in flight.
    PlayNonPhysicsAnimation("stunt_stretch_0", kStretchCrossFade);
    std::vector<eng::Collider*> colliders;
    for (const eng::Ref<StickmanPhysicsLimb>& limb : ragdoll->physicsLimbs) {
        if (!limb) continue;
        limb->sceneObject().GetComponentsInChildren(colliders, true);
        for (eng::Collider* collider : colliders)
            collider->SetEnabled(true);
        // clear() keeps the vector's storage, so the next limb can reuse it.
        colliders.clear();
    }
}

void StickmanPhysicsAnimation::CloneToAnimationLimbsAfterJump(const JumpEventParams&) {
    StickmanPhysicsController* ragdoll = physicsController.Get();
    if (!ragdoll) return;
    ragdoll->sceneObject().SetActive(true);
    ragdoll->InitializePhysics();
    // Only sprite renderers are switched off. The twin's object stays active, so its animator
    // keeps moving the limbs that the joints follow.
    if (StickmanAnimationController* twin = animationController.Get()) twin->ShowAllGraphics(false);
    ragdoll->CloneLimbsToAnimationLimbs();
    // An earlier take-over's wait must not turn interpolation on under this one's teleport.
    StopRoutine(interpolationRoutine_);
    // The handle is kept so that the next take-over can stop this wait.
    interpolationRoutine_ = StartRoutine(InterpolateAfterSteps());
}

eng::Routine StickmanPhysicsAnimation::InterpolateAfterSteps() {
    // With a count of 2 the routine resumes after the second completed physics step. Interpolation
    // draws a body between its last two physics poses, so enabling it sooner could show the
    // teleport as a slide.
    for (int i = 0; i < kStepsBeforeInterpolation; ++i)
        co_await eng::EndOfPhysicsStep{};
    // Looked up after the wait, not before, since the ragdoll may have gone in the meantime.
    if (StickmanPhysicsController* ragdoll = physicsController.Get())
        ragdoll->SetInterpolation(eng::RigidBodyInterpolation::Interpolate);
}

void StickmanPhysicsAnimation::PlayStuntAnimation(const std::string& stuntName) {
    if (StickmanAnimationController* twin = animationController.Get()) twin->PlayStuntAnimation(stuntName);
}

// Bypasses the stunt history: no custom transition is searched and the last stunt's name stays, so
// the next stunt is still matched against the stunt before this clip.
void StickmanPhysicsAnimation::PlayNonPhysicsAnimation(std::string_view name, float crossFade) {
    if (StickmanAnimationController* twin = animationController.Get()) twin->PlayAnimation(name, crossFade);
}

std::pair<StickmanAnimationLimb*, StickmanPhysicsLimb*>
StickmanPhysicsAnimation::GetLimbsPair(std::string_view name) const {
    // The twin reference is tested because a limb may be gone since pairing. The ragdoll half is
    // returned untested, so callers should check both pointers.
    for (const auto& [twinLimb, ragdollLimb] : connectedSpecializedLimbs)
        if (twinLimb && twinLimb->GetLimbName() == name) return {twinLimb.Get(), ragdollLimb.Get()};
    return {nullptr, nullptr};
}

std::pair<StickmanSkeletonLimb*, StickmanSkeletonLimb*>
StickmanPhysicsAnimation::GetSkeletonLimbsPair(std::string_view name) const {
    for (const auto& [twinLimb, ragdollLimb] : connectedLimbs)
        if (twinLimb && twinLimb->GetLimbName() == name) return {twinLimb.Get(), ragdollLimb.Get()};
    return {nullptr, nullptr};
}
