#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"
#include "game/stickman/IGrabListener.h"

/// Killer level 14: a grabbable handle; the player's hand catching it drops two held bodies.
/// Letting go does nothing.
class Killer14_Button : public eng::Component, public IGrabListener {
    FLIPFALL_COMPONENT(Killer14_Button, eng::Component)
public:
    eng::Ref<eng::RigidBody> rb1; // kinematic in the scene
    eng::Ref<eng::RigidBody> rb2; // kinematic in the scene

    static void Describe(eng::TypeBuilder<Killer14_Button>& t) {
        t.Field("rb1", &Killer14_Button::rb1).Field("rb2", &Killer14_Button::rb2);
    }

    void OnGrab(GrabLimb& grabLimb, eng::RigidBody& connectionRb) override;
    void OnUngrab(GrabLimb& grabLimb) override { (void)grabLimb; }
};
