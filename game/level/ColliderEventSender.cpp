/*
 * Filters new contacts by event type, earlier use and layer, then runs the configured calls.
 */
#include "game/level/ColliderEventSender.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"

FLIPFALL_REGISTER_COMPONENT(ColliderEventSender);

void ColliderEventSender::OnContactBegin(const eng::Collision& collision) {
    switch (eventType) {
    case ColliderEventType::reusable:
        break;
    case ColliderEventType::single:
        if (progress == ColliderEventProgress::used) return;
        break;
    default: // a number outside the known kinds never fires
        return;
    }
    const eng::SceneObject* other = collision.sceneObject.Get();
    if (!other || !collisionMask.Contains(other->layer())) return;
    // Marked before the calls run, so a single-use sender hit again from within them does not fire
    // twice. A hit on the wrong layer does not use it up.
    progress = ColliderEventProgress::used;
    collisionEvent.Invoke();
}
