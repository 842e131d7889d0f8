/*
 * Chooses and starts the clips of a figure's animated twin and measures how the ragdoll's limbs
 * lie relative to the twin's. Set-up captures the start pose, switches to the default pose and
 * records per-limb offsets there; the ragdoll is later placed onto the twin from the captured
 * pose. The play calls all end in one private method that picks between an instant start and a
 * cross-fade on a given layer. Stunts also remember the previous stunt, because a special
 * transition depends on both. Playback calls do nothing without an animator.
 */
#include "game/stickman/StickmanAnimationController.h"

#include "engine/core/SceneObject.h"
#include "game/stickman/PhysicsUtils.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(StickmanAnimationController);

namespace {

constexpr const char* kInitializationPose = "[initializationPose]";
constexpr const char* kDefaultPose = "default";
constexpr const char* kTransitionSpeed = "stunt_transition_speed";
constexpr float kRightAngle = 90.0f; // degrees: the jump blend's far end

// Poses and copies set the twin's limbs in world space one after the other: a limb listed before the
// limb it hangs from is carried off again when that one is placed.
void CheckParentsFirst(const StickmanAnimationController& twin, const eng::ReadContext& ctx) {
    // A null child means the order is fine. Otherwise the first offending pair is reported,
    // through a copy of the context because the one passed in is const.
    const auto [child, parent] = StickmanSkeletonUtils::FindLimbBeforeItsParent(twin.GetSkeletonLimbs());
    if (!child) return;
    eng::ReadContext at = ctx;
    at.field = "animationLimbs";
    at.Error("'" + child->GetLimbName() + "' is listed before '" + parent->GetLimbName() +
             "', which it hangs from; list every limb after the limbs above it");
}

} // namespace

void StickmanAnimationController::Describe(eng::TypeBuilder<StickmanAnimationController>& t) {
    using C = StickmanAnimationController;
    t.Field("animationPhysicsController", &C::animationPhysicsController)
        .Field("animationLimbs", &C::animationLimbs)
        .Field("posesHolder", &C::posesHolder)
        .Field("initializationPoseConvertionGroup", &C::initializationPoseConvertionGroup)
        .Field("animator", &C::animator)
        .Field("customTransitions", &C::customTransitions)
        .Field("defaultStuntCrossFade", &C::defaultStuntCrossFade)
        .Field("defaultStuntTransitionTime", &C::defaultStuntTransitionTime)
        .Field("lastPlayedStuntAnimation", &C::lastPlayedStuntAnimation)
        .Field("currentEditorPoseID", &C::currentEditorPoseID)
        .Field("currentEditorColorScheme", &C::currentEditorColorScheme)
        .Field("colorSchemes", &C::colorSchemes)
        .Field("inGameSkeletonSpritesColor", &C::inGameSkeletonSpritesColor)
        .Field("initializationPoseConvertionInfo", &C::initializationPoseConvertionInfo)
        .Operation("LevelReset", &C::LevelReset)
        .Operation("ShowAllGraphics", &C::ShowAllGraphics)
        .Operation("SetRunSpeed", &C::SetRunSpeed)
        .Operation("PlayStuntAnimation", &C::PlayStuntAnimation)
        .Operation("OnJumpBlendAnimationCallback", &C::OnJumpBlendAnimationCallback)
        .Check(CheckParentsFirst);
}

// The order of steps matters. The driver is stored first because the measuring at the end reaches
// the ragdoll through it, and the sprite order and transition speed are set before any pose is
// touched.
void StickmanAnimationController::Initialize(StickmanPhysicsAnimation& driver) {
    animationPhysicsController = &driver;
    animator = sceneObject().GetComponent<eng::Animator>();

    // Limbs whose name has no entry in the table get sorting order 0.
    for (const eng::Ref<StickmanAnimationLimb>& limb : animationLimbs)
        if (limb && limb->spriteRenderer)
            limb->spriteRenderer->sortingOrder =
                StickmanSkeletonUtils::limbsOrderLayers.Get(limb->GetLimbName(), 0);

    // The parameter is a speed, so it is the inverse of the duration: 0.35 s gives about 2.86. The
    // test for a positive time keeps the division away from zero.
    if (animator && defaultStuntTransitionTime > 0.0f)
        animator->SetFloat(kTransitionSpeed, 1.0f / defaultStuntTransitionTime);

    if (posesHolder) {
        // Saving must come before applying the default pose, or the default would be captured as
        // the start pose that SetInitializationPose restores.
        posesHolder->SavePose(kInitializationPose, *this);
        posesHolder->ApplyPose(kDefaultPose, *this);
    }
    // Runs last so that the offsets refer to the default pose. Without a pose holder they refer to
    // whatever pose the twin is in.
    GeneratePoseConvertionInfo();
}

// Builds the new group aside and then replaces the old one whole. With no driver or no ragdoll the
// result is an empty group, so offsets from an earlier call do not survive.
void StickmanAnimationController::GeneratePoseConvertionInfo() {
    StickmanPoseConvertionInfoGroup group;
    const StickmanPhysicsAnimation* driver = animationPhysicsController.Get();
    const StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
    if (ragdoll) {
        group.convertionInfos.reserve(animationLimbs.size());
        for (const eng::Ref<StickmanAnimationLimb>& ref : animationLimbs) {
            const StickmanAnimationLimb* limb = ref.Get();
            if (!limb) continue;
            const StickmanPhysicsLimb* partner =
                StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, limb->GetLimbName());
            const eng::Transform* t = limb->GetLimbTransform();
            const eng::Transform* l = partner ? partner->GetLimbTransform() : nullptr;
            // A limb without a ragdoll partner or without a transform is left out, so the entries
            // may not line up with animationLimbs by index; match them by the stored name.
            if (!t || !l) continue;
            // Both values are world-space differences from twin to ragdoll. A twin limb at x = 1.0
            // with its partner at x = 1.5 stores +0.5, and right axes at 0 and 30 degrees store a
            // turn of 30.
            group.convertionInfos.push_back({limb->GetLimbName(), l->position() - t->position(),
                                             eng::Rotation::FromToRotation(t->right(), l->right())});
        }
    }
    initializationPoseConvertionGroup = std::move(group);
}

void StickmanAnimationController::SetInitializationPose() {
    // The pose goes on before the ragdoll is placed, since the ragdoll copies the limbs as they
    // stand at that moment.
    if (posesHolder) posesHolder->ApplyPose(kInitializationPose, *this);
    StickmanPhysicsAnimation* driver = animationPhysicsController.Get();
    if (StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr)
        ragdoll->CloneLimbsToAnimationLimbs();
}

void StickmanAnimationController::LevelReset() {
    PlayAnimation("standing_idle", kImmediate);
}

void StickmanAnimationController::ShowAllGraphics(bool show) {
    std::vector<eng::SpriteRenderer*> sprites;
    sceneObject().GetComponentsInChildren(sprites, true);
    for (eng::SpriteRenderer* sprite : sprites)
        sprite->SetEnabled(show);
}

void StickmanAnimationController::SetRunSpeed(float speed) {
    if (animator) animator->SetFloat("RunSpeed", speed);
}

void StickmanAnimationController::SetJumpFromPositionDirection(eng::Vec2 direction) {
    const float angle = PhysicsUtils::GetSignedAngle(direction);
    // Maps the angle to the blend range: 45 degrees gives 0.5, and -90 (left) is clamped to 0.
    // Straight down is 180, which is clamped to 90 and gives 1.
    const float value = std::clamp(std::clamp(angle, 0.0f, kRightAngle) / kRightAngle, 0.0f, 1.0f);
    if (animator) animator->SetFloat("JumpFromPositionDirection", value);
}

void StickmanAnimationController::PlayStuntAnimation(const std::string& stuntName) {
    // Both ends have to match: the stunt started last and the one asked for now.
    const auto custom = std::find_if(
        customTransitions.begin(), customTransitions.end(), [&](const CustomStuntAnimationTransition& c) {
            return c.startStunt == lastPlayedStuntAnimation && c.endStunt == stuntName;
        });
    if (custom != customTransitions.end()) {
        // What follows the transition clip is the state machine's business, not ours.
        if (custom->transitionTime != -1.0f && animator)
            animator->SetFloat(kTransitionSpeed, 1.0f / custom->transitionTime);
        PlayAnimation(custom->transitionAnimation, kImmediate);
    } else {
        PlayAnimation(stuntName, defaultStuntCrossFade);
    }
    // Updated only after the search, which needs the previous name. The requested stunt is stored
    // even when a transition clip was started in its place.
    lastPlayedStuntAnimation = stuntName;
}

void StickmanAnimationController::PlayAnimation(std::string_view name, float crossFade) {
    Play(name, crossFade, kMotionLayer);
}

void StickmanAnimationController::PlayJointsFrequencyAnimation(std::string_view name, float crossFade) {
    Play(name, crossFade, kJointsFrequencyLayer);
}

void StickmanAnimationController::Play(std::string_view name, float crossFade, int layer) {
    eng::Animator* a = animator.Get();
    if (!a) return;
    // The exact float comparison works because kImmediate is a marker passed through unchanged.
    // Any other value, 0 included, takes the cross-fade path.
    if (crossFade == kImmediate)
        a->Play(name, layer);
    else
        a->CrossFadeInFixedTime(name, crossFade, layer);
}
