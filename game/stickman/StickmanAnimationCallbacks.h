#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class StickmanAnimationController;
class StickmanPhysicsAnimation;
class StickmanPhysicsController;
class StickmanPlayer;

/// Receives the twin's animation events (it sits next to the twin's Animator).
class StickmanAnimationCallbacks : public eng::Component {
    FLIPFALL_COMPONENT(StickmanAnimationCallbacks, eng::Component)
public:
    /// Events closer together than this are one event: a blend of two jump clips fires twice.
    static constexpr float kFinalEventGuard = 0.1f; // s

    eng::Ref<StickmanPhysicsAnimation> stickmanPhysicsAnimation;
    eng::Ref<StickmanAnimationController> stickmanAnimationController;
    eng::Ref<StickmanPhysicsController> stickmanPhysicsController;
    eng::Ref<StickmanPlayer> stickmanPlayer;  // the player's figure only; enemies leave it empty
    float lastFinalAnimationEventTime = 0.0f; // s of scaled time

    static void Describe(eng::TypeBuilder<StickmanAnimationCallbacks>& t);

    /// End of the jump-from-position clip: the player's take-off, unless one started within the guard.
    void JumpFinalAnimationEvent();
};
