#include "engine/physics/HingeJoint.h"

#include "engine/physics/Box2DSupport.h"

#include <algorithm>
#include <cmath>

namespace eng {

using physics::ToB2;

FLIPFALL_REGISTER_COMPONENT(HingeJoint);

namespace {

// Box2D starts each step from the impulse each motor ended the last one with ("warm starting"), which
// suits a motor holding a steady speed. A spring's motor wants a new speed every step, often the other
// way round; started from the old impulse, the springs of a figure keep rocking it instead of settling.
// So the spring starts every step afresh. Box2D keeps the member to itself; it is reached through a
// pointer to member formed in a derived class.
constexpr float kMinDampingRatio = 0.5f;

struct MotorImpulse : b2RevoluteJoint {
    static constexpr float b2RevoluteJoint::*of = &MotorImpulse::m_motorImpulse;
};

} // namespace

void HingeJoint::Describe(TypeBuilder<HingeJoint>& t) {
    t.Field("axis", &HingeJoint::axis)
        .Field("useLimits", &HingeJoint::useLimits)
        .Field("limits", &HingeJoint::limits)
        .Field("useSpring", &HingeJoint::useSpring)
        .Field("spring", &HingeJoint::spring)
        .Field("useMotor", &HingeJoint::useMotor)
        .Field("motor", &HingeJoint::motor);
}

float HingeJoint::angle() const {
    if (!isCreated()) return 0.0f;
    return static_cast<const b2RevoluteJoint*>(joint_)->GetJointAngle() * kRad2Deg * builtSign_;
}

float HingeJoint::velocity() const {
    if (!isCreated()) return 0.0f;
    return static_cast<const b2RevoluteJoint*>(joint_)->GetJointSpeed() * kRad2Deg * builtSign_;
}

b2Joint* HingeJoint::Create(b2World& world, b2Body& connected, b2Body& own, Vec2 connectedAnchorWorld,
                            Vec2 anchorWorld) {
    b2RevoluteJointDef def;
    def.bodyA = &connected;
    def.bodyB = &own;
    def.localAnchorA = connected.GetLocalPoint(ToB2(connectedAnchorWorld));
    def.localAnchorB = own.GetLocalPoint(ToB2(anchorWorld));
    def.referenceAngle = own.GetAngle() - connected.GetAngle();
    def.collideConnected = enableCollision;
    return world.CreateJoint(&def);
}

bool HingeJoint::BuildSettingsChanged() const {
    return Sign() != builtSign_;
}

void HingeJoint::NoteBuilt() {
    builtSign_ = Sign();
}

void HingeJoint::BeforeStep(float dt) {
    auto* j = static_cast<b2RevoluteJoint*>(joint_);
    const float sign = builtSign_;

    // Limits, in Box2D's sense of the angle (this body minus the connected one).
    float lower = limits.min * kDeg2Rad * sign, upper = limits.max * kDeg2Rad * sign;
    if (lower > upper) std::swap(lower, upper);
    j->EnableLimit(useLimits);
    if (useLimits) j->SetLimits(lower, upper);

    if (useMotor) {
        const float speed = motor.targetVelocity * kDeg2Rad * sign;
        const float w = j->GetJointSpeed();
        // A free-spinning motor never brakes a hinge already turning faster in its direction.
        const bool drive = !motor.freeSpin || (speed >= 0.0f ? w < speed : w > speed);
        j->EnableMotor(drive);
        j->SetMotorSpeed(speed);
        j->SetMaxMotorTorque(std::max(0.0f, motor.force));
        return;
    }
    if (!useSpring) {
        j->EnableMotor(false);
        return;
    }

    // The spring as an implicit step. For error C (rad) and relative speed w (rad/s), a spring k and a
    // damper d turning an inertia I reach, after one step dt, the speed
    //     w'(I, k, d) = (I w - dt k C) / (I + dt d + dt² k)
    // with the torque I (w' - w) / dt; however stiff the spring, w' never overshoots. Two inertias
    // matter:
    // - the two limbs alone, about their centres of mass: what a hinge rocks when its neighbours rock
    //   the other way. The solver's motor drives the hinge towards w' for them, so such rocking is
    //   damped within a step. A spring stiffer than a step can follow on them counts as the stiffest
    //   that closes half its error in a step, critically damped: beyond that an implicit step only
    //   turns the solver's own position corrections (after contacts) into limbs jittering on the floor;
    // - everything jointed to either limb, each side turning as one piece about the anchor: what the
    //   spring moves when the figure bends as a whole. The motor's torque is the implicit torque for
    //   that, so a hinge deep in a figure bends it at the pace its spring can instead of snapping it in
    //   one step.
    // The solver works the motors of neighbouring hinges and the contacts out together.
    // A drive never rings: its damper counts at least as a damping ratio of kMinDampingRatio on the
    // whole (2·ζ·sqrt(k·I)). A soft, lightly damped spring would otherwise swing a figure's upper body
    // about its hips for many seconds after every pose change, the chain's hinges handing the swing on
    // to each other.
    const float local = LimbInertia();
    const float whole = std::max(local, DriveInertia());
    const float k = std::max(0.0f, spring.spring);
    const float d = std::max({0.0f, spring.damper, 2.0f * kMinDampingRatio * std::sqrt(k * whole)});
    if (!(local > 0.0f) || (k == 0.0f && d == 0.0f)) {
        j->EnableMotor(false);
        return;
    }
    const float followable = (local + dt * d) / (dt * dt);
    const float kLocal = std::min(k, followable);
    const float dLocal = k > followable ? std::max(d, 2.0f * std::sqrt(kLocal * local)) : d;
    float target = spring.targetPosition * kDeg2Rad * sign;
    if (useLimits) target = std::clamp(target, lower, upper); // pulling into a limit only fights it
    const float error = j->GetJointAngle() - target;
    const float w = j->GetJointSpeed();
    auto reached = [&](float inertia, float stiffness, float damping) {
        return (inertia * w - dt * stiffness * error) / (inertia + dt * damping + dt * dt * stiffness);
    };
    j->*MotorImpulse::of = 0.0f;
    j->EnableMotor(true);
    j->SetMotorSpeed(reached(local, kLocal, dLocal));
    // At least the plain spring's k·error, so under a steady load it sags as far as a spring would.
    j->SetMaxMotorTorque(std::max(whole * std::abs(reached(whole, k, d) - w) / dt, k * std::abs(error)));
}

} // namespace eng
