#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/stickman/StickmanSkeletonLimb.h"

#include <string>
#include <string_view>
#include <vector>

/// Where a limb sits relative to its skeleton's "spine0".
struct StickmanSkeletonLimbLocation {
    eng::Vec3 position;     // m, world: limb position minus "spine0" position (not turned with "spine0")
    eng::Rotation rotation; // turns "spine0"'s up axis onto the limb's, in world space

    static void Describe(eng::StructBuilder<StickmanSkeletonLimbLocation>& b) {
        b.Field("position", &StickmanSkeletonLimbLocation::position)
            .Field("rotation", &StickmanSkeletonLimbLocation::rotation);
    }
};

struct StickmanSkeletonLimbLocationHolder {
    std::string limbName;
    StickmanSkeletonLimbLocation limbLocation;

    static void Describe(eng::StructBuilder<StickmanSkeletonLimbLocationHolder>& b) {
        b.Field("limbName", &StickmanSkeletonLimbLocationHolder::limbName)
            .Field("limbLocation", &StickmanSkeletonLimbLocationHolder::limbLocation);
    }
};

/// A whole-skeleton pose: one placement per limb, "spine0" included.
struct StickmanSkeletonPose {
    std::string poseName;
    std::vector<StickmanSkeletonLimbLocationHolder> limbsLocations;

    static void Describe(eng::StructBuilder<StickmanSkeletonPose>& b) {
        b.Field("poseName", &StickmanSkeletonPose::poseName)
            .Field("limbsLocations", &StickmanSkeletonPose::limbsLocations);
    }
};

/// The animated twin's named poses. They arrive from the figure template (at least "default"); the
/// twin adds "[initializationPose]" when it starts. It sits on the twin's root as data.
class StickmanSkeletonPoseHolder : public eng::Component {
    FLIPFALL_COMPONENT(StickmanSkeletonPoseHolder, eng::Component)
public:
    std::vector<StickmanSkeletonPose> poses;

    static void Describe(eng::TypeBuilder<StickmanSkeletonPoseHolder>& t) {
        t.Field("poses", &StickmanSkeletonPoseHolder::poses);
    }

    /// Captures every limb of `holder` relative to its "spine0" under `poseName`, replacing an earlier
    /// capture of that name.
    void SavePose(const std::string& poseName, const IStickmanSkeletonHolder& holder);
    /// Places the limbs around the current "spine0"; an unknown name changes nothing.
    void ApplyPose(std::string_view poseName, const IStickmanSkeletonHolder& holder) const;
    static void ApplyPose(const StickmanSkeletonPose& pose, const IStickmanSkeletonHolder& holder);
    /// The first pose of that name, or null.
    StickmanSkeletonPose* GetPose(std::string_view poseName);
    const StickmanSkeletonPose* GetPose(std::string_view poseName) const;
};
