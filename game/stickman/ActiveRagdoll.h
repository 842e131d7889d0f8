#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"

/// Keeps one body upright with the ragdoll's balancing force pair, turned by a fixed angle.
class ActiveRagdoll : public eng::Component {
    FLIPFALL_COMPONENT(ActiveRagdoll, eng::Component)
public:
    eng::Ref<eng::RigidBody> rigidbody; // taken from this object on creation
    bool keepUpright = true;
    float uprightForce = 10.0f;          // N
    float uprightOffset = 1.45f;         // m
    float additionalUpwardForce = 10.0f; // N
    float dampenAngularForce = 0.0f;     // read by no rule
    float angle = 90.0f;                 // degrees, turns the force pair

    static void Describe(eng::TypeBuilder<ActiveRagdoll>& t);

    void OnCreate() override;
    void OnFixedUpdate() override;
};
