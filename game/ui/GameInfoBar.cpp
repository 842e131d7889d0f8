/*
 * Writes the level's name to a label and plays the life-lost animation that fits the current game
 * type, doing nothing where the label, animator or controller is absent.
 */
#include "game/ui/GameInfoBar.h"

#include "game/core/GameControllerBase.h"

FLIPFALL_REGISTER_COMPONENT(GameInfoBar);

void GameInfoBar::Describe(eng::TypeBuilder<GameInfoBar>& t) {
    t.Field("animator", &GameInfoBar::animator)
        .Field("levelInfoText", &GameInfoBar::levelInfoText)
        .Operation("SetLevelInfo", &GameInfoBar::SetLevelInfo)
        .Operation("PlayLifesReductionAnimation", &GameInfoBar::PlayLifesReductionAnimation);
}

void GameInfoBar::SetLevelInfo(std::string text) {
    if (eng::Text* label = levelInfoText.Get()) label->text = std::move(text);
}

void GameInfoBar::PlayLifesReductionAnimation() {
    const GameControllerBase* gc = GameControllerBase::instance();
    eng::Animator* anim = animator.Get();
    if (!gc || !anim) return;
    // The state names must match those in the animator; a new game type plays nothing until it
    // gets its own case.
    switch (gc->GetGameType()) {
    case GameType::parkour:
        anim->Play("lifesReductionParkour");
        break;
    case GameType::killer:
        anim->Play("lifesReductionKiller");
        break;
    default:
        break;
    }
}
