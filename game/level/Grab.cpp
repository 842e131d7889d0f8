/*
 * Holds a rod still by making it kinematic and frees it by making it dynamic. A grab frees it
 * whatever the flags say, while a touch, passed on by GrabRod, does so only with
 * waitForPlayerTouch set. OnStart records the pose that OnLevelRestart puts back.
 */
#include "game/level/Grab.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"

FLIPFALL_REGISTER_COMPONENT(Grab);
FLIPFALL_REGISTER_COMPONENT(GrabRod);

void Grab::Describe(eng::TypeBuilder<Grab>& t) {
    t.Field("rodRb", &Grab::rodRb)
        .Field("rodCollider", &Grab::rodCollider)
        .Field("waitForGrab", &Grab::waitForGrab)
        .Field("waitForPlayerTouch", &Grab::waitForPlayerTouch)
        .Field("resetToStart", &Grab::resetToStart)
        .Operation("OnPlayerTouch", &Grab::OnPlayerTouch)
        .Operation("OnLevelRestart", &Grab::OnLevelRestart);
}

void Grab::OnStart() {
    eng::RigidBody* rod = rodRb.Get();
    if (!rod) return;
    // Must be recorded before the rod moves, because OnLevelRestart returns it to this pose.
    grabRodState = TransformState(rod->transform());
    if (waitForGrab) rod->isKinematic = true;
}

void Grab::OnGrab(GrabLimb& grabLimb, eng::RigidBody& connectionRb) {
    (void)grabLimb;
    (void)connectionRb;
    if (eng::RigidBody* rod = rodRb.Get()) rod->isKinematic = false;
}

void Grab::OnPlayerTouch() {
    if (!waitForPlayerTouch) return;
    if (eng::RigidBody* rod = rodRb.Get()) rod->isKinematic = false;
}

void Grab::OnLevelRestart() {
    if (!resetToStart) return;
    eng::RigidBody* rod = rodRb.Get();
    if (!rod) return;
    // With waitForGrab off, the rod is dynamic again right after the restart.
    rod->isKinematic = waitForGrab;
    grabRodState.Apply(rod->transform());
    // A rod that is not held kinematic again must not fall on from where it was: it starts at rest.
    rod->SetVelocity({});
    rod->SetAngularVelocity(0.0f);
}

void GrabRod::OnContactBegin(const eng::Collision& collision) {
    const eng::SceneObject* other = collision.sceneObject.Get();
    if (!other || !touchMask.Contains(other->layer())) return;
    if (Grab* owner = grab.Get()) owner->OnPlayerTouch();
}
