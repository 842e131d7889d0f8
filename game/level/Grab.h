#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "game/core/GameControllerBase.h"
#include "game/level/TransformInfo.h"
#include "game/stickman/IGrabListener.h"

/// A rod the player's hands can catch: it hangs still until the player touches or grabs it, then
/// falls free with whoever holds it. A soft restart hangs it back where it started.
class Grab : public eng::Component, public IGrabListener, public ILevelRestartable {
    FLIPFALL_COMPONENT(Grab, eng::Component)
public:
    eng::Ref<eng::RigidBody> rodRb;      // the rod
    eng::Ref<eng::Collider> rodCollider; // the rod's collider
    bool waitForGrab = true;             // the rod starts (and restarts) kinematic
    bool waitForPlayerTouch = true;      // a touch by the player frees the rod
    bool resetToStart = true;            // a soft restart puts the rod back
    TransformState grabRodState;         // the rod's starting pose, taken at start

    static void Describe(eng::TypeBuilder<Grab>& t);

    void OnStart() override;
    void OnGrab(GrabLimb& grabLimb, eng::RigidBody& connectionRb) override;
    void OnUngrab(GrabLimb& grabLimb) override { (void)grabLimb; }
    void OnPlayerTouch();
    void OnLevelRestart() override;
};

/// On the rod: a touch of the masked layers frees its `Grab`.
class GrabRod : public eng::Component {
    FLIPFALL_COMPONENT(GrabRod, eng::Component)
public:
    eng::Ref<Grab> grab;
    eng::LayerMask touchMask;

    static void Describe(eng::TypeBuilder<GrabRod>& t) {
        t.Field("grab", &GrabRod::grab).Field("touchMask", &GrabRod::touchMask);
    }

    void OnContactBegin(const eng::Collision& collision) override;
};
