#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/HingeJoint.h"

#include <limits>
#include <string>
#include <vector>

/// Motion of one physics limb: a snapshot the weapon mode takes and gives back.
struct StickmanLimbPhysicsMotionInfo {
    std::string limbName;
    eng::Vec3 velocity;        // m/s
    eng::Vec3 angularVelocity; // deg/s about z (x and y stay 0 in the plane)

    static void Describe(eng::StructBuilder<StickmanLimbPhysicsMotionInfo>& b) {
        b.Field("limbName", &StickmanLimbPhysicsMotionInfo::limbName)
            .Field("velocity", &StickmanLimbPhysicsMotionInfo::velocity)
            .Field("angularVelocity", &StickmanLimbPhysicsMotionInfo::angularVelocity);
    }
};

/// How one ragdoll limb sits against its twin limb in the twin's "default" pose.
struct StickmanPoseConvertionInfo {
    std::string limbName;
    eng::Vec3 relativePosition;     // m, world: ragdoll limb position minus twin limb position
    eng::Rotation relativeRotation; // turns the twin limb's right axis onto the ragdoll limb's

    static void Describe(eng::StructBuilder<StickmanPoseConvertionInfo>& b) {
        b.Field("limbName", &StickmanPoseConvertionInfo::limbName)
            .Field("relativePosition", &StickmanPoseConvertionInfo::relativePosition)
            .Field("relativeRotation", &StickmanPoseConvertionInfo::relativeRotation);
    }

    /// What a look-up by a name the group does not hold returns.
    static StickmanPoseConvertionInfo NotFound() {
        constexpr float inf = std::numeric_limits<float>::infinity();
        return {"NULL", eng::Vec3{inf, inf, inf}, eng::Rotation::Identity()};
    }
};

/// One record per twin limb.
struct StickmanPoseConvertionInfoGroup {
    std::vector<StickmanPoseConvertionInfo> convertionInfos;

    static void Describe(eng::StructBuilder<StickmanPoseConvertionInfoGroup>& b) {
        b.Field("convertionInfos", &StickmanPoseConvertionInfoGroup::convertionInfos);
    }
};

/// What the joint-matching rule needs about one physics limb, captured once at initialization.
struct JointAngleCalculationInfo {
    eng::Rotation startJointRotation;         // world rotation of the physics limb
    eng::Rotation startTargetRotation;        // world rotation of the paired twin limb
    eng::Rotation startTargetLocalRotation;   // local rotation of the paired twin limb
    eng::Ref<eng::HingeJoint> joint;          // the physics limb's own hinge
    eng::Ref<eng::Transform> targetTransform; // the paired twin limb's transform
    float worldAngleToZeroAngle = 0.0f;       // degrees: minus the physics limb's initial world angle (0-360)

    static void Describe(eng::StructBuilder<JointAngleCalculationInfo>& b) {
        b.Field("startJointRotation", &JointAngleCalculationInfo::startJointRotation)
            .Field("startTargetRotation", &JointAngleCalculationInfo::startTargetRotation)
            .Field("startTargetLocalRotation", &JointAngleCalculationInfo::startTargetLocalRotation)
            .Field("joint", &JointAngleCalculationInfo::joint)
            .Field("targetTransform", &JointAngleCalculationInfo::targetTransform)
            .Field("worldAngleToZeroAngle", &JointAngleCalculationInfo::worldAngleToZeroAngle);
    }
};
