#pragma once

#include "game/core/GameControllerBase.h"

/// The controller of the Parkour levels ("Parkour_0" to "Parkour_19"). The run, the finish and the
/// rewards join it as the level's pieces arrive; for now it reads its level and counts its lives.
class ParkourGC : public GameControllerBase {
    FLIPFALL_COMPONENT(ParkourGC, GameControllerBase)
public:
    static constexpr int parkourLevelsCount = 20;

    void OnCreate() override;
    GameType GetGameType() const override { return GameType::parkour; }
    bool CurrentLevelIsLast() const override { return levelID > 18; }
    void OnStartMotion() {}
};
