#include "engine/physics/ConfigurableJoint.h"

#include "engine/physics/Box2DSupport.h"

#include <algorithm>
#include <cmath>

namespace eng {

using physics::ToB2;

FLIPFALL_REGISTER_COMPONENT(ConfigurableJoint);

void ConfigurableJoint::Describe(TypeBuilder<ConfigurableJoint>& t) {
    t.Field("axis", &ConfigurableJoint::axis)
        .Field("targetPosition", &ConfigurableJoint::targetPosition)
        .Field("drive", &ConfigurableJoint::drive)
        .Field("useLimits", &ConfigurableJoint::useLimits)
        .Field("limits", &ConfigurableJoint::limits);
}

float ConfigurableJoint::translation() const {
    return isCreated() ? static_cast<const b2PrismaticJoint*>(joint_)->GetJointTranslation() : 0.0f;
}

float ConfigurableJoint::speed() const {
    return isCreated() ? static_cast<const b2PrismaticJoint*>(joint_)->GetJointSpeed() : 0.0f;
}

b2Joint* ConfigurableJoint::Create(b2World& world, b2Body& connected, b2Body& own, Vec2 connectedAnchorWorld,
                                   Vec2 anchorWorld) {
    Vec2 localAxis = axis.Normalized();
    if (localAxis == Vec2{}) localAxis = {0.0f, 1.0f};
    const b2Vec2 worldAxis = b2Mul(own.GetTransform().q, ToB2(localAxis));
    b2PrismaticJointDef def;
    def.bodyA = &connected;
    def.bodyB = &own;
    def.localAnchorA = connected.GetLocalPoint(ToB2(connectedAnchorWorld));
    def.localAnchorB = own.GetLocalPoint(ToB2(anchorWorld));
    def.localAxisA = connected.GetLocalVector(worldAxis);
    def.referenceAngle = own.GetAngle() - connected.GetAngle();
    def.collideConnected = enableCollision;
    return world.CreateJoint(&def);
}

bool ConfigurableJoint::BuildSettingsChanged() const {
    return axis != builtAxis_;
}

void ConfigurableJoint::NoteBuilt() {
    builtAxis_ = axis;
}

void ConfigurableJoint::BeforeStep(float dt) {
    auto* j = static_cast<b2PrismaticJoint*>(joint_);
    float lower = limits.min, upper = limits.max;
    if (lower > upper) std::swap(lower, upper);
    j->EnableLimit(useLimits);
    if (useLimits) j->SetLimits(lower, upper);

    // The drive as an implicit step. For offset error e (m) and speed v (m/s), a spring k and a damper d
    // on the effective mass m of what the slider ties together (see HingeJoint) reach, after one step dt, the
    // speed
    //     v' = (m v - dt k e) / (m + dt d + dt² k),
    // which never overshoots however stiff the spring. The motor drives the slider towards v' with the
    // force that takes, or the spring's own force k e + d v when a load needs more, within the
    // drive's force limit.
    const float k = std::max(0.0f, drive.positionSpring), d = std::max(0.0f, drive.positionDamper);
    const float m = DriveMass();
    if (!(m > 0.0f) || (k == 0.0f && d == 0.0f) || !(drive.maximumForce > 0.0f)) {
        j->EnableMotor(false);
        return;
    }
    const float target = useLimits ? std::clamp(targetPosition, lower, upper) : targetPosition;
    const float error = j->GetJointTranslation() - target;
    const float v = j->GetJointSpeed();
    const float reached = (m * v - dt * k * error) / (m + dt * d + dt * dt * k);
    const float force =
        std::min(std::max(m * std::abs(reached - v) / dt, std::abs(k * error + d * v)), drive.maximumForce);
    j->EnableMotor(true);
    j->SetMotorSpeed(reached);
    j->SetMaxMotorForce(force);
}

} // namespace eng
