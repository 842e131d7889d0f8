#include "game/core/ParkourGC.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Task.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/core/RoutineManager.h"
#include "game/effects/EffectsManager.h"
#include "game/player/CameraFollow.h"
#include "game/services/AdManager.h"
#include "game/services/MAnalytics.h"
#include "game/player/StickmanPlayer.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/DialogWindow.h"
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

using Tavrin::Monetization::AdManager;

void RequestInterstitial() {
    if (AdManager* ads = AdManager::instance.Get()) ads->ShowInterstitial({});
}

/// An interstitial `seconds` of real time from now. It waits as a task, not as a routine of the
/// routine manager, so that stopping the level's routines does not cancel it.
eng::Task<void> RequestInterstitialAfter(float seconds) {
    eng::Task<void> wait = eng::Task<>::Delay(seconds);
    co_await wait;
    RequestInterstitial();
}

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
                    (void)RequestInterstitialAfter(kLoseAdvertDelay);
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
    if (MAnalytics* analytics = MAnalytics::inst.Get()) analytics->Analytics_SendEvent_LevelFinish(engine().activeSceneName());

    CanvasManager* canvases = CanvasManager::instance.Get();
    VoteDialog* vote = canvases ? canvases->voteDialog.Get() : nullptr;
    if (vote && !vote->PlayerHasVoted() && levelID > 9) vote->ShowVoteDialog();
    else if (showAdvert) RequestInterstitial();
}

void ParkourGC::SkipLevel() {
    AdManager* ads = AdManager::instance.Get();
    if (!ads) {
        OnSkipLevelResult(RewardedResult::error);
        return;
    }
    Tavrin::Monetization::RewardedParams params;
    params.placement = kSkipLevelPlacement;
    params.callback = [self = eng::Ref<ParkourGC>(this)](RewardedResult result) {
        if (ParkourGC* gc = self.Get()) gc->OnSkipLevelResult(result);
    };
    (void)ads->ShowRewarded(std::move(params));
}

void ParkourGC::OnSkipLevelResult(RewardedResult result) {
    if (result != RewardedResult::complete) {
        // Nothing is skipped; the player is told why nothing happened.
        if (DialogWindow* dialog = DialogWindow::instance.Get())
            dialog->ShowDefaultNotification(kNoSkipText, "OK", [] {});
        return;
    }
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
        // The grab elements and ziplines go back to their first state here once they exist.
        GameEvents::TriggerEvent(GameEvent::on_restart);
    }
    RequestInterstitial();
}

void ParkourGC::GotoMainMenu() { LoadScene("menu"); }
