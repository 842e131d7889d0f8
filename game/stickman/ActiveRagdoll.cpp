/*
 * Applies the ragdoll controller's balancing forces to a single body at every fixed step, so it
 * stands by the same rule as the figures. OnCreate finds the body that OnFixedUpdate then pushes.
 */
#include "game/stickman/ActiveRagdoll.h"

#include "engine/core/SceneObject.h"
#include "game/stickman/StickmanPhysicsController.h"

FLIPFALL_REGISTER_COMPONENT(ActiveRagdoll);

void ActiveRagdoll::Describe(eng::TypeBuilder<ActiveRagdoll>& t) {
    t.Field("rigidbody", &ActiveRagdoll::rigidbody)
        .Field("keepUpright", &ActiveRagdoll::keepUpright)
        .Field("uprightForce", &ActiveRagdoll::uprightForce)
        .Field("uprightOffset", &ActiveRagdoll::uprightOffset)
        .Field("additionalUpwardForce", &ActiveRagdoll::additionalUpwardForce)
        .Field("dampenAngularForce", &ActiveRagdoll::dampenAngularForce)
        .Field("angle", &ActiveRagdoll::angle);
}

void ActiveRagdoll::OnCreate() {
    // The body comes from this object, replacing any value the field held. If there is none,
    // OnFixedUpdate returns before applying a force.
    rigidbody = sceneObject().GetComponent<eng::RigidBody>();
    // 40 rad/s: a single balanced body may spin faster than a ragdoll's limbs.
    if (eng::RigidBody* rb = rigidbody.Get()) rb->maxAngularVelocity = 40.0f * eng::kRad2Deg;
}

void ActiveRagdoll::OnFixedUpdate() {
    eng::RigidBody* rb = rigidbody.Get();
    if (!keepUpright || !rb) return;
    StickmanPhysicsController::AddBalancingForces(*rb, transform(), angle, uprightForce,
                                                  additionalUpwardForce, uprightOffset);
}
