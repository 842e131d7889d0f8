#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"

/// Pulls a rigid body towards a target with a damped spring, every physics step: the menu's figure
/// follows its wandering target this way and still tumbles under what falls on it.
class TargetSpring : public eng::Component {
    FLIPFALL_COMPONENT(TargetSpring, eng::Component)
public:
    eng::Ref<eng::Transform> target;
    eng::Ref<eng::RigidBody> body; // the rigid body on this object when unset
    float spring = 400.0f;         // N/m
    float damper = 60.0f;          // N·s/m
    float maxForce = 900.0f;       // N

    static void Describe(eng::TypeBuilder<TargetSpring>& t);

    void OnFixedUpdate() override;
};
