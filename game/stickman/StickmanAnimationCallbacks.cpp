/*
 * Turns the twin's clip-end animation event into a call of the player's jump callback, dropping
 * repeats that arrive too soon after the last accepted one.
 */
#include "game/stickman/StickmanAnimationCallbacks.h"

#include "engine/core/Engine.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"

FLIPFALL_REGISTER_COMPONENT(StickmanAnimationCallbacks);

void StickmanAnimationCallbacks::Describe(eng::TypeBuilder<StickmanAnimationCallbacks>& t) {
    using C = StickmanAnimationCallbacks;
    t.Field("stickmanPhysicsAnimation", &C::stickmanPhysicsAnimation)
        .Field("stickmanAnimationController", &C::stickmanAnimationController)
        .Field("stickmanPhysicsController", &C::stickmanPhysicsController)
        .Field("stickmanPlayer", &C::stickmanPlayer)
        .Field("lastFinalAnimationEventTime", &C::lastFinalAnimationEventTime)
        .Operation("JumpFinalAnimationEvent", &C::JumpFinalAnimationEvent);
}

void StickmanAnimationCallbacks::JumpFinalAnimationEvent() {
    const float now = float(engine().time().time());
    // An event at 2.00 s passes and one at 2.05 s is dropped. Dropped events leave the stored time
    // alone, so the guard runs from the last accepted event and a steady stream cannot hold it
    // shut.
    if (now <= lastFinalAnimationEventTime + kFinalEventGuard) return;
    if (StickmanPlayer* player = stickmanPlayer.Get()) player->JumpCallback();
    // Stored even when no player is set.
    lastFinalAnimationEventTime = now;
}
