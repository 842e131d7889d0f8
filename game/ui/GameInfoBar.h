#pragma once

#include "engine/animation/Animator.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

#include <string>

/// The level's name on the info bar, and the little animation that marks a lost life.
class GameInfoBar : public eng::Component {
    FLIPFALL_COMPONENT(GameInfoBar, eng::Component)
public:
    eng::Ref<eng::Animator> animator; // holds "lifesReductionParkour" and "lifesReductionKiller"
    eng::Ref<eng::Text> levelInfoText;

    static void Describe(eng::TypeBuilder<GameInfoBar>& t);

    /// "Parkour Mode 3" and the like.
    void SetLevelInfo(std::string text);
    /// Plays the lives-lost animation of the scene's game type; nothing outside Parkour and Killer.
    void PlayLifesReductionAnimation();
};
