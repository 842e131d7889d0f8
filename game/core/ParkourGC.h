#pragma once

#include "game/core/GameControllerBase.h"

/// The controller of the Parkour levels ("Parkour_0" to "Parkour_19"): the player runs, takes off
/// from the run zone, performs stunts and must touch the finish. It pays and records wins, restarts
/// with lives, skips a level for a rewarded advert and returns to the menu. Its delays run in real
/// time, so slow motion does not stretch them.
class ParkourGC : public GameControllerBase {
    FLIPFALL_COMPONENT(ParkourGC, GameControllerBase)
public:
    static constexpr int parkourLevelsCount = 20;
    static constexpr const char* kLevelKeyPrefix = "parkour_level_";

    static void Describe(eng::TypeBuilder<ParkourGC>& t);

    void OnCreate() override;
    void OnStart() override;
    GameType GetGameType() const override { return GameType::parkour; }
    bool CurrentLevelIsLast() const override { return levelID > 18; }

    void OnStartMotion() {}
    void OnPlayerDeath() override;
    void ReachFinish() override;
    void RestartLevelHard() override;
    void RestartLevel() override;
    void GotoMainMenu() override;
    void OnEnemyDeath(StickmanEnemy* enemy) override { (void)enemy; }

    /// Pays the level's reward (first or later completion), marks it completed and opens the next.
    void OnWin(bool showAdvert);
    void OnLose() {}
    /// What a rewarded skip does with the advert's result: only `complete` wins and moves on.
    void OnSkipLevelResult(RewardedResult result) override;
};
