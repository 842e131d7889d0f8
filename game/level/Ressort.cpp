/*
 * Runs a hinge motor through a timed launch and return. A contact reaches RessortPlatform, which
 * filters it by layer and passes it on to the Ressort it refers to. That starts a routine which
 * changes the motor between waits, and the activated flag keeps a second routine from starting
 * meanwhile.
 */
#include "game/level/Ressort.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"

FLIPFALL_REGISTER_COMPONENT(Ressort);
FLIPFALL_REGISTER_COMPONENT(RessortPlatform);

void Ressort::Describe(eng::TypeBuilder<Ressort>& t) {
    t.Field("platformJoint", &Ressort::platformJoint)
        .Field("ressortDelay", &Ressort::ressortDelay)
        .Field("springResetDelay", &Ressort::springResetDelay)
        .Field("motorForce", &Ressort::motorForce)
        .Field("motorVelocity", &Ressort::motorVelocity)
        .Field("activated", &Ressort::activated)
        .Operation("ActivateSpring", &Ressort::ActivateSpring);
}

void Ressort::ActivateSpring() {
    if (activated) return;
    StartRoutine(LaunchCycle());
}

void Ressort::SetMotor(float force, float velocity) {
    eng::HingeJoint* joint = platformJoint.Get();
    if (!joint) return;
    // The free-spin setting is the scene's.
    joint->motor.force = force;
    joint->motor.targetVelocity = velocity;
    joint->useMotor = true;
}

eng::Routine Ressort::LaunchCycle() {
    // Set before the first wait, so a second landing during ressortDelay is already refused.
    activated = true;
    co_await eng::WaitSeconds{ressortDelay};
    SetMotor(motorForce, motorVelocity);
    co_await eng::WaitSeconds{springResetDelay};
    // With the default values this is 437.5 N·m at +112.5 deg/s; the negated share reverses the
    // launch's direction.
    SetMotor(motorForce * kReturnShare, motorVelocity * -kReturnShare);
    co_await eng::WaitSeconds{kReturnTime};
    if (eng::HingeJoint* joint = platformJoint.Get()) joint->useMotor = false;
    activated = false;
}

void RessortPlatform::OnContactBegin(const eng::Collision& collision) {
    const eng::SceneObject* other = collision.sceneObject.Get();
    if (!other || !playerMask.Contains(other->layer())) return;
    if (Ressort* ressort = ressortRoot.Get()) ressort->ActivateSpring();
}
