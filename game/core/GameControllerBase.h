#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "game/core/SerializedGameData.h"
#include "game/services/RewardedResult.h"

class InGameCanvasController;
class StickmanEnemy;
class StickmanPlayer;
class RunZoneTrigger;

enum class GameType : int32_t { none = 0, parkour = 1, killer = 2 };
enum class GameState : int32_t { before_start = 0, starting_motion = 1, gameplay = 2, after_gameplay = 3 };
enum class GameResult : int32_t { none = 0, win = 1, lose = 2 };

template <>
struct eng::EnumNames<GameType> {
    static constexpr std::array<std::pair<GameType, const char*>, 3> entries{{
        {GameType::none, "none"}, {GameType::parkour, "parkour"}, {GameType::killer, "killer"}}};
};
template <>
struct eng::EnumNames<GameState> {
    static constexpr std::array<std::pair<GameState, const char*>, 4> entries{{
        {GameState::before_start, "before_start"},
        {GameState::starting_motion, "starting_motion"},
        {GameState::gameplay, "gameplay"},
        {GameState::after_gameplay, "after_gameplay"}}};
};
template <>
struct eng::EnumNames<GameResult> {
    static constexpr std::array<std::pair<GameResult, const char*>, 3> entries{{
        {GameResult::none, "none"}, {GameResult::win, "win"}, {GameResult::lose, "lose"}}};
};

/// Level elements that go back to their first state on a soft restart.
class ILevelRestartable {
public:
    virtual ~ILevelRestartable() = default;
    virtual void OnLevelRestart() = 0;
};

/// The one controller of every scene: game state, result and kind, the level's number and record
/// read from the scene name, the player's lives and the scene changes.
class GameControllerBase : public eng::Component {
    FLIPFALL_COMPONENT(GameControllerBase, eng::Component)
public:
    static constexpr const char* kMenuScene = "menu";
    /// On the cover when the soft restart that spends the last life loads the level afresh.
    static constexpr const char* kOutOfLivesText = "Out of lives: the level starts over";
    static inline eng::Ref<GameControllerBase> _instance;

    GameState gameState = GameState::before_start;
    GameResult gameResult = GameResult::none; // set once per level by the first death, finish or win
    GameType gameType = GameType::none;
    bool canUseWeapon = false;     // the weapon mode is allowed in this level
    int levelID = 0;               // the number in the scene name
    int levelType = -1;            // 0 Parkour, 1 Killer, -1 anything else
    LevelData levelData;           // the level's record
    int maxPlayerLifesCount = 3;   // lives per level
    int playerLifesCount = 3;      // lives left
    int levelReward = 0;           // coins paid by the last win
    bool firstPass = false;        // the last win was the level's first completion

    static void Describe(eng::TypeBuilder<GameControllerBase>& t);

    /// The scene's controller (found on first access, of any kind).
    static GameControllerBase* instance();

    /// The scene's run zone, found on first use; null in scenes without one.
    virtual RunZoneTrigger* runZoneTrigger();
    /// The player character, found on first use and published as its `instance`; null when absent.
    virtual StickmanPlayer* stickmanPlayer();

    void OnCreate() override;
    void OnStart() override {}
    void OnUpdate() override {}

    static constexpr const char* kSkipLevelPlacement = "skip-level";
    static constexpr float kLoseAdvertDelay = 1.0f; // s of real time from the lose screen to its advert
    static constexpr const char* kNoSkipText = "No video was watched to the end, so the level is not skipped.";

    /// The display's skip: a rewarded advert with the placement "skip-level", whose result goes to
    /// OnSkipLevelResult; when it is not a video watched to the end, the dialog says so.
    virtual void SkipLevel();
    /// What a rewarded skip does with the advert's result; the level controllers win and move on.
    virtual void OnSkipLevelResult(RewardedResult result) { (void)result; }
    virtual void SetGameType(GameType type) { gameType = type; }
    virtual GameType GetGameType() const { return gameType; }
    virtual bool CurrentLevelIsLast() const { return true; }
    virtual void SetGameResult(GameResult result) { gameResult = result; }
    virtual GameResult GetGameResult() const { return gameResult; }
    virtual void SetGameState(GameState state) { gameState = state; }
    virtual GameState GetGameState() const { return gameState; }
    /// True until the first soft restart.
    virtual bool IsFirstLife() const { return playerLifesCount == maxPlayerLifesCount; }
    virtual void NextLevel();
    virtual void GotoMainMenu() {}
    virtual void RestartLevelHard() {}
    virtual void RestartLevel();
    virtual void OnStartGameplay() { SetGameState(GameState::gameplay); }
    virtual void OnPlayerDeath() {}
    virtual void OnEnemyDeath(StickmanEnemy* enemy) { (void)enemy; }
    virtual void ReachFinish() {}

    /// Kind and number from a level scene name: "Parkour_3" gives 0 and 3, "Killer_12" 1 and 12.
    struct ParsedName {
        int levelType = -1;
        int levelID = 0;
    };
    static ParsedName ParseSceneName(const std::string& sceneName);
    /// "Killer_12" -> "Killer_13".
    static std::string NextSceneName(const std::string& sceneName);

    /// Nothing more of this level happens once it is being left: a scene change has begun.
    bool leavingScene() const { return leavingScene_; }
    /// The result screen of this level's result is up (only from then on may a set result be soft
    /// restarted, so that the restart is never covered by the screen still to come).
    bool resultScreenShown() const { return resultScreenShown_; }
    /// A soft restart is possible now: the level is not being left, and either no result is set or
    /// its result screen is already up.
    bool SoftRestartAllowed() const;

    /// The scene's in-game display, or none.
    static InGameCanvasController* Display();
    static void HideDisplay();
    /// Fades in the result screen of `result` for `type`; the scene's controller then knows it is up.
    static void ShowResult(GameResult result, GameType type);
    /// An interstitial advert with default parameters, shown if its cooldown has passed.
    static void RequestInterstitial();
    /// The same `seconds` of real time from now. It waits as a task, not as a routine of the routine
    /// manager, so that stopping the level's routines does not cancel it.
    static eng::Task<void> RequestInterstitialAfter(float seconds);

protected:
    eng::Ref<RunZoneTrigger> _runZoneTrigger;
    eng::Ref<StickmanPlayer> _stickmanPlayer;

    /// Steps 1 to 3 of the controller's creation (the menu's controller stops there).
    void InitBase();
    /// Reads the level's kind, number and record from the active scene's name.
    void ReadLevel();
    /// The level ends: `after_gameplay` with `result`. False (and nothing changes) when a result is
    /// already set or the level is being left: the first death, finish or win decides the level.
    bool DecideResult(GameResult result);
    /// Stops the fader and the slow motion, then clears the event bus: what a scene change away from
    /// this level does first (LeaveScene does it all; this is for callers that load the scene after).
    void PrepareSceneChange();
    /// Leaves this level for `sceneName` so that nothing of it fires in the next scene: stops the
    /// fader, the slow motion and every delayed action of the routine manager (the result screen
    /// still to come among them), clears the event bus unless `keepEvents`, and loads the scene
    /// through the transition overlay. A scene that does not exist is not left for: the level goes on
    /// as it was and the error names the missing scene. A second call while leaving does nothing.
    /// Returns whether the scene change began.
    bool LeaveScene(const std::string& sceneName, bool keepEvents = false);
    /// LeaveScene for `sceneName` with the event bus as it is (a caller that clears it has done so).
    bool LoadScene(const std::string& sceneName) { return LeaveScene(sceneName, true); }
    /// Leaves this level for the same scene, loaded afresh.
    bool ReloadScene();
    /// The soft restart's reset of the grab elements: for every rod, then every zipline, the
    /// level-restartable component of its object goes back to its first state.
    void RestartGrabElements();
    /// Pays a win: the first reward when the level under `levelKey` is not completed yet, else the
    /// later one; marks it completed and unlocks the level of `nextLevelKey`. Coins and level states
    /// go into the store in one save.
    void PayLevelReward(const std::string& levelKey, const std::string& nextLevelKey);
    /// The vote dialog from the eleventh level on, once, for a player who has not voted; true when it
    /// was opened.
    bool OfferVote() const;
    /// The analytics event of a finished level, named after the active scene.
    void SendLevelFinish() const;

private:
    bool leavingScene_ = false;
    bool resultScreenShown_ = false;
};
