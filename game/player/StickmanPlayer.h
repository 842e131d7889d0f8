#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

/// The player's character: wires the touch inputs to the figure's moves, keeps its health and
/// resets it for a restart. One per level scene, published as `instance` by the game controller.
class StickmanPlayer : public eng::Component {
    FLIPFALL_COMPONENT(StickmanPlayer, eng::Component)
public:
    static inline eng::Ref<StickmanPlayer> instance;

    /// Take-off of a jump from position, from the twin's animation event.
    void JumpCallback();
};
