/*
 * Stores named poses as limb locations relative to the "spine0" limb and puts them back onto a
 * skeleton. Saving reads whatever holder it is given, and applying matches limbs by name, so a
 * pose can move between different kinds of skeleton that share limb names. Both directions need a
 * "spine0" with a transform.
 */
#include "game/stickman/StickmanSkeletonPoseHolder.h"

#include "game/stickman/PhysicsUtils.h"
#include "game/stickman/StickmanSkeletonUtils.h"

FLIPFALL_REGISTER_COMPONENT(StickmanSkeletonPoseHolder);

void StickmanSkeletonPoseHolder::SavePose(const std::string& poseName,
                                          const IStickmanSkeletonHolder& holder) {
    StickmanSkeletonPose* pose = GetPose(poseName);
    if (!pose) {
        poses.push_back(StickmanSkeletonPose{poseName, {}});
        // Taken after the push, which may move the vector's elements; pose pointers obtained
        // earlier may no longer be valid.
        pose = &poses.back();
    }
    // Saving under an existing name replaces the old locations. This comes before the "spine0"
    // check, so a holder without that limb leaves an empty pose.
    pose->limbsLocations = {};

    const StickmanSkeletonLimbs limbs = holder.GetSkeletonLimbs();
    const StickmanSkeletonLimb* spine0 = StickmanSkeletonUtils::GetSkeletonLimb(limbs, "spine0");
    const eng::Transform* root = spine0 ? spine0->GetLimbTransform() : nullptr;
    if (!root) return;
    for (const StickmanSkeletonLimb* limb : limbs) {
        if (!limb || !limb->GetLimbTransform()) continue;
        pose->limbsLocations.push_back(
            {limb->GetLimbName(), PhysicsUtils::GetLimbLocationRelative(*root, *limb->GetLimbTransform())});
    }
}

void StickmanSkeletonPoseHolder::ApplyPose(std::string_view poseName,
                                           const IStickmanSkeletonHolder& holder) const {
    if (const StickmanSkeletonPose* pose = GetPose(poseName)) ApplyPose(*pose, holder);
}

void StickmanSkeletonPoseHolder::ApplyPose(const StickmanSkeletonPose& pose,
                                           const IStickmanSkeletonHolder& holder) {
    const StickmanSkeletonLimbs limbs = holder.GetSkeletonLimbs();
    for (const StickmanSkeletonLimbLocationHolder& location : pose.limbsLocations) {
        const StickmanSkeletonLimb* spine0 = StickmanSkeletonUtils::GetSkeletonLimb(limbs, "spine0");
        const StickmanSkeletonLimb* limb = StickmanSkeletonUtils::GetSkeletonLimb(limbs, location.limbName);
        // A saved limb that this skeleton lacks is skipped and the others are still placed.
        if (!spine0 || !limb || !spine0->GetLimbTransform() || !limb->GetLimbTransform()) continue;
        PhysicsUtils::ApplyLimbLocationRelative(*spine0->GetLimbTransform(), *limb->GetLimbTransform(),
                                                location.limbLocation);
    }
}

StickmanSkeletonPose* StickmanSkeletonPoseHolder::GetPose(std::string_view poseName) {
    // The first pose of that name wins if the list holds duplicates.
    for (StickmanSkeletonPose& pose : poses)
        if (pose.poseName == poseName) return &pose;
    return nullptr;
}

const StickmanSkeletonPose* StickmanSkeletonPoseHolder::GetPose(std::string_view poseName) const {
    for (const StickmanSkeletonPose& pose : poses)
        if (pose.poseName == poseName) return &pose;
    return nullptr;
}
