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
    if (!EndLevel(GameResult::lose)) return;
    if (CameraFollow* camera = CameraFollow::instance.Get())
        camera->TempFollowPlayerDeath(stickmanPlayer());
    RoutineManager* routines = RoutineManager::instance();
    // The handle, not `this`: the routine manager outlives the level.
    const eng::Ref<ParkourGC> self(this);
    routines->RunActionNonDeltaTime(
        [self, routines] {
            HideDisplay();
            routines->RunActionNonDeltaTime(
                [self] {
                    if (ParkourGC* gc = self.Get()) gc->ShowResultScreen(GameResult::lose);
                    // One second later an interstitial is requested, outside the routine manager so
                    // that stopping its routines does not cancel it.
                    RequestInterstitial();
                },
                1.5f);
        },
        1.0f);
}

void ParkourGC::ReachFinish() {
    if (!EndLevel(GameResult::win)) return;
    OnWin(true);
    RoutineManager* routines = RoutineManager::instance();
    const eng::Ref<ParkourGC> self(this);
    routines->RunActionNonDeltaTime(
        [self, routines] {
            HideDisplay();
            routines->RunActionNonDeltaTime(
                [self] {
                    if (ParkourGC* gc = self.Get()) gc->ShowResultScreen(GameResult::win);
                },
                0.5f);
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

void ParkourGC::GotoMainMenu() {
    // The event bus is left as it is: the menu clears it itself before it opens a level.
    LeaveScene(kMenuScene, true);
}
