/*
 * Hands the player's figure over from the ragdoll to its animated twin and back again.
 * ActivatePlayerWeapon1 starts the slow motion, switches off the driver and the animator and
 * schedules the automatic end. UpdateWeapon then copies the ragdoll's pose each frame and lays the
 * aim over it. DeactivatePlayerWeapon undoes the switch, whether the timer or another caller asks
 * for it, and gives the limbs back a faded share of their motion. The flag isActivatedWeapon ties
 * these together, since the slow motion watches it as well.
 */
#include "game/combat/PlayerWeaponSystem.h"

#include "engine/animation/Animator.h"
#include "engine/animation/IKSolver.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameControllerBase.h"
#include "game/core/RoutineManager.h"
#include "game/effects/EffectsManager.h"
#include "game/player/SlowmotionManager.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanSkeletonUtils.h"
#include "game/ui/InGameCanvasController.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(PlayerWeaponSystem);

namespace {

void SetObjectActive(const eng::Ref<PlayerWeapon>& weapon, bool active) {
    if (PlayerWeapon* w = weapon.Get()) w->sceneObject().SetActive(active);
}

} // namespace

void PlayerWeaponSystem::Describe(eng::TypeBuilder<PlayerWeaponSystem>& t) {
    using S = PlayerWeaponSystem;
    // Authored references and tuning values are listed here. State of a running use, such as the
    // angles, the recorded motion and the mode's flags, is left out.
    t.Field("player", &S::player)
        .Field("physicsAnimationController", &S::physicsAnimationController)
        .Field("armsIKHolder", &S::armsIKHolder)
        .Field("legsIKHolder", &S::legsIKHolder)
        .Field("resetGroup", &S::resetGroup)
        .Field("head", &S::head)
        .Field("rarmIK", &S::rarmIK)
        .Field("larmIK", &S::larmIK)
        .Field("maxArmsRadius", &S::maxArmsRadius)
        .Field("minHeadLocalRotation", &S::minHeadLocalRotation)
        .Field("maxHeadLocalRotation", &S::maxHeadLocalRotation)
        .Field("rotationSpeed", &S::rotationSpeed)
        .Field("rotationSmoothDampTime", &S::rotationSmoothDampTime)
        .Field("headRotationOffset", &S::headRotationOffset)
        .Field("playerWeapon", &S::playerWeapon)
        .Field("playerPhysicsModelWeapon", &S::playerPhysicsModelWeapon)
        .Field("armsCollisionMask", &S::armsCollisionMask)
        .Field("armsCollisionRadius", &S::armsCollisionRadius)
        .Field("slowmotionTime", &S::slowmotionTime)
        .Operation("ActivatePlayerWeapon1", &S::ActivatePlayerWeapon1)
        .Operation("DeactivatePlayerWeapon", &S::DeactivatePlayerWeapon)
        .Operation("ShowWeapon", &S::ShowWeapon)
        .Operation("HideWeapon", &S::HideWeapon)
        .Operation("ShowPhysicsWeapon", &S::ShowPhysicsWeapon)
        .Operation("ResetTransformGroup", &S::ResetTransformGroup);
}

void PlayerWeaponSystem::ShowWeapon() { SetObjectActive(playerWeapon, true); }

// Hides both guns, while ShowWeapon shows only the twin's; the ragdoll's copy has its own switch
// in ShowPhysicsWeapon.
void PlayerWeaponSystem::HideWeapon() {
    SetObjectActive(playerWeapon, false);
    SetObjectActive(playerPhysicsModelWeapon, false);
}

void PlayerWeaponSystem::ShowPhysicsWeapon(bool show) { SetObjectActive(playerPhysicsModelWeapon, show); }

void PlayerWeaponSystem::ResetTransformGroup() {
    for (const eng::Ref<eng::Transform>& ref : resetGroup)
        if (eng::Transform* t = ref.Get()) {
            t->SetLocalPosition({});
            t->SetLocalRotation(eng::Rotation::Identity());
        }
    // The pivot comes after the group, so its rest offset of 0.368 m holds even if the group lists
    // the pivot too and has just moved it to zero.
    if (eng::Transform* pivot = armsIKHolder.Get()) {
        pivot->SetLocalPosition({kPivotRestX, 0.0f, 0.0f});
        pivot->SetLocalRotation(eng::Rotation::Identity());
    }
}

// The share falls in a straight line from 0.75 to 0 over slowmotionTime. With 8 s, leaving after 2
// s of scaled time gives 0.75 × (1 - 0.25) = 0.5625. Six real seconds at a twentieth of normal
// speed are only about 0.3 scaled seconds, which still leaves about 0.72. A slowmotionTime of zero
// or less counts as used up and keeps nothing.
float PlayerWeaponSystem::KeptMotionShare() const {
    const float now = float(engine().time().time());
    const float used = slowmotionTime > 0.0f ? (now - slowmotionStartTime) / slowmotionTime : 1.0f;
    return kKeptMotion * (1.0f - std::clamp(used, 0.0f, 1.0f));
}

void PlayerWeaponSystem::ActivatePlayerWeapon1() {
    StickmanPhysicsAnimation* driver = physicsAnimationController.Get();
    StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
    StickmanAnimationController* twin = driver ? driver->animationController.Get() : nullptr;
    const SlowmotionManager* slowmotion = SlowmotionManager::InstanceIfExist();
    // Every refusal happens before any state changes, so a refused call leaves nothing to undo.
    // Past this point driver, ragdoll and twin are known to exist and are used without further
    // checks.
    if (isRunningPlayerWeapon || (slowmotion && slowmotion->isRunningSlowmotion) || !ragdoll || !twin ||
        ragdoll->isGrabbing())
        return;

    InGameCanvasController* display = GameControllerBase::Display();
    if (display) display->ResetWeaponRotationButtonStates();
    isActivatedWeapon = true;
    isRunningPlayerWeapon = true;
    ++uses;
    slowmotionStartTime = float(engine().time().time());
    onEnterWeaponModeMotionInfo = StickmanSkeletonUtils::GetPhysicsLimbsMotionInfo(*ragdoll);

    SetObjectActive(playerWeapon, true);
    SetObjectActive(playerPhysicsModelWeapon, true);
    const eng::Ref<PlayerWeaponSystem> self(this);
    // isActivatedWeapon has to be true before this call, because the condition handed over ends
    // the slow motion as soon as the flag is false. It also ends it when this component no longer
    // exists.
    SlowmotionManager::instance()->CreateSlowmotion(SlowmotionParams(
        kTimeScale, kTransition, 0.0f, kTransition,
        [self] { return !self.Get() || !self.Get()->isActivatedWeapon; }));

    // With the driver off, the ragdoll drifts freely instead of chasing the twin or grabbing
    // something. DeactivatePlayerWeapon turns both flags on again after a delay.
    driver->usePhysicsAnimation = false;
    driver->useAutoGrab = false;
    twin->ShowAllGraphics(true);
    ragdoll->ShowAllGraphics(false);
    // UpdateWeapon writes the twin's pose itself every frame; a running animator would compete for
    // the same limbs.
    if (eng::Animator* animator = twin->animator.Get()) animator->SetEnabled(false);

    if (eng::Transform* pivot = armsIKHolder.Get()) pivot->sceneObject().SetActive(true);
    // Each use starts with the aim along the world's right axis, whatever angle the last one ended
    // on.
    targetRotationAngle = currentRotationAngle = targetRotationAngleSmoothDamp = 0.0f;

    const StickmanPlayer* owner = player.Get();
    // Counted in real time: 6 s of scaled time at a twentieth would last about two minutes. The
    // handle is kept so that an earlier exit can cancel the call.
    backSwitchRoutine = RoutineManager::instance()->RunActionNonDeltaTime(
        [self] {
            if (PlayerWeaponSystem* system = self.Get()) system->DeactivatePlayerWeapon();
        },
        owner ? owner->playerWeaponSlowmotionTime : 6.0f);
    if (display) display->ShowPlayerWeaponGroup(true);
}

// Does not test whether the mode is on, so the caller must. The angle has no limits: a direction
// of +1 lowers it, turning clockwise, and a rotationSpeed of 7 gives 7 × 70 = 490 degrees per real
// second, about 8 per frame at 60 frames a second.
void PlayerWeaponSystem::UpdateWeapon() {
    // Asked before the aim turns, so a shot leaves along the pose of the previous frame. The sound
    // depends on the answer of ShootInput.
    if (PlayerWeapon* gun = playerWeapon.Get(); gun && gun->ShootInput())
        if (EffectsManager* fx = EffectsManager::instance())
            fx->PlaySoundOnce("gun-shot", SoundPlaySettings::Random(0.2f, 0.4f, 0.8f, 1.2f), 0.1f);

    // The aim turns in real time, so it answers at once while the world crawls.
    currentRotationAngle += engine().time().unscaledDeltaTime() * rotationSpeed * float(-rotationDirection) *
                            kDegreesPerSpeed;
    targetRotationAngle = currentRotationAngle;

    // The twin first takes the drifting ragdoll's pose; the aim is then set on that pose, so that the
    // pivot, the head and the hands follow the body instead of being overwritten by it.
    StickmanPhysicsAnimation* driver = physicsAnimationController.Get();
    StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
    if (const StickmanAnimationController* twin = driver ? driver->animationController.Get() : nullptr; ragdoll && twin)
        ragdoll->CloneAnimationLimbsToPhysicsLimbs(*twin);

    eng::Transform* pivot = armsIKHolder.Get();
    if (!pivot) return;
    // World rotations are set here, so the aim does not pick up the lean of the drifting body the
    // pivot and head belong to.
    pivot->SetRotation(eng::Rotation::Euler(currentRotationAngle));
    if (eng::Transform* h = head.Get()) h->SetRotation(eng::Rotation::Euler(currentRotationAngle + headRotationOffset));
    // Both hands share one target on a circle around the pivot: at 90 degrees and a radius of 1.3
    // it lies 1.3 m straight above it.
    const eng::Vec2 reach = eng::Rotate({1.0f, 0.0f}, currentRotationAngle) * maxArmsRadius;
    const eng::Vec3 target{pivot->position().xy() + reach, 0.0f};
    if (eng::Transform* r = rarmIK.Get()) r->SetPosition(target);
    if (eng::Transform* l = larmIK.Get()) l->SetPosition(target);
    // Must follow the new targets; solved earlier, the arms would trail the aim by a frame.
    SolveArms();
}

void PlayerWeaponSystem::SolveArms() {
    eng::Transform* pivot = armsIKHolder.Get();
    if (!pivot) return;
    std::vector<eng::IKSolver*> chains;
    // The chains are gathered anew on each call, and only from the pivot's own hierarchy, so other
    // IK chains of the figure are not touched.
    pivot->sceneObject().GetComponentsInChildren(chains);
    for (eng::IKSolver* chain : chains)
        chain->Solve();
}

void PlayerWeaponSystem::DeactivatePlayerWeapon() {
    // Makes repeated calls harmless: once the button has ended the mode, a later request finds the
    // flag cleared and does nothing.
    if (!isActivatedWeapon) return;
    StickmanPhysicsAnimation* driver = physicsAnimationController.Get();
    StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
    StickmanAnimationController* twin = driver ? driver->animationController.Get() : nullptr;
    // Clearing this flag also meets the slow motion's end condition, so time starts returning to
    // normal.
    isActivatedWeapon = false;
    isRunningPlayerWeapon = false;
    // Replaces the record made on entry: what is handed back derives from the ragdoll's motion at
    // this moment. It is read before the limbs are cloned below and written back after, so the
    // cloning does not decide their final speed.
    if (ragdoll) onEnterWeaponModeMotionInfo = StickmanSkeletonUtils::GetPhysicsLimbsMotionInfo(*ragdoll);

    const eng::Ref<StickmanPhysicsAnimation> heldDriver(driver);
    // The delay runs in real seconds and lets the ragdoll move on its own motion before the joints
    // pull again. The callback holds the driver rather than this component, so it can still
    // restore the driver if this component is gone.
    RoutineManager::instance()->RunActionNonDeltaTime(
        [heldDriver] {
            StickmanPhysicsAnimation* d = heldDriver.Get();
            if (!d) return;
            d->usePhysicsAnimation = true;
            d->useAutoGrab = true;
            if (StickmanAnimationController* t = d->animationController.Get())
                if (eng::Animator* animator = t->animator.Get()) animator->SetEnabled(true);
        },
        kDrivenAgainAfter);

    if (twin) twin->ShowAllGraphics(false);
    if (ragdoll) {
        ragdoll->ShowAllGraphics(true);
        ragdoll->CloneLimbsToAnimationLimbs();
    }
    if (eng::Transform* pivot = armsIKHolder.Get()) pivot->sceneObject().SetActive(false);

    // Linear and angular motion are scaled by the same factor, which slows the limbs without
    // changing the character of their movement.
    const float k = KeptMotionShare();
    for (StickmanLimbPhysicsMotionInfo& motion : onEnterWeaponModeMotionInfo) {
        motion.velocity = motion.velocity * k;
        motion.angularVelocity = motion.angularVelocity * k;
    }
    if (ragdoll) StickmanSkeletonUtils::ApplyMotionInfo(onEnterWeaponModeMotionInfo, *ragdoll);

    // Without this, the automatic end of a use left early would still be pending and could cut a
    // later use short.
    backSwitchRoutine.Stop();
    if (InGameCanvasController* display = GameControllerBase::Display()) display->ShowPlayerWeaponGroup(false);
}

// Counts accepted entries only; a refused activation does not raise the number.
void PlayerWeaponSystem::WriteReport(nlohmann::ordered_json& report) const {
    report["weaponMode"] = {{"uses", uses}, {"active", isActivatedWeapon}};
}
