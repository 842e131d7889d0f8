#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

/// Marks a level object the player's figure may interact with; it carries no data and no behaviour.
class LevelInteractable : public eng::Component {
    FLIPFALL_COMPONENT(LevelInteractable, eng::Component)
};
