#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Layers.h"

/// A spring-loaded flap: shortly after the player lands on it a hinge motor swings it up hard and
/// throws the player, then swings it back slowly. One launch cycle at a time.
class Ressort : public eng::Component {
    FLIPFALL_COMPONENT(Ressort, eng::Component)
public:
    eng::Ref<eng::HingeJoint> platformJoint; // the flap's hinge
    float ressortDelay = 0.75f;              // s (scaled) between the landing and the launch
    float springResetDelay = 1.5f;           // s (scaled) between the launch and the swing back
    float motorForce = 1750.0f;              // N·m, the launch motor's torque
    float motorVelocity = -450.0f;           // deg/s, the launch motor's speed (clockwise)
    bool activated = false;                  // a launch cycle is running

    static constexpr float kReturnShare = 0.25f; // of the launch's torque, and of its speed backwards
    static constexpr float kReturnTime = 1.0f;   // s (scaled) the flap is driven back before it rests

    static void Describe(eng::TypeBuilder<Ressort>& t);

    /// Starts a launch cycle unless one runs; landings during a cycle are ignored.
    void ActivateSpring();

private:
    eng::Routine LaunchCycle();
    void SetMotor(float force, float velocity);
};

/// The flap's surface: a landing of the player on it starts its ressort's launch.
class RessortPlatform : public eng::Component {
    FLIPFALL_COMPONENT(RessortPlatform, eng::Component)
public:
    eng::Ref<Ressort> ressortRoot;
    eng::LayerMask playerMask; // what counts as the player

    static void Describe(eng::TypeBuilder<RessortPlatform>& t) {
        t.Field("ressortRoot", &RessortPlatform::ressortRoot)
            .Field("playerMask", &RessortPlatform::playerMask);
    }

    void OnContactBegin(const eng::Collision& collision) override;
};
