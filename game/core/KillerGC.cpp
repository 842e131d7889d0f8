/*
 * Runs a Killer level from scene creation to the result screen. OnCreate collects the enemies and
 * OnStart fills the display; each accepted enemy death then shrinks the list, and an empty list
 * leads to MakeWin. A player death leads to a loss instead. Both outcomes finish in EndLevel,
 * which chains two real-time delays, while RestartLevel either resets the running scene or reloads
 * it when the last life is spent.
 */
#include "game/core/KillerGC.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/combat/PlayerWeaponSystem.h"
#include "game/combat/StickmanEnemy.h"
#include "game/core/GameEvents.h"
#include "game/core/RoutineManager.h"
#include "game/effects/EffectsManager.h"
#include "game/player/CameraFollow.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanSkeletonUtils.h"
#include "game/ui/GameInfoBar.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/SceneTransitionCanvas.h"

#include <algorithm>
#include <string>

FLIPFALL_REGISTER_COMPONENT(KillerGC);

void KillerGC::Describe(eng::TypeBuilder<KillerGC>& t) {
    t.Operation("MakeWin", &KillerGC::MakeWin).Operation("OnWin", &KillerGC::OnWin);
}

void KillerGC::OnCreate() {
    GameControllerBase::OnCreate();
    enemies.clear();
    for (StickmanEnemy* enemy : engine().FindComponents<StickmanEnemy>())
        enemies.emplace_back(enemy);
    // Fixed here as the total for the display and the report; enemies.size() falls from it as
    // enemies die.
    startEnemiesCount = int(enemies.size());
    GameEvents::RegisterEvent(GameEvent::on_start_motion,
                              GameAction::Bind<KillerGC>(this, &KillerGC::OnStartMotion));
}

void KillerGC::OnStart() {
    if (InGameCanvasController* display = Display()) {
        display->SetEnemiesCount(int(enemies.size()), startEnemiesCount);
        display->ShowPlayerWeaponActivation(true);
        if (display->gameInfoBar)
            display->gameInfoBar->SetLevelInfo("Killer Mode " + std::to_string(levelID + 1));
    }
    // None when its template could not be loaded (the error is logged): the scene plays uncovered.
    if (SceneTransitionCanvas* overlay = SceneTransitionCanvas::instance()) overlay->DisableTransition();
    if (PlayerWeaponSystem* weapon = WeaponSystem()) {
        if (canUseWeapon)
            weapon->ShowWeapon();
        else
            weapon->HideWeapon();
    }
}

PlayerWeaponSystem* KillerGC::WeaponSystem() {
    StickmanPlayer* player = stickmanPlayer();
    return player ? player->playerWeaponSystem.Get() : nullptr;
}

void KillerGC::DeactivateWeapon() {
    if (PlayerWeaponSystem* weapon = WeaponSystem(); weapon && weapon->isActivatedWeapon)
        weapon->DeactivatePlayerWeapon();
}

void KillerGC::ShowEnemiesCount() {
    if (InGameCanvasController* display = Display())
        display->SetEnemiesCount(int(enemies.size()), startEnemiesCount);
}

void KillerGC::OnStartGameplay() {
    SetGameState(GameState::gameplay);
    if (canUseWeapon)
        if (PlayerWeaponSystem* weapon = WeaponSystem()) weapon->ShowPhysicsWeapon(true);
}

void KillerGC::OnPlayerDeath() {
    // When DecideResult returns false the death has no further effect: no camera move and no
    // second end sequence.
    if (!DecideResult(GameResult::lose)) return;
    if (CameraFollow* camera = CameraFollow::instance.Get()) camera->TempFollowPlayerDeath(stickmanPlayer());
    EndLevel(GameResult::lose, 1.5f);
}

void KillerGC::OnEnemyDeath(StickmanEnemy* enemy) {
    // Once a result stands or the scene is being left, deaths are ignored, so a late one can
    // neither pay a second win nor change the count.
    if (gameResult != GameResult::none || leavingScene()) return;
    const auto found = std::find_if(enemies.begin(), enemies.end(),
                                    [enemy](const eng::Ref<StickmanEnemy>& e) { return e.Raw() == enemy; });
    if (found != enemies.end()) enemies.erase(found);
    const PlayerWeaponSystem* weapon = WeaponSystem();
    // In weapon mode the camera is left alone; otherwise it briefly follows the dead enemy's
    // "spine1" limb. Any missing link on the way to that limb just skips the camera move.
    if (!(weapon && weapon->isActivatedWeapon) && enemy)
        if (CameraFollow* camera = CameraFollow::instance.Get()) {
            const StickmanPhysicsAnimation* driver = enemy->physicsAnimation.Get();
            const StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
            if (StickmanPhysicsLimb* spine1 =
                    ragdoll ? StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, "spine1") : nullptr)
                camera->TempFollowEnemyDeath(&spine1->transform());
        }
    // The count is still updated after a win because EndLevel hides the display only after
    // kEndDelay: with three enemies at the start, the last death shows 0 of 3.
    if (enemies.empty()) MakeWin();
    ShowEnemiesCount();
}

void KillerGC::MakeWin() {
    SetGameState(GameState::after_gameplay);
    SetGameResult(GameResult::win);
    // The reward is handled at once, before EndLevel's delays, so it does not depend on the result
    // screen being reached.
    OnWin(false);
    EndLevel(GameResult::win, 1.0f);
}

void KillerGC::EndLevel(GameResult result, float resultDelay) {
    RoutineManager* routines = RoutineManager::instance();
    // The delayed action can outlive this controller, so it holds a Ref and checks it instead of
    // capturing this. If the controller is gone, only the weapon step is skipped.
    const eng::Ref<KillerGC> self(this);
    routines->RunActionNonDeltaTime(
        [routines, self, result, resultDelay] {
            HideDisplay();
            if (KillerGC* gc = self.Get()) gc->DeactivateWeapon();
            // Scheduled from inside the first action, so the delays add up: a win shows its result
            // after 1.0 + 1.0 = 2 s, a loss after 1.0 + 1.5 = 2.5 s.
            routines->RunActionNonDeltaTime(
                [result] {
                    ShowResult(result, GameType::killer);
                    if (result == GameResult::lose) (void)RequestInterstitialAfter(kLoseAdvertDelay);
                },
                resultDelay);
        },
        kEndDelay);
}

void KillerGC::OnWin(bool showAdvert) {
    (void)showAdvert; // a Killer win never asks for an advert
    // The first key is this level's and the second is the one to open: id 4 gives "killer_level_4"
    // and "killer_level_5".
    PayLevelReward(kLevelKeyPrefix + std::to_string(levelData.id), kLevelKeyPrefix + std::to_string(levelData.id + 1));
    SendLevelFinish();
    OfferVote();
}

void KillerGC::OnSkipLevelResult(RewardedResult result) {
    if (result != RewardedResult::complete || leavingScene()) return;
    // The skipped level counts as a normal win, and this runs before the scene changes. On the
    // last level there is no next one, so the scene is reloaded.
    MakeWin();
    if (!CurrentLevelIsLast())
        NextLevel();
    else
        ReloadScene();
}

void KillerGC::RestartLevelHard() {
    PrepareSceneChange();
    // Loading the active scene by name starts the level anew, unlike RestartLevel, which normally
    // keeps the scene and its remaining enemies.
    LoadScene(engine().activeSceneName());
}

void KillerGC::RestartLevel() {
    if (!SoftRestartAllowed()) return; // the result screen still to come would cover the restart
    GameControllerBase::RestartLevel();
    // The post-decrement keeps the old value for the test. With 3 lives, livesBefore is 3, the
    // counter becomes 2 and the soft reset follows; with 1, the counter becomes 0 and the scene is
    // reloaded.
    const int livesBefore = playerLifesCount--;
    if (livesBefore == 1) {
        SceneTransitionCanvas::SayOnNextCover(kOutOfLivesText);
        ReloadScene();
        RequestInterstitial();
        return;
    }
    // From here on the scene stays loaded, so everything the attempt changed must be put back by
    // hand: weapon mode, game state, display, player and grab elements. The enemies list is
    // deliberately not refilled.
    DeactivateWeapon();
    SetGameState(GameState::before_start);
    if (InGameCanvasController* display = Display()) {
        display->LevelReset();
        display->SetLifesCount(playerLifesCount, maxPlayerLifesCount);
    }
    if (StickmanPlayer* player = stickmanPlayer()) player->ResetPlayer();
    EffectsManager::instance()->PlaySoundOnce("swoosh", SoundPlaySettings::Random(0.5f, 0.8f, 0.6f, 1.0f),
                                              0.1f);
    RestartGrabElements();
}

void KillerGC::GotoMainMenu() {
    LoadScene("menu");
}

void KillerGC::WriteReport(nlohmann::ordered_json& report) const {
    report["enemies"] = {{"alive", enemies.size()}, {"start", startEnemiesCount}};
}
