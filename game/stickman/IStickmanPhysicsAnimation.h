#pragma once

#include "game/stickman/StickmanSkeletonLimb.h"
#include "game/stickman/StickmanSkeletonRecords.h"

#include <string_view>

/// What a ragdoll needs from the driver that ties it to its animated twin: the twin's limbs, the
/// offsets between the two skeletons, the twin's animated stiffness and its stiffness layer. The
/// figure's run/jump/stunt driver implements it; tests implement it with a hand-posed twin.
class IStickmanPhysicsAnimation {
public:
    virtual ~IStickmanPhysicsAnimation() = default;

    /// The twin, or null while it is missing.
    virtual const IStickmanSkeletonHolder* GetAnimationSkeleton() const = 0;
    /// Per twin limb: the offset and turn from the twin limb to the ragdoll limb in the "default" pose.
    virtual const StickmanPoseConvertionInfoGroup& GetInitializationConvertionGroup() const = 0;
    /// The twin limb's animated hinge stiffness (N·m/rad, N·m·s/rad); false when the limb has none.
    virtual bool GetAnimationLimbSpring(const StickmanSkeletonLimb& animationLimb, float& spring,
                                        float& damper) const = 0;
    /// Cross-fades the twin's stiffness layer to the state of that name over `crossFade` seconds.
    virtual void PlayJointsFrequencyAnimation(std::string_view stateName, float crossFade) = 0;
};
