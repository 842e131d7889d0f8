#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"

/// A hinge spring as plain data.
struct JointSpringStruct {
    float damper = 0.0f;         // N·m per rad/s
    float spring = 0.0f;         // N·m per radian
    float targetPosition = 0.0f; // degrees

    JointSpringStruct() = default;
    explicit JointSpringStruct(const eng::JointSpring& s)
        : damper(s.damper), spring(s.spring), targetPosition(s.targetPosition) {}
    eng::JointSpring GetJointSpring() const { return {spring, damper, targetPosition}; }

    static void Describe(eng::StructBuilder<JointSpringStruct>& b) {
        b.Field("damper", &JointSpringStruct::damper)
            .Field("spring", &JointSpringStruct::spring)
            .Field("targetPosition", &JointSpringStruct::targetPosition);
    }
};

/// Hinge limits as plain data.
struct JointLimitsStruct {
    float min = 0.0f; // degrees
    float max = 0.0f; // degrees
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.2f; // m/s
    float contactDistance = 0.0f;   // degrees

    JointLimitsStruct() = default;
    explicit JointLimitsStruct(const eng::JointLimits& l)
        : min(l.min), max(l.max), bounciness(l.bounciness), bounceMinVelocity(l.bounceMinVelocity),
          contactDistance(l.contactDistance) {}
    eng::JointLimits GetJointLimit() const {
        return {min, max, bounciness, bounceMinVelocity, contactDistance};
    }

    static void Describe(eng::StructBuilder<JointLimitsStruct>& b) {
        b.Field("min", &JointLimitsStruct::min)
            .Field("max", &JointLimitsStruct::max)
            .Field("bounciness", &JointLimitsStruct::bounciness)
            .Field("bounceMinVelocity", &JointLimitsStruct::bounceMinVelocity)
            .Field("contactDistance", &JointLimitsStruct::contactDistance);
    }
};

/// A hinge motor as plain data.
struct JointMotorStruct {
    float force = 0.0f; // N·m
    bool freeSpin = false;
    float targetVelocity = 0.0f; // deg/s

    JointMotorStruct() = default;
    explicit JointMotorStruct(const eng::JointMotor& m)
        : force(m.force), freeSpin(m.freeSpin), targetVelocity(m.targetVelocity) {}
    eng::JointMotor GetJointMotor() const { return {targetVelocity, force, freeSpin}; }

    static void Describe(eng::StructBuilder<JointMotorStruct>& b) {
        b.Field("force", &JointMotorStruct::force)
            .Field("freeSpin", &JointMotorStruct::freeSpin)
            .Field("targetVelocity", &JointMotorStruct::targetVelocity);
    }
};

/// A complete hinge description kept as a data asset, for copying joint set-ups between figure templates.
class HingeJointSettingsHolder : public eng::Component {
    FLIPFALL_COMPONENT(HingeJointSettingsHolder, eng::Component)
public:
    eng::Vec3 anchor;   // m, local
    float angle = 0.0f; // degrees, read only
    bool autoConfigureConnectedAnchor = true;
    eng::Vec3 axis{0.0f, 0.0f, 1.0f};
    float breakForce = 0.0f;   // N
    float breakTorque = 0.0f;  // N·m
    eng::Vec3 connectedAnchor; // m
    eng::Ref<eng::RigidBody> connectedBody;
    float connectedMassScale = 1.0f;
    eng::Vec3 currentForce;  // N, read only
    eng::Vec3 currentTorque; // N·m about z, read only
    bool enablePreprocessing = true;
    bool enableCollision = false;
    JointLimitsStruct limits;
    float massScale = 1.0f;
    JointMotorStruct motor;
    JointSpringStruct spring;
    bool useLimits = false;
    bool useMotor = false;
    bool useSpring = false;
    float velocity = 0.0f; // deg/s, read only

    static void Describe(eng::TypeBuilder<HingeJointSettingsHolder>& t);
};

/// The same description as a value, holding the engine's own sub-records.
struct HingeJointSettings {
    eng::Vec3 anchor;
    float angle = 0.0f;
    bool autoConfigureConnectedAnchor = true;
    eng::Vec3 axis{0.0f, 0.0f, 1.0f};
    float breakForce = 0.0f;
    float breakTorque = 0.0f;
    eng::Vec3 connectedAnchor;
    eng::Ref<eng::RigidBody> connectedBody;
    float connectedMassScale = 1.0f;
    eng::Vec3 currentForce;
    eng::Vec3 currentTorque;
    bool enablePreprocessing = true;
    bool enableCollision = false;
    eng::JointLimits limits;
    float massScale = 1.0f;
    eng::JointMotor motor;
    eng::JointSpring spring;
    bool useLimits = false;
    bool useMotor = false;
    bool useSpring = false;
    float velocity = 0.0f;
};

struct HingeJointUtils {
    /// A new holder, added to `on`, filled from the joint.
    static HingeJointSettingsHolder* GetSettings(const eng::HingeJoint& joint, eng::SceneObject& on);
    static void WriteSettingsToAsset(HingeJointSettingsHolder& holder, const eng::HingeJoint& joint);
    /// Adds a hinge to the body's object, configured from the settings; the read-only values are not written.
    static eng::HingeJoint* GetJoint(eng::RigidBody& rigidbody, const HingeJointSettingsHolder& settings);
};
