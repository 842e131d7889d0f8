#pragma once

#include "game/core/GameControllerBase.h"

/// The controller of the Killer levels ("Killer_0" to "Killer_29"). Enemies, wins and rewards join it
/// as the level's pieces arrive; for now it reads its level and counts its lives.
class KillerGC : public GameControllerBase {
    FLIPFALL_COMPONENT(KillerGC, GameControllerBase)
public:
    static constexpr int killerLevelsCount = 30;

    void OnCreate() override;
    GameType GetGameType() const override { return GameType::killer; }
    bool CurrentLevelIsLast() const override { return levelID > 28; }
    void OnStartMotion() {}
};
