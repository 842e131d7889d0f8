#include "game/core/ParkourGC.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/core/GameEvents.h"
#include "game/core/RoutineManager.h"
#include "game/effects/EffectsManager.h"
#include "game/player/CameraFollow.h"
#include "game/player/StickmanPlayer.h"
#include "game/ui/GameInfoBar.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/SceneTransitionCanvas.h"

FLIPFALL_REGISTER_COMPONENT(ParkourGC);

void ParkourGC::Describe(eng::TypeBuilder<ParkourGC>& t) {
    t.Operation("OnWin", &ParkourGC::OnWin);
}

void ParkourGC::OnCreate() {
    GameControllerBase::OnCreate();
    GameEvents::RegisterEvent(GameEvent::on_start_motion, GameAction::Bind<ParkourGC>(this, &ParkourGC::OnStartMotion));
}

void ParkourGC::OnStart() {
    if (InGameCanvasController* display = Display()) {
        display->ShowPlayerWeaponActivation(false);
        if (display->gameInfoBar) display->gameInfoBar->SetLevelInfo("Parkour Mode " + std::to_string(levelID + 1));
    }
    // None when its template could not be loaded (the error is logged): the level plays uncovered.
    if (SceneTransitionCanvas* overlay = SceneTransitionCanvas::instance()) overlay->DisableTransition();
}

void ParkourGC::OnPlayerDeath() {
    if (!DecideResult(GameResult::lose)) return;
    if (CameraFollow* camera = CameraFollow::instance.Get())
        camera->TempFollowPlayerDeath(stickmanPlayer());
    RoutineManager* routines = RoutineManager::instance();
    routines->RunActionNonDeltaTime(
        [routines] {
            HideDisplay();
            routines->RunActionNonDeltaTime(
                [] {
                    ShowResult(GameResult::lose, GameType::parkour);
                    (void)RequestInterstitialAfter(kLoseAdvertDelay);
                },
                1.5f);
        },
        1.0f);
}

void ParkourGC::ReachFinish() {
    if (!DecideResult(GameResult::win)) return;
    OnWin(true);
    RoutineManager* routines = RoutineManager::instance();
    routines->RunActionNonDeltaTime(
        [routines] {
            HideDisplay();
            routines->RunActionNonDeltaTime([] { ShowResult(GameResult::win, GameType::parkour); }, 0.5f);
        },
        0.5f);
}

void ParkourGC::OnWin(bool showAdvert) {
    PayLevelReward(kLevelKeyPrefix + std::to_string(levelData.id), kLevelKeyPrefix + std::to_string(levelData.id + 1));
    SendLevelFinish();
    if (!OfferVote() && showAdvert) RequestInterstitial();
}

void ParkourGC::OnSkipLevelResult(RewardedResult result) {
    // A skip also wins a level already lost (the lose screen offers it), but not one being left.
    if (result != RewardedResult::complete || leavingScene()) return;
    SetGameState(GameState::after_gameplay);
    SetGameResult(GameResult::win);
    OnWin(false);
    if (!CurrentLevelIsLast()) NextLevel();
    else ReloadScene();
}

void ParkourGC::RestartLevelHard() {
    if (ReloadScene()) RequestInterstitial();
}

void ParkourGC::RestartLevel() {
    // A restart in the moments between the end of the level and its result screen would be covered
    // by that screen; the restart buttons wait for it.
    if (!SoftRestartAllowed()) return;
    GameControllerBase::RestartLevel();
    const int livesBefore = playerLifesCount--;
    if (livesBefore == 1) {
        SceneTransitionCanvas::SayOnNextCover(kOutOfLivesText);
        ReloadScene();
        RequestInterstitial();
    } else {
        EffectsManager::instance()->PlaySoundOnce("swoosh", SoundPlaySettings::Random(0.7f, 1.0f, 0.6f, 1.0f), 0.1f);
        SetGameState(GameState::before_start);
        if (InGameCanvasController* display = Display()) {
            display->LevelReset();
            display->SetLifesCount(playerLifesCount, maxPlayerLifesCount);
        }
        if (StickmanPlayer* player = stickmanPlayer()) player->ResetPlayer();
        RestartGrabElements();
        GameEvents::TriggerEvent(GameEvent::on_restart);
    }
    RequestInterstitial();
}

void ParkourGC::GotoMainMenu() {
    // The event bus is left as it is: the menu clears it itself before it opens a level.
    LeaveScene(kMenuScene, true);
}
