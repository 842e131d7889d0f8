/*
 * Drives a piston through the target of a spring joint: Extend and Retract only set that target,
 * and the joint's drive does the moving. Switching on or a hit on the head leads to Extend, which
 * can schedule its own retraction on the routine service. Until that runs, isAutoReturning blocks
 * both directions. Separately, the rod is stretched anew between base and head every frame.
 */
#include "game/level/Piston.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "game/core/RoutineManager.h"

FLIPFALL_REGISTER_COMPONENT(Piston);

void Piston::Describe(eng::TypeBuilder<Piston>& t) {
    using P = Piston;
    t.Field("startExtensionLength", &P::startExtensionLength)
        .Field("targetExtensionLength", &P::targetExtensionLength)
        .Field("extensionForce", &P::extensionForce)
        .Field("extensionSmooth", &P::extensionSmooth)
        .Field("maxForce", &P::maxForce)
        .Field("extensionUseDelay", &P::extensionUseDelay)
        .Field("activateOnCollision", &P::activateOnCollision)
        .Field("autoReturnAfterExtension", &P::autoReturnAfterExtension)
        .Field("autoReturnDelay", &P::autoReturnDelay)
        .Field("pistonHead", &P::pistonHead)
        .Field("pistonBase", &P::pistonBase)
        .Field("pistonJoint", &P::pistonJoint)
        .Field("pistonHeadCollider", &P::pistonHeadCollider)
        .Field("pistonRodCollider", &P::pistonRodCollider)
        .Field("pistonBaseCollider", &P::pistonBaseCollider)
        .Field("pistonRodT", &P::pistonRodT)
        .Field("pistonBaseT", &P::pistonBaseT)
        .Field("pistonHeadT", &P::pistonHeadT)
        .Field("isUsed", &P::isUsed)
        .Operation("StartUse", &P::StartUse)
        .Operation("StopUse", &P::StopUse)
        .Operation("OnPistonHeadCollision", &P::OnPistonHeadCollision);
}

void Piston::OnCreate() {
    if (const eng::Transform* rod = pistonRodT.Get()) startPistonRodLocalScale = rod->localScale();
    // The rod reaches from base to head, so contacts with either would push against the parts it
    // joins.
    if (eng::Collider* rod = pistonRodCollider.Get()) {
        if (eng::Collider* head = pistonHeadCollider.Get()) eng::Physics::IgnoreCollision(*rod, *head);
        if (eng::Collider* base = pistonBaseCollider.Get()) eng::Physics::IgnoreCollision(*rod, *base);
    }
    // The spring, damper and force limit are copied to the joint only here, while the two
    // extension lengths are read again at each move.
    if (eng::ConfigurableJoint* joint = pistonJoint.Get()) {
        joint->drive.positionSpring = extensionForce;
        joint->drive.positionDamper = extensionSmooth;
        joint->drive.maximumForce = maxForce;
        joint->targetPosition = startExtensionLength;
    }
}

void Piston::OnUpdate() {
    eng::Transform* rod = pistonRodT.Get();
    const eng::Transform* head = pistonHeadT.Get();
    const eng::Transform* base = pistonBaseT.Get();
    if (!rod || !head || !base) return;
    // A base at (0, 0) and a head at (0, 3) give a local x scale of 3, which fills the gap if the
    // rod is one unit long and its parents are unscaled.
    const float length = (head->position().xy() - base->position().xy()).Length();
    rod->SetLocalScale({length, startPistonRodLocalScale.y, startPistonRodLocalScale.z});
    rod->SetPosition(base->position());
}

void Piston::StartUse() {
    isUsed = true;
    Extend();
}

void Piston::StopUse() {
    isUsed = false;
    Retract();
}

void Piston::OnPistonHeadCollision() {
    if (activateOnCollision) Extend();
}

void Piston::Retract() {
    eng::ConfigurableJoint* joint = pistonJoint.Get();
    // A pending automatic return refuses this call too, so StopUse cannot cut such an extension
    // short.
    if (isAutoReturning || !joint) return;
    joint->targetPosition = startExtensionLength;
}

void Piston::Extend() {
    eng::ConfigurableJoint* joint = pistonJoint.Get();
    if (isAutoReturning || !joint) return;
    const float now = float(engine().time().time());
    // With a delay of 0.5 s, an extension at 10.0 s rules out another up to and including 10.5 s.
    if (!(now > lastExtendTime + extensionUseDelay)) return;
    lastExtendTime = now;
    joint->targetPosition = targetExtensionLength;
    if (!autoReturnAfterExtension) return;
    isAutoReturning = true;
    // The piston may be gone when the delay ends, so the routine holds a reference and checks it
    // instead of capturing this.
    const eng::Ref<Piston> self(this);
    RoutineManager::instance()->RunAction(
        [self] {
            if (Piston* piston = self.Get()) {
                // Cleared first, since Retract returns early while the flag is set.
                piston->isAutoReturning = false;
                piston->Retract();
            }
        },
        autoReturnDelay);
}
