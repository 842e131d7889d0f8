#pragma once

#include "engine/physics/Joint.h"

namespace eng {

/// Spring of a hinge, pulling it towards an angle.
struct JointSpring {
    float spring = 0.0f;         // N·m per radian of error
    float damper = 0.0f;         // N·m per rad/s of relative angular velocity
    float targetPosition = 0.0f; // degrees, from the pose at creation

    static void Describe(StructBuilder<JointSpring>& b) {
        b.Field("spring", &JointSpring::spring)
            .Field("damper", &JointSpring::damper)
            .Field("targetPosition", &JointSpring::targetPosition);
    }
};

/// Angle range of a hinge.
struct JointLimits {
    float min = 0.0f;               // degrees, from the pose at creation
    float max = 0.0f;               // degrees
    float bounciness = 0.0f;        // kept with the joint's data; limits stop without bouncing
    float bounceMinVelocity = 0.2f; // kept with the joint's data (m/s)
    float contactDistance = 0.0f;   // kept with the joint's data (degrees)

    static void Describe(StructBuilder<JointLimits>& b) {
        b.Field("min", &JointLimits::min)
            .Field("max", &JointLimits::max)
            .Field("bounciness", &JointLimits::bounciness)
            .Field("bounceMinVelocity", &JointLimits::bounceMinVelocity)
            .Field("contactDistance", &JointLimits::contactDistance);
    }
};

/// Motor of a hinge, turning it at a speed.
struct JointMotor {
    float targetVelocity = 0.0f; // deg/s
    float force = 0.0f;          // N·m, the most torque it applies
    bool freeSpin = false;       // only speeds the hinge up, never brakes it

    static void Describe(StructBuilder<JointMotor>& b) {
        b.Field("targetVelocity", &JointMotor::targetVelocity)
            .Field("force", &JointMotor::force)
            .Field("freeSpin", &JointMotor::freeSpin);
    }
};

/// A hinge: the two bodies share the anchor point and turn freely about it, within limits, pulled by a
/// spring or turned by a motor (the motor wins when both are on). The angle counts counter-clockwise
/// turns of this body relative to the connected one, from their pose at creation; an `axis` with a
/// negative z counts the other way.
///
/// The spring is an implicit (stable) drive, computed every step from the joint angle and the relative
/// angular velocity, and handed to the solver as a motor. It weighs two effective inertias: the two limbs
/// about their centres of mass set the speed it drives the hinge to, so limbs rocking against each other
/// are damped at once; the two sides of the hinge, with everything jointed to them, about the anchor set
/// the torque it may use, so a whole figure bends at the pace its springs can. A spring stiffer than a
/// step can follow on its two limbs (above (I + dt·damper) / dt²) acts on them as that stiffest one,
/// critically damped. Stiff springs on light limbs therefore settle instead of gaining energy, and a
/// figure stays together. The damper never counts less than half the critical damping of the two sides
/// (2 · 0.5 · sqrt(spring · I)), so a soft spring with little or no damper settles too, within a few of
/// its swings, instead of ringing. The torque is never less than spring · error, so under a steady load a
/// spring sags as far as a plain spring would.
class HingeJoint final : public Joint {
    FLIPFALL_COMPONENT(HingeJoint, Joint)
public:
    Vec3 axis{0.0f, 0.0f, 1.0f}; // the plane's one hinge axis; only the sign of z matters
    bool useLimits = false;
    JointLimits limits;
    bool useSpring = false;
    JointSpring spring;
    bool useMotor = false;
    JointMotor motor;

    static void Describe(TypeBuilder<HingeJoint>& t);

    /// Degrees from the pose at creation (not wrapped: a full turn reads 360).
    float angle() const;
    /// Deg/s.
    float velocity() const;

protected:
    b2Joint* Create(b2World& world, b2Body& connected, b2Body& own, Vec2 connectedAnchorWorld,
                    Vec2 anchorWorld) override;
    void BeforeStep(float dt) override;
    bool BuildSettingsChanged() const override;
    void NoteBuilt() override;

private:
    float Sign() const { return axis.z < 0.0f ? -1.0f : 1.0f; }

    float builtSign_ = 1.0f;
};

} // namespace eng
