/*
 * Finds limbs by name and builds on that look-up to pair two skeletons, fetch pose-conversion
 * records, and carry ragdoll motion out and back. Limbs of different lists are matched by name, so
 * an index in one list means nothing in another. Nothing is kept between calls: pairings and
 * motion snapshots come back as fresh vectors, while single look-ups hand out pointers to objects
 * the caller already holds. A separate check finds a limb list whose order puts a child ahead of
 * an ancestor.
 */
#include "game/stickman/StickmanSkeletonUtils.h"

#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanPhysicsLimb.h"

StickmanSkeletonLimb* StickmanSkeletonUtils::GetSkeletonLimb(const StickmanSkeletonLimbs& limbs,
                                                             std::string_view name) {
    // Empty slots are skipped rather than ending the scan, so a list with missing limbs still
    // yields the later ones.
    for (StickmanSkeletonLimb* limb : limbs)
        if (limb && limb->GetLimbName() == name) return limb;
    return nullptr;
}

StickmanPhysicsLimb*
StickmanSkeletonUtils::GetPhysicsLimb(const std::vector<eng::Ref<StickmanPhysicsLimb>>& limbs,
                                      std::string_view name) {
    for (const eng::Ref<StickmanPhysicsLimb>& ref : limbs)
        if (StickmanPhysicsLimb* limb = ref.Get(); limb && limb->GetLimbName() == name) return limb;
    return nullptr;
}

StickmanPhysicsLimb*
StickmanSkeletonUtils::GetSkeletonPhysicsLimb(const StickmanPhysicsController& controller,
                                              std::string_view name) {
    return GetPhysicsLimb(controller.physicsLimbs, name);
}

StickmanSkeletonLimb*
StickmanSkeletonUtils::GetSkeletonAnimationLimb(const IStickmanSkeletonHolder& animationController,
                                                std::string_view name) {
    return GetSkeletonLimb(animationController.GetSkeletonLimbs(), name);
}

namespace {

// A map keyed by limb object: a second entry for the same key replaces the first one's value. A limb
// missing from the first skeleton has no key to be found by and gets no entry.
void Put(StickmanConnectedLimbs& pairs, StickmanSkeletonLimb* key, StickmanSkeletonLimb* value) {
    if (!key) return;
    // Replacing a value leaves its pair where it was, so pairs stay in the order their keys first
    // appeared.
    for (auto& pair : pairs)
        if (pair.first.Get() == key) {
            pair.second = value;
            return;
        }
    pairs.emplace_back(key, value);
}

} // namespace

StickmanConnectedLimbs StickmanSkeletonUtils::GetConnectedLimbs(const StickmanSkeletonLimbs& first,
                                                                const StickmanSkeletonLimbs& second) {
    StickmanConnectedLimbs pairs;
    pairs.reserve(skeletonLimbs.size());
    // A name absent from `first` yields no pair, while one absent only from `second` yields a pair
    // with a null second half. The result can therefore hold fewer than fourteen pairs, and its
    // users must test the second half.
    for (std::string_view name : skeletonLimbs)
        Put(pairs, GetSkeletonLimb(first, name), GetSkeletonLimb(second, name));
    return pairs;
}

StickmanConnectedLimbs
StickmanSkeletonUtils::GetConnectedSpecializedLimbs(const IStickmanSkeletonHolder& animationController,
                                                    const StickmanPhysicsController& physicsController) {
    StickmanConnectedLimbs pairs;
    const StickmanSkeletonLimbs twin = animationController.GetSkeletonLimbs();
    pairs.reserve(twin.size());
    // If twin limbs A and B are both named "rarm2", both passes look up A; the second Put rewrites
    // A's entry with the same ragdoll limb, and B never becomes a key.
    for (const StickmanSkeletonLimb* limb : twin) {
        if (!limb) continue;
        // Looked up again by name, so with duplicate names the first limb of that name wins.
        Put(pairs, GetSkeletonLimb(twin, limb->GetLimbName()),
            GetSkeletonPhysicsLimb(physicsController, limb->GetLimbName()));
    }
    return pairs;
}

// The pointer leads into the group's own vector, so it is valid only while the group lives and its
// list is unchanged.
const StickmanPoseConvertionInfo*
StickmanSkeletonUtils::FindConvertionInfo(const StickmanPoseConvertionInfoGroup& group,
                                          std::string_view name) {
    for (const StickmanPoseConvertionInfo& info : group.convertionInfos)
        if (info.limbName == name) return &info;
    return nullptr;
}

StickmanPoseConvertionInfo
StickmanSkeletonUtils::GetConvertionInfo(const StickmanPoseConvertionInfoGroup& group,
                                         std::string_view name) {
    // The caller gets a copy either way; a miss has to be recognised before its infinite offset
    // enters any arithmetic.
    const StickmanPoseConvertionInfo* info = FindConvertionInfo(group, name);
    return info ? *info : StickmanPoseConvertionInfo::NotFound();
}

std::vector<StickmanLimbPhysicsMotionInfo>
StickmanSkeletonUtils::GetPhysicsLimbsMotionInfo(const StickmanPhysicsController& controller) {
    std::vector<StickmanLimbPhysicsMotionInfo> motion;
    motion.reserve(controller.physicsLimbs.size());
    for (const eng::Ref<StickmanPhysicsLimb>& ref : controller.physicsLimbs) {
        const StickmanPhysicsLimb* limb = ref.Get();
        // A limb without a body has no motion to record, so the snapshot can be shorter than
        // physicsLimbs and is restored by name, not by index.
        if (!limb || !limb->rb) continue;
        motion.push_back({limb->GetLimbName(), eng::Vec3{limb->rb->velocity()},
                          eng::Vec3{0.0f, 0.0f, limb->rb->angularVelocity()}});
    }
    return motion;
}

void StickmanSkeletonUtils::ApplyMotionInfo(const std::vector<StickmanLimbPhysicsMotionInfo>& motion,
                                            const StickmanPhysicsController& controller) {
    // Limbs the snapshot does not name keep their present motion, and a name that no longer leads
    // to a limb with a body is passed over.
    for (const StickmanLimbPhysicsMotionInfo& info : motion) {
        StickmanPhysicsLimb* limb = GetSkeletonPhysicsLimb(controller, info.limbName);
        if (!limb || !limb->rb) continue;
        limb->rb->SetAngularVelocity(info.angularVelocity.z);
        limb->rb->SetVelocity(info.velocity.xy());
    }
}

std::pair<StickmanSkeletonLimb*, StickmanSkeletonLimb*>
StickmanSkeletonUtils::FindLimbBeforeItsParent(const StickmanSkeletonLimbs& limbs) {
    for (size_t i = 0; i < limbs.size(); ++i) {
        StickmanSkeletonLimb* child = limbs[i];
        const eng::Transform* below = child ? child->GetLimbTransform() : nullptr;
        if (!below) continue;
        // Only later entries are tried: [spine1, spine0], with spine1 hanging below spine0,
        // returns {spine1, spine0} at i = 0, j = 1, while [spine0, spine1] passes. Two entries
        // sharing one transform do not count as misordered.
        for (size_t j = i + 1; j < limbs.size(); ++j) {
            StickmanSkeletonLimb* later = limbs[j];
            const eng::Transform* above = later ? later->GetLimbTransform() : nullptr;
            if (above && above != below && below->IsChildOf(*above)) return {child, later};
        }
    }
    return {nullptr, nullptr};
}
