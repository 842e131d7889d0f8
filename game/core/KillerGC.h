#pragma once

#include "engine/core/Ref.h"
#include "game/core/GameControllerBase.h"
#include "game/core/IReportSection.h"

#include <vector>

class PlayerWeaponSystem;

/// The controller of the Killer levels ("Killer_0" to "Killer_29"): the player launches the figure
/// into enemy stick figures and wins when every enemy present at the start is dead. It counts the
/// enemies on the display, pays and records wins, restarts with lives (dead enemies stay dead), skips
/// a level for a rewarded advert and allows the weapon mode where the level does. Its delays run in
/// real time, so slow motion does not stretch them.
class KillerGC : public GameControllerBase, public IReportSection {
    FLIPFALL_COMPONENT(KillerGC, GameControllerBase)
public:
    static constexpr int killerLevelsCount = 30;
    static constexpr const char* kLevelKeyPrefix = "killer_level_";
    static constexpr float kEndDelay = 1.0f; // s of real time from the end of play to hiding the display

    std::vector<eng::Ref<StickmanEnemy>> enemies; // still alive, in the scene's order
    int startEnemiesCount = 0;                    // at creation

    static void Describe(eng::TypeBuilder<KillerGC>& t);

    void OnCreate() override;
    void OnStart() override;
    GameType GetGameType() const override { return GameType::killer; }
    bool CurrentLevelIsLast() const override { return levelID > 28; }

    void OnStartMotion() {}
    void OnStartGameplay() override;
    void OnPlayerDeath() override;
    void OnEnemyDeath(StickmanEnemy* enemy) override;
    void OnSkipLevelResult(RewardedResult result) override;
    void RestartLevelHard() override;
    void RestartLevel() override;
    void GotoMainMenu() override;

    /// Ends the level as won: pays, then hides the display and shows the result screen.
    void MakeWin();
    /// Pays the level's reward (first or later completion), marks it completed and opens the next.
    void OnWin(bool showAdvert);
    void OnLose() {}

    /// "enemies": {"alive", "start"}.
    void WriteReport(nlohmann::ordered_json& report) const override;

private:
    /// The player's weapon system, or none.
    PlayerWeaponSystem* WeaponSystem();
    /// Leaves the weapon mode if it is on.
    void DeactivateWeapon();
    void ShowEnemiesCount();
    /// `kEndDelay` s after the end the display goes and the weapon mode ends; `resultDelay` s later
    /// the result screen shows.
    void EndLevel(GameResult result, float resultDelay);
};
