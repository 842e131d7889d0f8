/*
 * Drives a level's heads-up display: controls fade in and out as a level moves from waiting, to
 * aiming, to play and back, and button presses are passed on to the game controller, the run zone,
 * the player or its weapon system. Initialize sets up the start control and hooks the two start
 * events, whose handlers then swap the groups; LevelReset reverses those swaps and runs Initialize
 * again. OnUpdate polls held buttons and refreshes the weapon cooldown and restart button. Two
 * clock stamps, gamePlayStartTime and lastPlayerWeaponUseTime, gate restarts and weapon use.
 * References are tested before use, so a scene may leave parts out.
 */
#include "game/ui/InGameCanvasController.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/combat/PlayerWeaponSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/core/RunZoneTrigger.h"
#include "game/outfit/ShopStuntInventoryCell.h"
#include "game/outfit/StuntShopManager.h"
#include "game/player/CustomButton.h"
#include "game/player/InGameRotationButton.h"
#include "game/player/InGameStuntButton.h"
#include "game/player/JumpStartButton.h"
#include "game/player/RunStartButton.h"
#include "game/player/StickmanPlayer.h"
#include "game/progress/ChallengeManager.h"
#include "game/services/AdManager.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/ui/GameInfoBar.h"
#include "game/ui/RandomCoins.h"
#include "game/ui/UIFader.h"
#include "game/ui/UIHealthbar.h"
#include "game/ui/GameAddresses.h"
#include "game/ui/URIOpener.h"

#include <cmath>
#include <string>

FLIPFALL_REGISTER_COMPONENT(InGameCanvasController);

namespace {

// The static instance is consulted only when there is no controller. A controller that has no
// player yields null, with no second try through the instance, so callers must test the result.
StickmanPlayer* ScenePlayer() {
    GameControllerBase* gc = GameControllerBase::instance();
    return gc ? gc->stickmanPlayer() : StickmanPlayer::instance.Get();
}

// With no controller the type is none, which matches neither info bar layout: Initialize then
// leaves both layouts as they are and SetLifesCount writes nothing.
GameType SceneGameType() {
    const GameControllerBase* gc = GameControllerBase::instance();
    return gc ? gc->GetGameType() : GameType::none;
}

} // namespace

// Each string is given separately from the member pointer beside it, so renaming a member does not
// rename its entry. The operations take no argument or a single bool or float; methods with more,
// such as SetLifesCount, are not listed.
void InGameCanvasController::Describe(eng::TypeBuilder<InGameCanvasController>& t) {
    t.Field("stuntsManager", &InGameCanvasController::stuntsManager)
        .Field("inGameStuntButtons", &InGameCanvasController::inGameStuntButtons)
        .Field("afterStartGroup", &InGameCanvasController::afterStartGroup)
        .Field("beforeStartGroup", &InGameCanvasController::beforeStartGroup)
        .Field("jumpDirectionChooseGroup", &InGameCanvasController::jumpDirectionChooseGroup)
        .Field("playerWeaponGroup", &InGameCanvasController::playerWeaponGroup)
        .Field("weaponRotateLeftButton", &InGameCanvasController::weaponRotateLeftButton)
        .Field("weaponRotateRightButton", &InGameCanvasController::weaponRotateRightButton)
        .Field("runStartButton", &InGameCanvasController::runStartButton)
        .Field("jumpStartButton", &InGameCanvasController::jumpStartButton)
        .Field("ungrabButton", &InGameCanvasController::ungrabButton)
        .Field("challengeManager", &InGameCanvasController::challengeManager)
        .Field("gameMenuRoot", &InGameCanvasController::gameMenuRoot)
        .Field("gameInfoBar", &InGameCanvasController::gameInfoBar)
        .Field("infoBarGroup", &InGameCanvasController::infoBarGroup)
        .Field("playerHealthbar", &InGameCanvasController::playerHealthbar)
        .Field("enemiesCountText", &InGameCanvasController::enemiesCountText)
        .Field("lifesCountKillerText", &InGameCanvasController::lifesCountKillerText)
        .Field("lifesCountParkourText", &InGameCanvasController::lifesCountParkourText)
        .Field("killerInfoBarLayoutGroup", &InGameCanvasController::killerInfoBarLayoutGroup)
        .Field("parkourInfoBarLayoutGroup", &InGameCanvasController::parkourInfoBarLayoutGroup)
        .Field("moneyText", &InGameCanvasController::moneyText)
        .Field("leftRotationButton", &InGameCanvasController::leftRotationButton)
        .Field("rightRotationButton", &InGameCanvasController::rightRotationButton)
        .Field("leftJumpDirectionButton", &InGameCanvasController::leftJumpDirectionButton)
        .Field("rightJumpDirectionButton", &InGameCanvasController::rightJumpDirectionButton)
        .Field("playerWeaponUseImage", &InGameCanvasController::playerWeaponUseImage)
        .Field("lastPlayerWeaponUseTime", &InGameCanvasController::lastPlayerWeaponUseTime)
        .Field("playerWeaponActivationGroup", &InGameCanvasController::playerWeaponActivationGroup)
        .Field("weaponLockedNotification", &InGameCanvasController::weaponLockedNotification)
        .Field("notificationBarText", &InGameCanvasController::notificationBarText)
        .Field("notificationBarRoot", &InGameCanvasController::notificationBarRoot)
        .Field("randomCoinsRect", &InGameCanvasController::randomCoinsRect)
        .Field("fadeExceptions", &InGameCanvasController::fadeExceptions)
        .Field("gamePlayStartTime", &InGameCanvasController::gamePlayStartTime)
        .Field("initialized", &InGameCanvasController::initialized)
        .Field("restartButton", &InGameCanvasController::restartButton)
        .Operation("Initialize", &InGameCanvasController::Initialize)
        .Operation("LevelReset", &InGameCanvasController::LevelReset)
        .Operation("UpdateMoneyText", &InGameCanvasController::UpdateMoneyText)
        .Operation("ShowEnemiesCount", &InGameCanvasController::ShowEnemiesCount)
        .Operation("SetHealthBarValue", &InGameCanvasController::SetHealthBarValue)
        .Operation("SendJumpInput", &InGameCanvasController::SendJumpInput)
        .Operation("HandleUngrabButtonClick", &InGameCanvasController::HandleUngrabButtonClick)
        .Operation("ShowUngrabButton", &InGameCanvasController::ShowUngrabButton)
        .Operation("NextLevel", &InGameCanvasController::NextLevel)
        .Operation("RestartHard", &InGameCanvasController::RestartHard)
        .Operation("GotoMainMenu", &InGameCanvasController::GotoMainMenu)
        .Operation("SkipLevel", &InGameCanvasController::SkipLevel)
        .Operation("Restart", &InGameCanvasController::Restart)
        .Operation("ActivateInGameMenu", &InGameCanvasController::ActivateInGameMenu)
        .Operation("ExitMenu", &InGameCanvasController::ExitMenu)
        .Operation("ActivatePlayerWeapon", &InGameCanvasController::ActivatePlayerWeapon)
        .Operation("DeactivatePlayerWeapon", &InGameCanvasController::DeactivatePlayerWeapon)
        .Operation("PlayerWeaponMenuClick", &InGameCanvasController::PlayerWeaponMenuClick)
        .Operation("CustomItemsMenuClick", &InGameCanvasController::CustomItemsMenuClick)
        .Operation("GetRandomCoinsReward", &InGameCanvasController::GetRandomCoinsReward)
        .Operation("PressOtherGameButton", &InGameCanvasController::PressOtherGameButton)
        .Operation("ShowPlayerWeaponActivation", &InGameCanvasController::ShowPlayerWeaponActivation)
        .Operation("ShowPlayerWeaponGroup", &InGameCanvasController::ShowPlayerWeaponGroup)
        .Operation("ResetWeaponRotationButtonStates",
                   &InGameCanvasController::ResetWeaponRotationButtonStates)
        .Operation("UpdateStuntsValues", &InGameCanvasController::UpdateStuntsValues)
        .Operation("FadeCoinsRandomAlpha", &InGameCanvasController::FadeCoinsRandomAlpha);
}

// Narrowed to float to match the stored stamps. OnUpdate reads the engine clock directly as a
// double for the cooldown fill instead.
float InGameCanvasController::Now() const {
    return static_cast<float>(engine().time().time());
}

// False without a player, so the run-only fades are skipped then.
bool InGameCanvasController::MotionStartIsRun() const {
    const StickmanPlayer* player = ScenePlayer();
    return player && player->motionStartType == StickmanMotionStartType::run;
}

// The default stands in only for a missing player. A player's own value is returned as it is, zero
// included, which is why OnUpdate tests it before dividing.
float InGameCanvasController::PlayerWeaponUseDelay() const {
    const StickmanPlayer* player = ScenePlayer();
    return player ? player->playerWeaponUseDelay : kDefaultWeaponUseDelay;
}

// --- Set-up and game events ----------------------------------------------------------------------

void InGameCanvasController::Initialize() {
    // This runs again on every LevelReset. A start type other than these two switches on neither
    // control, and the control that is not chosen is left as it was, not switched off.
    if (const StickmanPlayer* player = ScenePlayer()) {
        switch (player->motionStartType) {
        case StickmanMotionStartType::run:
            if (RunStartButton* run = runStartButton.Get()) run->sceneObject().SetActive(true);
            break;
        case StickmanMotionStartType::jump_from_position:
            if (JumpStartButton* jump = jumpStartButton.Get()) {
                jump->sceneObject().SetActive(true);
                jump->Initialize();
            }
            break;
        }
    }

    // For these two game types exactly one layout ends up active: killer gives killer on and
    // parkour off, parkour the reverse. For other types neither layout is touched.
    const GameType type = SceneGameType();
    if (type == GameType::killer || type == GameType::parkour) {
        const bool killer = type == GameType::killer;
        if (eng::SceneObject* k = killerInfoBarLayoutGroup.Get()) k->SetActive(killer);
        if (eng::SceneObject* p = parkourInfoBarLayoutGroup.Get()) p->SetActive(!killer);
    }

    // LevelReset calls Initialize for every new attempt, so the registrations need this guard;
    // without it each restart would register the same handlers once more and one start event would
    // run them several times.
    if (!initialized) {
        GameEvents::RegisterEvent(
            GameEvent::on_start_motion,
            GameAction::Bind<InGameCanvasController>(this, &InGameCanvasController::OnStartMotion));
        GameEvents::RegisterEvent(
            GameEvent::on_start_gameplay,
            GameAction::Bind<InGameCanvasController>(this, &InGameCanvasController::OnStartGameplay));
        // The display lies under every panel: the back key reaches it when nothing else is open.
        KeyEventHandler::instance()->PushCloseEventHandler(this);
        initialized = true;
    }

    // Outside the guard on purpose of the call's reuse: coins and challenges are refreshed on
    // every reset, not just the first time.
    UpdateMoneyText();
    if (ChallengeManager* challenges = challengeManager.Get()) challenges->Init();
}

// For a run start the direction buttons come in here, while the figure is still running up, and
// OnStartGameplay takes them away again.
void InGameCanvasController::OnStartMotion() {
    FadeGroup(false, beforeStartGroup.Get());
    if (MotionStartIsRun()) FadeGroup(true, jumpDirectionChooseGroup.Get());
}

void InGameCanvasController::OnStartGameplay() {
    // Restart measures its guard time from this stamp. LevelReset does not clear it, so until the
    // next start it still holds the previous attempt's time.
    gamePlayStartTime = Now();
    // The run button goes only now, not in OnStartMotion, so it stays available during the run-up.
    if (MotionStartIsRun())
        if (RunStartButton* run = runStartButton.Get()) FadeGroup(false, &run->sceneObject());
    FadeGroup(true, afterStartGroup.Get());
    // Only a direction group that is showing is faded out; in a level with another start type it
    // was not brought in by OnStartMotion.
    if (eng::SceneObject* group = jumpDirectionChooseGroup.Get(); group && group->activeInHierarchy())
        FadeGroup(false, group);
}

// Undoes the fades of OnStartMotion and OnStartGameplay. Initialize comes before the start
// buttons' own LevelReset, so the jump control is already active and initialized when it is reset.
void InGameCanvasController::LevelReset() {
    FadeGroup(true, beforeStartGroup.Get());
    FadeGroup(false, afterStartGroup.Get());
    Initialize();
    if (JumpStartButton* jump = jumpStartButton.Get()) jump->LevelReset();
    if (RunStartButton* run = runStartButton.Get()) {
        run->LevelReset();
        // Initialize has made the button active, but OnStartGameplay also faded it out, so it
        // needs a fade in as well to be seen again.
        if (MotionStartIsRun()) {
            run->sceneObject().SetActive(true);
            FadeGroup(true, &run->sceneObject());
        }
    }
    // A direction button still held when the attempt ended is let go here; if it stayed pressed,
    // OnUpdate would go on turning the jump direction in the new attempt.
    ReleaseButton(leftJumpDirectionButton.Get());
    ReleaseButton(rightJumpDirectionButton.Get());
    if (GameInfoBar* bar = gameInfoBar.Get()) bar->PlayLifesReductionAnimation();
}

// --- Info bar ------------------------------------------------------------------------------------

void InGameCanvasController::UpdateMoneyText() {
    if (eng::Text* text = moneyText.Get()) text->text = GameData::instance()->GetFormatedMoneyText();
}

// The same string goes to whichever label belongs to the active layout: 2 of 3 lives reads "2/3".
// For other game types the value is dropped, not kept for later.
void InGameCanvasController::SetLifesCount(int current, int total) {
    const std::string count = std::to_string(current) + "/" + std::to_string(total);
    switch (SceneGameType()) {
    case GameType::parkour:
        if (eng::Text* text = lifesCountParkourText.Get()) text->text = count;
        break;
    case GameType::killer:
        if (eng::Text* text = lifesCountKillerText.Get()) text->text = count;
        break;
    default:
        break;
    }
}

// Written whatever the game type, for example "4/10" for 4 left of 10. Whether the label is
// visible is set apart from this, by ShowEnemiesCount.
void InGameCanvasController::SetEnemiesCount(int enemies, int totalEnemies) {
    if (eng::Text* text = enemiesCountText.Get())
        text->text = std::to_string(enemies) + "/" + std::to_string(totalEnemies);
}

void InGameCanvasController::ShowEnemiesCount(bool show) {
    if (eng::Text* text = enemiesCountText.Get()) text->sceneObject().SetActive(show);
}

void InGameCanvasController::SetHealthBarValue(float value) {
    if (UIHealthbar* bar = playerHealthbar.Get()) bar->SetValue(value);
}

// --- Buttons -------------------------------------------------------------------------------------

void InGameCanvasController::SendJumpInput() {
    // A missing controller and a level without a run zone both end as a null zone, and the press
    // is then ignored.
    GameControllerBase* gc = GameControllerBase::instance();
    if (RunZoneTrigger* zone = gc ? gc->runZoneTrigger() : nullptr) zone->GetJumpInput();
}

void InGameCanvasController::HandleUngrabButtonClick() {
    StickmanPlayer* player = ScenePlayer();
    if (!player) return;
    // The figure's ragdoll sits below the player's object.
    if (auto* ragdoll = player->sceneObject().GetComponentInChildren<StickmanPhysicsController>(true))
        ragdoll->Ungrab(false);
}

void InGameCanvasController::ShowUngrabButton(bool show) {
    FadeGroup(show, ungrabButton.Get());
}

void InGameCanvasController::NextLevel() {
    if (GameControllerBase* gc = GameControllerBase::instance()) gc->NextLevel();
}

void InGameCanvasController::RestartHard() {
    if (GameControllerBase* gc = GameControllerBase::instance()) gc->RestartLevelHard();
}

void InGameCanvasController::GotoMainMenu() {
    if (GameControllerBase* gc = GameControllerBase::instance()) gc->GotoMainMenu();
}

void InGameCanvasController::SkipLevel() {
    if (GameControllerBase* gc = GameControllerBase::instance()) gc->SkipLevel();
}

// The comparison includes the limit: with gameplay started at 12.0 s, a press at 12.5 s is still
// ignored and one at 12.6 s goes on to the next test.
void InGameCanvasController::Restart() {
    // A press that lands just as the jump takes off would throw the attempt away.
    if (Now() - gamePlayStartTime <= kRestartGuard) return;
    // The controller is asked again although OnUpdate already disables the button, because that
    // state is refreshed once a frame and this method can also be called without the button.
    GameControllerBase* gc = GameControllerBase::instance();
    if (gc && gc->SoftRestartAllowed()) gc->RestartLevel();
}

void InGameCanvasController::ActivateInGameMenu(bool activate) {
    if (activate) FadeGroup(true, gameMenuRoot.Get());
}

void InGameCanvasController::ExitMenu() {
    FadeGroup(false, gameMenuRoot.Get());
}

void InGameCanvasController::CloseEvent() {
    // A display faded out at the end of a level shows no menu.
    if (sceneObject().activeInHierarchy()) {
        // A missing menu takes the else branch, where FadeGroup ignores the null root, so the key
        // then has no visible effect.
        const eng::SceneObject* menu = gameMenuRoot.Get();
        if (menu && menu->activeSelf())
            ExitMenu();
        else
            ActivateInGameMenu(true);
    }
    // Done outside the visibility test, so a key press that arrives while the display is hidden
    // does not cost it its place for the next one.
    KeyEventHandler::instance()->PushCloseEventHandler(this);
}

// A press has three outcomes. Where the weapon is allowed and ready, it starts; where it is
// allowed but cooling down, the press is dropped silently; where it is not allowed, or there is no
// controller, the notice appears. The controls are not swapped here but in ShowPlayerWeaponGroup.
void InGameCanvasController::ActivatePlayerWeapon() {
    const GameControllerBase* gc = GameControllerBase::instance();
    if (gc && gc->canUseWeapon) {
        if (!WeaponCooldownOver()) return;
        if (PlayerWeaponSystem* weapon = SceneWeaponSystem()) weapon->ActivatePlayerWeapon1();
        return;
    }
    // One notice at a time: a second press neither restarts the fade nor extends the time shown.
    if (weaponLockedRoutine.IsRunning()) return;
    // The id is one lower than the level number in the text: id 14 gives "Unlocks at Level 16", id
    // 15 gives "Can't use weapon". The text is a literal, so it must be changed together with
    // kWeaponUnlockLevelID. Without a controller the id counts as 0.
    const int levelID = gc ? gc->levelID : 0;
    if (eng::Text* notice = weaponLockedNotification.Get())
        notice->text =
            levelID >= kWeaponUnlockLevelID ? "Can't use\nweapon" : "<size=20>Unlocks at</size>\nLevel 16";
    weaponLockedRoutine = StartRoutine(WeaponLockedRoutine());
}

// The reference is tested anew after the wait, since the label may be gone by then. The routine
// ends as the fade out begins, so a press during that fade can already start the next notice.
eng::Routine InGameCanvasController::WeaponLockedRoutine() {
    FadeGroup(true, weaponLockedNotification ? &weaponLockedNotification->sceneObject() : nullptr);
    co_await eng::WaitSeconds{kWeaponLockedShown};
    FadeGroup(false, weaponLockedNotification ? &weaponLockedNotification->sceneObject() : nullptr);
}

// Strictly greater: with weapon mode left at 100 s and a delay of 10 s, 110 s is still too early.
// The stamp starts at the lowest float, so the first use passes at once.
bool InGameCanvasController::WeaponCooldownOver() const {
    return double(Now()) > double(lastPlayerWeaponUseTime) + double(PlayerWeaponUseDelay());
}

// Neither the level's permission nor the cooldown is tested, so leaving weapon mode is not held
// back by them.
void InGameCanvasController::DeactivatePlayerWeapon() {
    if (PlayerWeaponSystem* weapon = SceneWeaponSystem()) weapon->DeactivatePlayerWeapon();
}

PlayerWeaponSystem* InGameCanvasController::SceneWeaponSystem() {
    const StickmanPlayer* player = ScenePlayer();
    return player ? player->playerWeaponSystem.Get() : nullptr;
}

void InGameCanvasController::PlayerWeaponMenuClick() {
    ShowNotificationBar("\"Player weapons\" system still WorkInProgress,\n it will be released beta v0.2.",
                        3);
}

void InGameCanvasController::CustomItemsMenuClick() {
    ShowNotificationBar("\"Custom items\" system still WorkInProgress,\n it will be released beta v0.4.", 3);
}

void InGameCanvasController::GetRandomCoinsReward() {
    auto* ads = Tavrin::Monetization::AdManager::instance.Get();
    if (!ads) return;
    Tavrin::Monetization::RewardedParams params;
    params.placement = "coinsReward";
    // The result arrives later, when the display may no longer exist, so the callback holds a Ref
    // and looks the display up again instead of keeping a raw pointer.
    params.callback = [self = eng::Ref<InGameCanvasController>(this)](RewardedResult result) {
        InGameCanvasController* display = self.Get();
        // Only a completed ad opens the coin panel; with any other result nothing is shown.
        if (!display || result != RewardedResult::complete) return;
        display->FadeCoinsRandomAlpha(true);
        if (RandomCoins* roulette = display->randomCoinsRect.Get()) roulette->GetCoinsValue();
    };
    (void)ads->ShowRewarded(std::move(params));
}

void InGameCanvasController::PressOtherGameButton() { URIOpener::OpenURI(GameAddresses::Get("promotedGame")); }

// --- Used by other parts of the game ---------------------------------------------------------------

void InGameCanvasController::ShowPlayerWeaponActivation(bool show) {
    if (eng::SceneObject* group = playerWeaponActivationGroup.Get()) group->SetActive(show);
}

// The two groups get opposite fades, so play controls and weapon controls trade places in a single
// call.
void InGameCanvasController::ShowPlayerWeaponGroup(bool show) {
    if (InGameRotationButton* left = leftRotationButton.Get())
        left->customButtonState = CustomButtonState::none;
    if (InGameRotationButton* right = rightRotationButton.Get())
        right->customButtonState = CustomButtonState::none;
    FadeGroup(!show, afterStartGroup.Get());
    FadeGroup(show, playerWeaponGroup.Get());
    // The cooldown counts from leaving, not from entering: left at 40 s with a 10 s delay, the
    // weapon is ready after 50 s. Each call with false sets the stamp again, even if weapon mode
    // was not on.
    if (!show) lastPlayerWeaponUseTime = Now();
}

// OnUpdate reads these buttons every frame, so one left pressed would go on turning the weapon the
// next time it is used.
void InGameCanvasController::ResetWeaponRotationButtonStates() {
    ReleaseButton(weaponRotateLeftButton.Get());
    ReleaseButton(weaponRotateRightButton.Get());
}

void InGameCanvasController::UpdateStuntsValues() {
    StuntShopManager* shop = stuntsManager.Get();
    if (!shop) return;
    // The shorter list sets the limit: with 4 buttons and 3 cells, buttons 0 to 2 are updated and
    // the last keeps the stunt it had.
    const size_t n = std::min(inGameStuntButtons.size(), shop->stuntCells.size());
    for (size_t i = 0; i < n; ++i) {
        InGameStuntButton* button = inGameStuntButtons[i].Get();
        const ShopStuntInventoryCell* cell = shop->stuntCells[i].Get();
        // An empty entry on either side skips that index only; later pairs keep their positions.
        if (button && cell) button->SetStunt(cell->currentCellStunt);
    }
}

void InGameCanvasController::FadeCoinsRandomAlpha(bool show) {
    // The reference is tested first because the panel's object is reached through it; a missing
    // panel becomes a null root, which FadeGroup ignores.
    FadeGroup(show, randomCoinsRect ? &randomCoinsRect->sceneObject() : nullptr);
}

void InGameCanvasController::ShowNotificationBar(std::string text, float timeDelay) {
    if (notificationRoutine.IsRunning()) return; // one at a time: the new text is dropped
    if (eng::Text* label = notificationBarText.Get()) label->text = std::move(text);
    FadeGroup(true, notificationBarRoot.Get());
    // The running routine is itself the lock tested at the top, so its handle must be stored.
    notificationRoutine = StartRoutine(NotificationRoutine(timeDelay));
}

eng::Routine InGameCanvasController::NotificationRoutine(float timeDelay) {
    co_await eng::WaitSeconds{timeDelay};
    FadeGroup(false, notificationBarRoot.Get());
    // Keeps the routine running while the bar fades, so new text cannot replace the old in a
    // half-faded bar. A 3 s notice therefore blocks others for 3.3 s.
    co_await eng::WaitSeconds{kNotificationFadeOut};
}

void InGameCanvasController::FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot,
                                       const std::vector<eng::Ref<eng::Graphic>>* exceptions) {
    // A null root means the before-start group here, not "nothing". A list passed in replaces
    // fadeExceptions and is not added to it. The 0.3 s fade out is the time kNotificationFadeOut
    // waits for, so the two must change together.
    UIFader::instance()->Fade(FadeSettings::Panel(targetRoot ? targetRoot : beforeStartGroup.Get(), inOrOut,
                                                  inOrOut ? UIFader::standartFadeInTime : 0.3f,
                                                  exceptions ? *exceptions : fadeExceptions));
}

// Without this test a missing group would fall through to FadeAlpha's default, and closing an
// absent menu, say, would fade out the start controls.
void InGameCanvasController::FadeGroup(bool inOrOut, eng::SceneObject* root) {
    if (root) FadeAlpha(inOrOut, root);
}

// Both events carry default pointer data, as there is no real finger behind them.
void InGameCanvasController::ReleaseButton(CustomButton* button) {
    if (!button) return;
    eng::PointerEventData released;
    button->OnPointerExit(released);
    button->OnPointerUp(released);
}

// --- Every frame -----------------------------------------------------------------------------------

int InGameCanvasController::RotationInput() const {
    // Held buttons add up, so directions of -1 and 1 pressed together cancel to 0. A missing
    // button counts as not pressed.
    const InGameRotationButton* left = leftRotationButton.Get();
    const InGameRotationButton* right = rightRotationButton.Get();
    return (left && left->isPressed ? left->direction : 0) +
           (right && right->isPressed ? right->direction : 0);
}

int InGameCanvasController::JumpDirectionInput() const {
    // Only the pressed state counts; every other state gives 0, as does a missing button.
    const auto held = [](const eng::Ref<CustomButton>& b) {
        return b && b->customButtonState == CustomButtonState::pressed ? 1 : 0;
    };
    return held(rightJumpDirectionButton) - held(leftJumpDirectionButton);
}

void InGameCanvasController::OnUpdate() {
    // Applied once for each frame in which the sum is not zero; releasing the buttons just stops
    // further calls.
    if (const int r = RotationInput(); r != 0)
        if (StickmanPlayer* player = ScenePlayer()) player->ApplyPhysicsTorque(static_cast<float>(r));

    if (PlayerWeaponSystem* weapon = SceneWeaponSystem()) {
        const auto held = [](const eng::Ref<CustomButton>& b) {
            return b && b->customButtonState == CustomButtonState::pressed ? 1 : 0;
        };
        // Unlike the torque and the jump direction, this is written even when it is 0. The weapon
        // system keeps the last value, so skipping zero would leave it turning after the button is
        // released.
        weapon->rotationDirection = held(weaponRotateRightButton) - held(weaponRotateLeftButton);
    }

    // Sent again every frame while one button is held, and only in a level with a run zone.
    if (const int d = JumpDirectionInput(); d != 0) {
        GameControllerBase* gc = GameControllerBase::instance();
        if (RunZoneTrigger* zone = gc ? gc->runZoneTrigger() : nullptr) zone->GetJumpDirectionRotation(d);
    }

    const float delay = PlayerWeaponUseDelay();
    const double now = engine().time().time();
    // Fills from 0 to 1 over the cooldown: left at 40 s with a 10 s delay, 42.5 s gives 0.25. The
    // test for a positive delay prevents a division by zero. Before the first use the stamp lies
    // far in the past, so the image is left alone.
    if (delay > 0.0f && now <= double(lastPlayerWeaponUseTime) + double(delay))
        if (eng::Image* fill = playerWeaponUseImage.Get())
            fill->fillAmount = static_cast<float>((now - double(lastPlayerWeaponUseTime)) / double(delay));

    if (eng::Button* restart = restartButton.Get()) {
        const GameControllerBase* gc = GameControllerBase::instance();
        // Checked every frame because the controller's answer changes as the level ends or is
        // left. Without a controller the button stays enabled.
        restart->interactable = !gc || gc->SoftRestartAllowed();
    }

    // The challenges have no update of their own here: they advance only while this display is
    // updated.
    if (ChallengeManager* challenges = challengeManager.Get()) challenges->Tick();
}
