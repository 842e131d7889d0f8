/*
 * Copies a hinge's set-up into a component and builds new hinges from it. GetSettings adds a
 * holder and lets WriteSettingsToAsset fill it; GetJoint goes the other way and adds a configured
 * hinge to a body's object. Describe, WriteSettingsToAsset and GetJoint each list the fields by
 * hand, so a new setting has to be added to all three or it is lost on the way.
 */
#include "game/stickman/HingeJointUtils.h"

#include "engine/core/SceneObject.h"

FLIPFALL_REGISTER_COMPONENT(HingeJointSettingsHolder);

void HingeJointSettingsHolder::Describe(eng::TypeBuilder<HingeJointSettingsHolder>& t) {
    using H = HingeJointSettingsHolder;
    // The measured values (angle, currentForce, currentTorque, velocity) are described like the
    // settings, although GetJoint does not apply them.
    t.Field("anchor", &H::anchor)
        .Field("angle", &H::angle)
        .Field("autoConfigureConnectedAnchor", &H::autoConfigureConnectedAnchor)
        .Field("axis", &H::axis)
        .Field("breakForce", &H::breakForce)
        .Field("breakTorque", &H::breakTorque)
        .Field("connectedAnchor", &H::connectedAnchor)
        .Field("connectedBody", &H::connectedBody)
        .Field("connectedMassScale", &H::connectedMassScale)
        .Field("currentForce", &H::currentForce)
        .Field("currentTorque", &H::currentTorque)
        .Field("enablePreprocessing", &H::enablePreprocessing)
        .Field("enableCollision", &H::enableCollision)
        .Field("limits", &H::limits)
        .Field("massScale", &H::massScale)
        .Field("motor", &H::motor)
        .Field("spring", &H::spring)
        .Field("useLimits", &H::useLimits)
        .Field("useMotor", &H::useMotor)
        .Field("useSpring", &H::useSpring)
        .Field("velocity", &H::velocity);
}

HingeJointSettingsHolder* HingeJointUtils::GetSettings(const eng::HingeJoint& joint, eng::SceneObject& on) {
    // A holder that is already on the object is not looked up. To refresh an existing one, call
    // WriteSettingsToAsset on it directly.
    HingeJointSettingsHolder* holder = on.AddComponent<HingeJointSettingsHolder>();
    WriteSettingsToAsset(*holder, joint);
    return holder;
}

void HingeJointUtils::WriteSettingsToAsset(HingeJointSettingsHolder& holder, const eng::HingeJoint& joint) {
    // The joint's anchors have two components and the holder's three; GetJoint takes x and y back
    // with xy().
    holder.anchor = eng::Vec3{joint.anchor};
    // This is the angle at the moment of the copy, as are the force, torque and velocity below;
    // none of them follows the joint afterwards.
    holder.angle = joint.angle();
    holder.autoConfigureConnectedAnchor = joint.autoConfigureConnectedAnchor;
    holder.axis = joint.axis;
    holder.breakForce = joint.breakForce;
    holder.breakTorque = joint.breakTorque;
    holder.connectedAnchor = eng::Vec3{joint.connectedAnchor};
    holder.connectedBody = joint.connectedBody;
    holder.connectedMassScale = joint.connectedMassScale;
    holder.currentForce = eng::Vec3{joint.currentForce()};
    // A planar joint's torque is a single number, so it goes into z.
    holder.currentTorque = eng::Vec3{0.0f, 0.0f, joint.currentTorque()};
    holder.enablePreprocessing = joint.enablePreprocessing;
    holder.enableCollision = joint.enableCollision;
    holder.limits = JointLimitsStruct(joint.limits);
    holder.massScale = joint.massScale;
    holder.motor = JointMotorStruct(joint.motor);
    holder.spring = JointSpringStruct(joint.spring);
    holder.useLimits = joint.useLimits;
    holder.useMotor = joint.useMotor;
    holder.useSpring = joint.useSpring;
    holder.velocity = joint.velocity();
}

eng::HingeJoint* HingeJointUtils::GetJoint(eng::RigidBody& rigidbody,
                                           const HingeJointSettingsHolder& settings) {
    // The hinge is added first and configured afterwards, so it starts with its own defaults until
    // the lines below have run.
    eng::HingeJoint* joint = rigidbody.sceneObject().AddComponent<eng::HingeJoint>();
    joint->anchor = settings.anchor.xy();
    joint->autoConfigureConnectedAnchor = settings.autoConfigureConnectedAnchor;
    joint->axis = settings.axis;
    joint->breakForce = settings.breakForce;
    joint->breakTorque = settings.breakTorque;
    joint->connectedAnchor = settings.connectedAnchor.xy();
    // The reference is passed on as it stands: the new hinge is tied to the same body as the
    // copied one. For a hinge on another figure, the caller has to set that figure's own body.
    joint->connectedBody = settings.connectedBody;
    joint->connectedMassScale = settings.connectedMassScale;
    joint->enablePreprocessing = settings.enablePreprocessing;
    joint->enableCollision = settings.enableCollision;
    joint->limits = settings.limits.GetJointLimit();
    joint->massScale = settings.massScale;
    // The engine's records order their members differently from the plain structs: target velocity
    // comes before force, and spring before damper. The conversion methods take care of this, so
    // do not replace them with a list in the struct's order.
    joint->motor = settings.motor.GetJointMotor();
    joint->spring = settings.spring.GetJointSpring();
    joint->useLimits = settings.useLimits;
    joint->useMotor = settings.useMotor;
    joint->useSpring = settings.useSpring;
    return joint;
}
