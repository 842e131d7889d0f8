#include "game/core/ParkourGC.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/core/RoutineManager.h"
#include "game/effects/EffectsManager.h"
#include "game/player/CameraFollow.h"
#include "game/player/StickmanPlayer.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/GameInfoBar.h"
#include "game/ui/GameResultCanvas.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/SceneTransitionCanvas.h"
#include "game/ui/VoteDialog.h"

FLIPFALL_REGISTER_COMPONENT(ParkourGC);

namespace {

InGameCanvasController* Display() {
    CanvasManager* canvases = CanvasManager::instance.Get();
    return canvases ? canvases->inGameCanvasController.Get() : nullptr;
}

void HideDisplay() {
    if (CanvasManager* canvases = CanvasManager::instance.Get()) canvases->ActivateInGameCanvas(false);
}

void ShowResult(GameResult result) {
    CanvasManager* canvases = CanvasManager::instance.Get();
    if (GameResultCanvas* screen = canvases ? canvases->gameResultCanvas.Get() : nullptr)
        screen->ShowGameResult(result, GameType::parkour);
}

// Adverts are requested here once they are part of the game; until then a request does nothing.
void RequestInterstitial() {}

} // namespace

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
    SceneTransitionCanvas::instance()->DisableTransition();
}

void ParkourGC::OnPlayerDeath() {
    if (gameResult != GameResult::none) return;
    SetGameState(GameState::after_gameplay);
    SetGameResult(GameResult::lose);
    if (CameraFollow* camera = CameraFollow::instance.Get())
        camera->TempFollowPlayerDeath(stickmanPlayer());
    RoutineManager* routines = RoutineManager::instance();
    routines->RunActionNonDeltaTime(
        [routines] {
            HideDisplay();
            routines->RunActionNonDeltaTime(
                [] {
                    ShowResult(GameResult::lose);
                    // One second later an interstitial is requested, outside the routine manager so
                    // that stopping its routines does not cancel it.
                    RequestInterstitial();
                },
                1.5f);
        },
        1.0f);
}

void ParkourGC::ReachFinish() {
    if (gameResult != GameResult::none) return;
    SetGameState(GameState::after_gameplay);
    SetGameResult(GameResult::win);
    OnWin(true);
    RoutineManager* routines = RoutineManager::instance();
    routines->RunActionNonDeltaTime(
        [routines] {
            HideDisplay();
            routines->RunActionNonDeltaTime([] { ShowResult(GameResult::win); }, 0.5f);
        },
        0.5f);
}

void ParkourGC::OnWin(bool showAdvert) {
    eng::Prefs& prefs = eng::Prefs::Current();
    const std::string key = kLevelKeyPrefix + std::to_string(levelData.id);
    firstPass = prefs.GetInt(key, 0) != 2;
    levelReward = firstPass ? levelData.firstReward : levelData.susequentReward;
    GameData* data = GameData::instance();
    data->money(data->money() + levelReward);
    prefs.SetInt(key, 2);
    const std::string nextKey = kLevelKeyPrefix + std::to_string(levelData.id + 1);
    if (prefs.GetInt(nextKey, 0) != 2) prefs.SetInt(nextKey, 1);
    prefs.Save();
    // The finished level is reported to analytics here once analytics are part of the game.

    CanvasManager* canvases = CanvasManager::instance.Get();
    VoteDialog* vote = canvases ? canvases->voteDialog.Get() : nullptr;
    if (vote && !vote->PlayerHasVoted() && levelID > 9) vote->ShowVoteDialog();
    else if (showAdvert) RequestInterstitial();
}

void ParkourGC::SkipLevel() {
    // The rewarded advert answers through OnSkipLevelResult once adverts are part of the game; until
    // then no advert is shown and nothing is skipped.
}

void ParkourGC::OnSkipLevelResult(RewardedResult result) {
    if (result != RewardedResult::complete) return;
    SetGameState(GameState::after_gameplay);
    SetGameResult(GameResult::win);
    OnWin(false);
    if (!CurrentLevelIsLast()) NextLevel();
    else ReloadLevel();
}

void ParkourGC::RestartLevelHard() {
    PrepareSceneChange();
    LoadScene(engine().activeSceneName());
    RequestInterstitial();
}

void ParkourGC::ReloadLevel() { ReloadScene(true); }

void ParkourGC::RestartLevel() {
    GameControllerBase::RestartLevel();
    const int livesBefore = playerLifesCount--;
    if (livesBefore == 1) {
        ReloadLevel();
        RequestInterstitial();
    } else {
        eng::Random& random = eng::Random::Global();
        SoundPlaySettings sound;
        sound.volume = random.Range(0.7f, 1.0f);
        sound.pitch = random.Range(0.6f, 1.0f);
        EffectsManager::instance()->PlaySoundOnce("swoosh", sound, 0.1f);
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

void ParkourGC::GotoMainMenu() { LoadScene("menu"); }
