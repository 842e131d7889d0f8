#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

/// The take-off zone at the end of a Parkour runway: slow motion and the aimed run jump.
class RunZoneTrigger : public eng::Component {
    FLIPFALL_COMPONENT(RunZoneTrigger, eng::Component)
public:
    /// Collects the player's feet again and forgets what was detected; the state stays.
    void LevelReset() {}
};
