#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/player/KeyEventHandler.h"

#include <limits>
#include <string>
#include <vector>

class ChallengeManager;
class CustomButton;
class GameInfoBar;
class InGameRotationButton;
class InGameStuntButton;
class JumpStartButton;
class PlayerWeaponSystem;
class RandomCoins;
class RunStartButton;
class StuntShopManager;
class UIHealthbar;

/// The heads-up display of a level: the controls before the run, while the run-jump is aimed, in
/// flight and in weapon mode; the info bar (level, lives, enemies, coins, health); the in-game menu;
/// a notification bar and the weapon-locked notice. Every frame it turns the held buttons into
/// torque and jump-direction input. Reached as `inGameCanvasController` of the CanvasManager.
class InGameCanvasController : public eng::Component, public ICloseEventHandler {
    FLIPFALL_COMPONENT(InGameCanvasController, eng::Component)
public:
    static constexpr float kRestartGuard = 0.5f;           // s after gameplay starts before Restart works
    static constexpr float kWeaponLockedShown = 2.0f;      // s the weapon-locked notice stays
    static constexpr float kNotificationFadeOut = 0.3f;    // s the notification bar takes to go
    static constexpr int kWeaponUnlockLevelID = 15;        // levelID from which the notice says "Can't use"
    static constexpr float kDefaultWeaponUseDelay = 10.0f; // s, when the player gives none

    eng::Ref<StuntShopManager> stuntsManager;                    // its loadout cells feed the stunt buttons
    std::vector<eng::Ref<InGameStuntButton>> inGameStuntButtons; // one per loadout cell, same order
    eng::Ref<eng::SceneObject> afterStartGroup;                  // controls shown during play
    eng::Ref<eng::SceneObject> beforeStartGroup;                 // before the run; FadeAlpha's default root
    eng::Ref<eng::SceneObject> jumpDirectionChooseGroup;         // during a run start
    eng::Ref<eng::SceneObject> playerWeaponGroup;                // in weapon mode
    eng::Ref<CustomButton> weaponRotateLeftButton;               // aim the player weapon
    eng::Ref<CustomButton> weaponRotateRightButton;
    eng::Ref<RunStartButton> runStartButton;
    eng::Ref<JumpStartButton> jumpStartButton;
    eng::Ref<eng::SceneObject> ungrabButton; // shown and hidden by the ragdoll while it holds on
    eng::Ref<ChallengeManager> challengeManager; // the current challenge's line
    eng::Ref<eng::SceneObject> gameMenuRoot;
    eng::Ref<GameInfoBar> gameInfoBar;
    eng::Ref<eng::SceneObject> infoBarGroup; // hidden while the outfit screen is open
    eng::Ref<UIHealthbar> playerHealthbar;
    eng::Ref<eng::Text> enemiesCountText;      // "remaining/total" (Killer)
    eng::Ref<eng::Text> lifesCountKillerText;  // "current/total"
    eng::Ref<eng::Text> lifesCountParkourText; // "current/total"
    eng::Ref<eng::SceneObject> killerInfoBarLayoutGroup;
    eng::Ref<eng::SceneObject> parkourInfoBarLayoutGroup;
    eng::Ref<eng::Text> moneyText;
    eng::Ref<InGameRotationButton> leftRotationButton; // turn the figure in the air
    eng::Ref<InGameRotationButton> rightRotationButton;
    eng::Ref<CustomButton> leftJumpDirectionButton; // turn the run-jump direction
    eng::Ref<CustomButton> rightJumpDirectionButton;
    eng::Ref<eng::Image> playerWeaponUseImage;                            // cooldown indicator, filled 0-1
    float lastPlayerWeaponUseTime = std::numeric_limits<float>::lowest(); // s, scaled clock; none yet
    eng::Ref<eng::SceneObject> playerWeaponActivationGroup;
    eng::Ref<eng::Text> weaponLockedNotification;
    eng::Ref<eng::Text> notificationBarText;
    eng::Ref<eng::SceneObject> notificationBarRoot;
    eng::Ref<RandomCoins> randomCoinsRect;              // the coin-reward roulette panel
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // left out of this display's fades
    float gamePlayStartTime = 0.0f;                     // s, scaled clock
    bool initialized = false;                           // event handlers registered
    eng::Ref<eng::Button> restartButton; // the soft restart; not pressable while a restart is refused

    static void Describe(eng::TypeBuilder<InGameCanvasController>& t);

    // --- Set-up and game events ------------------------------------------------------------------
    /// Shows the start control of the level's motion start type and the info bar of its game type;
    /// registers the event handlers once; refreshes the coins and sets the challenges up.
    void Initialize();
    void OnStartMotion();
    void OnStartGameplay();
    /// Back to the before-start state for a restart that keeps the scene.
    void LevelReset();

    // --- Info bar --------------------------------------------------------------------------------
    void UpdateMoneyText();
    void SetLifesCount(int current, int total);
    void SetEnemiesCount(int enemies, int totalEnemies);
    void ShowEnemiesCount(bool show);
    void SetHealthBarValue(float value);

    // --- Buttons ---------------------------------------------------------------------------------
    /// The run zone's jump, when the level has a run zone.
    void SendJumpInput();
    void HandleUngrabButtonClick();
    void ShowUngrabButton(bool show);
    void NextLevel();
    void RestartHard();
    void GotoMainMenu();
    void SkipLevel();
    /// A soft restart; ignored in the first half second of gameplay, and while the controller refuses
    /// one (the level has ended and its result screen is not up yet, or the level is being left).
    void Restart();
    /// True fades the in-game menu in; false does nothing (ExitMenu closes it).
    void ActivateInGameMenu(bool activate);
    void ExitMenu();
    /// The back key with no panel open over the display: closes the in-game menu when it is open (as
    /// its resume button does), else opens it.
    void CloseEvent() override;
    /// Starts weapon mode when the level allows it and the cooldown is over; otherwise shows the
    /// weapon-locked notice for 2 s.
    void ActivatePlayerWeapon();
    void DeactivatePlayerWeapon();
    void PlayerWeaponMenuClick();
    void CustomItemsMenuClick();
    void GetRandomCoinsReward();
    void PressOtherGameButton();

    // --- Used by other parts of the game -----------------------------------------------------------
    void ShowPlayerWeaponActivation(bool show);
    /// Weapon mode on (show) or off: swaps the play controls and the weapon controls; leaving starts
    /// the cooldown.
    void ShowPlayerWeaponGroup(bool show);
    void ResetWeaponRotationButtonStates();
    /// Each stunt button i takes the stunt of loadout cell i.
    void UpdateStuntsValues();
    void FadeCoinsRandomAlpha(bool show);
    /// Shows `text` for `timeDelay` s; a request while a notification shows is dropped.
    void ShowNotificationBar(std::string text, float timeDelay);
    /// Fades `targetRoot` (default: the before-start group) in over 0.2 s or out over 0.3 s, less
    /// `exceptions` (default: this display's own).
    void FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot = nullptr,
                   const std::vector<eng::Ref<eng::Graphic>>* exceptions = nullptr);

    void OnUpdate() override;

    /// The summed `direction` of the pressed in-air rotation buttons: 0 when none or both are held.
    int RotationInput() const;
    /// +1 while only the right jump-direction button is held, -1 for only the left, else 0.
    int JumpDirectionInput() const;

    /// The weapon cooldown of the scene's player (its `playerWeaponUseDelay`), s.
    float PlayerWeaponUseDelay() const;
    /// The weapon may start again: the cooldown since weapon mode was last left is over.
    bool WeaponCooldownOver() const;
    bool notificationShowing() const { return notificationRoutine.IsRunning(); }
    bool weaponLockedShowing() const { return weaponLockedRoutine.IsRunning(); }

private:
    /// FadeAlpha of a group the scene data may leave out: nothing when it is missing.
    void FadeGroup(bool inOrOut, eng::SceneObject* root);
    /// Lets a held button go as a lifted finger would: pointer exit, then pointer up.
    static void ReleaseButton(CustomButton* button);
    /// The scaled game clock, s.
    float Now() const;
    bool MotionStartIsRun() const;
    /// The scene player's weapon system, or none.
    static PlayerWeaponSystem* SceneWeaponSystem();

    eng::Routine WeaponLockedRoutine();
    eng::Routine NotificationRoutine(float timeDelay);

    eng::RoutineHandle weaponLockedRoutine;
    eng::RoutineHandle notificationRoutine;
};
