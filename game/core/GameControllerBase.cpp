/*
 * Carries a level from creation to the change of scene. On creation it fills the lives, subscribes
 * to the start of gameplay and turns the scene name into a kind, a number and a record.
 * DecideResult accepts one outcome, ShowResult marks its screen as up, and LeaveScene stops the
 * shared services before loading the next scene. The result and the two private flags,
 * leavingScene_ and resultScreenShown_, decide which of these steps may still happen.
 */
#include "game/core/GameControllerBase.h"

#include <charconv>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/core/RoutineManager.h"
#include "game/core/RunZoneTrigger.h"
#include "game/effects/EffectsManager.h"
#include "game/level/Grab.h"
#include "game/level/Zipline.h"
#include "game/player/SlowmotionManager.h"
#include "game/player/StickmanPlayer.h"
#include "game/services/AdManager.h"
#include "game/services/MAnalytics.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameResultCanvas.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/SceneTransitionCanvas.h"
#include "game/ui/UIFader.h"
#include "game/ui/VoteDialog.h"

FLIPFALL_REGISTER_COMPONENT(GameControllerBase);

void GameControllerBase::Describe(eng::TypeBuilder<GameControllerBase>& t) {
    t.Field("gameType", &GameControllerBase::gameType)
        .Field("canUseWeapon", &GameControllerBase::canUseWeapon)
        .Field("maxPlayerLifesCount", &GameControllerBase::maxPlayerLifesCount, eng::FieldBound::positive)
        .Operation("SkipLevel", &GameControllerBase::SkipLevel)
        .Operation("NextLevel", &GameControllerBase::NextLevel)
        .Operation("GotoMainMenu", &GameControllerBase::GotoMainMenu)
        .Operation("RestartLevelHard", &GameControllerBase::RestartLevelHard)
        .Operation("RestartLevel", &GameControllerBase::RestartLevel)
        .Operation("ReachFinish", &GameControllerBase::ReachFinish)
        .Operation("OnPlayerDeath", &GameControllerBase::OnPlayerDeath);
}

GameControllerBase* GameControllerBase::instance() {
    // The cached reference is used while its controller lives; once it is gone, or if none was
    // found, the next call searches again. Callers must expect null when there is no engine or no
    // controller.
    if (GameControllerBase* live = _instance.Get()) return live;
    eng::Engine* engine = eng::Engine::CurrentIfAny();
    if (!engine) return nullptr;
    _instance = engine->FindComponent<GameControllerBase>();
    return _instance.Get();
}

RunZoneTrigger* GameControllerBase::runZoneTrigger() {
    if (!_runZoneTrigger) _runZoneTrigger = engine().FindComponent<RunZoneTrigger>();
    return _runZoneTrigger.Get();
}

StickmanPlayer* GameControllerBase::stickmanPlayer() {
    if (!_stickmanPlayer) {
        _stickmanPlayer = engine().FindComponent<StickmanPlayer>();
        // Publishes the search result even when it is empty, so StickmanPlayer::instance is
        // overwritten whenever the cached player is missing.
        StickmanPlayer::instance = _stickmanPlayer;
    }
    return _stickmanPlayer.Get();
}

void GameControllerBase::OnCreate() {
    InitBase();
    ReadLevel();
}

void GameControllerBase::InitBase() {
    (void)EffectsManager::instance(); // makes the effects service when the scene has none
    // IsFirstLife compares these two counts, so they have to start out equal.
    playerLifesCount = maxPlayerLifesCount;
    // OnStartGameplay is virtual, so the bound pointer runs a derived controller's override.
    // LeaveScene drops this subscription unless it is told to keep the events.
    GameEvents::RegisterEvent(GameEvent::on_start_gameplay,
                              GameAction::Bind<GameControllerBase>(this, &GameControllerBase::OnStartGameplay));
}

// Takes the text before the first underscore as the kind and the text up to the second one as the
// number: "Killer_12_b" gives 1 and 12. A name without an underscore is all kind and keeps number
// 0. The two parts are judged separately, so an unknown kind can still carry a valid number.
GameControllerBase::ParsedName GameControllerBase::ParseSceneName(const std::string& sceneName) {
    ParsedName parsed;
    const size_t first = sceneName.find('_');
    const std::string kind = sceneName.substr(0, first);
    if (first != std::string::npos) {
        const size_t second = sceneName.find('_', first + 1);
        const std::string number = sceneName.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                            : second - first - 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole piece must be a number: "3x" parses as 3 but stops before the end, so it is
        // rejected. Empty or overflowing text is rejected too, and levelID stays 0.
        if (ec == std::errc() && end == number.data() + number.size() && !number.empty())
            parsed.levelID = value;
        else
            eng::Log::Warning("Scene name '" + sceneName + "' has no level number");
    } else {
        eng::Log::Warning("Scene name '" + sceneName + "' has no level number");
    }
    parsed.levelType = kind == "Parkour" ? SerializedGameData::parkourLevelType
                       : kind == "Killer" ? SerializedGameData::killerLevelType
                                          : -1;
    return parsed;
}

std::string GameControllerBase::NextSceneName(const std::string& sceneName) {
    const ParsedName parsed = ParseSceneName(sceneName);
    // Anything after the number is dropped, so "Killer_12_b" leads to "Killer_13". A name without
    // a number counts as 0 and leads to 1; LeaveScene refuses the result if no such scene exists.
    return sceneName.substr(0, sceneName.find('_')) + "_" + std::to_string(parsed.levelID + 1);
}

void GameControllerBase::ReadLevel() {
    const ParsedName parsed = ParseSceneName(engine().activeSceneName());
    levelID = parsed.levelID;
    levelType = parsed.levelType;
    SerializedGameData* data = SerializedGameData::instance();
    // Without the data service the level gets a default record, so levelData never keeps values
    // from an earlier read.
    levelData = data ? data->GetLevelData(levelType, levelID) : LevelData{};
}

bool GameControllerBase::SoftRestartAllowed() const {
    return !leavingScene_ && (gameResult == GameResult::none || resultScreenShown_);
}

bool GameControllerBase::DecideResult(GameResult result) {
    // A death just after a win returns false here and leaves state and result alone, so a caller
    // can use the return value to run its end-of-level steps once.
    if (gameResult != GameResult::none || leavingScene_) return false;
    SetGameState(GameState::after_gameplay);
    SetGameResult(result);
    return true;
}

// Leaves leavingScene_ unset, so a LeaveScene or LoadScene call made afterwards is still accepted.
void GameControllerBase::PrepareSceneChange() {
    if (UIFader* fader = UIFader::InstanceIfExist()) fader->StopFade();
    if (SlowmotionManager* slowmotion = SlowmotionManager::InstanceIfExist()) slowmotion->StopSlowmotion();
    GameEvents::UnregisterAllEvents();
}

bool GameControllerBase::LeaveScene(const std::string& sceneName, bool keepEvents) {
    if (leavingScene_) return false;
    // Must come before the flag is set: otherwise a missing scene would leave the level marked as
    // being left, and every later scene change and soft restart would be refused.
    if (!SceneTransitionCanvas::SceneExists(sceneName)) return false;
    leavingScene_ = true;
    if (UIFader* fader = UIFader::InstanceIfExist()) fader->StopFade();
    if (SlowmotionManager* slowmotion = SlowmotionManager::InstanceIfExist()) slowmotion->StopSlowmotion();
    if (!keepEvents) GameEvents::UnregisterAllEvents();
    // Delayed actions still queued would otherwise run against a level that is going away.
    RoutineManager::instance()->StopAllRoutines();
    SceneTransitionCanvas::LoadScene(sceneName);
    return true;
}

bool GameControllerBase::ReloadScene() { return LeaveScene(engine().activeSceneName()); }

void GameControllerBase::NextLevel() { LeaveScene(NextSceneName(engine().activeSceneName())); }

void GameControllerBase::SkipLevel() {
    // Anything but a video watched to the end skips nothing; the player is told why nothing happened.
    auto answer = [self = eng::Ref<GameControllerBase>(this)](RewardedResult result) {
        GameControllerBase* gc = self.Get();
        if (!gc) return;
        if (result != RewardedResult::complete)
            if (DialogWindow* dialog = DialogWindow::instance.Get())
                dialog->ShowDefaultNotification(kNoSkipText, "OK", [] {});
        // Runs for failed and aborted videos as well, so an override must check for
        // RewardedResult::complete before it grants the skip.
        gc->OnSkipLevelResult(result);
    };
    Tavrin::Monetization::AdManager* ads = Tavrin::Monetization::AdManager::instance.Get();
    if (!ads) {
        // With no advert service the same answer runs at once, inside SkipLevel, so the player
        // still sees the notice.
        answer(RewardedResult::error);
        return;
    }
    Tavrin::Monetization::RewardedParams params;
    params.placement = kSkipLevelPlacement;
    params.callback = std::move(answer);
    (void)ads->ShowRewarded(std::move(params));
}

void GameControllerBase::PayLevelReward(const std::string& levelKey, const std::string& nextLevelKey) {
    eng::Prefs& prefs = eng::Prefs::Current();
    // The coins, the level's completion and the next level's unlock are one save: a kill keeps all
    // of them or none, never coins paid for a level that still waits to be won.
    eng::Prefs::Transaction win(prefs);
    // Read before the level is marked completed below; afterwards every win would look like a
    // repeat and pay the later reward. A key not yet stored counts as locked, hence as a first
    // pass.
    firstPass = prefs.GetInt(levelKey, SerializedGameData::lockedLevel) != SerializedGameData::completedLevel;
    levelReward = firstPass ? levelData.firstReward : levelData.susequentReward;
    GameData* data = GameData::instance();
    data->money(data->money() + levelReward);
    prefs.SetInt(levelKey, SerializedGameData::completedLevel);
    // Replaying an old level must not turn a next level that is already completed back into a
    // merely unlocked one.
    if (prefs.GetInt(nextLevelKey, SerializedGameData::lockedLevel) != SerializedGameData::completedLevel)
        prefs.SetInt(nextLevelKey, SerializedGameData::unlockedLevel);
    win.Commit();
}

bool GameControllerBase::OfferVote() const {
    CanvasManager* canvases = CanvasManager::instance.Get();
    VoteDialog* vote = canvases ? canvases->voteDialog.Get() : nullptr;
    // Level number 9 is still refused and 10 is the first to pass. No canvas manager or no dialog
    // also means false, so the caller can carry on as if the vote had been declined.
    if (!vote || vote->PlayerHasVoted() || levelID <= 9) return false;
    vote->ShowVoteDialog();
    return true;
}

InGameCanvasController* GameControllerBase::Display() {
    CanvasManager* canvases = CanvasManager::instance.Get();
    return canvases ? canvases->inGameCanvasController.Get() : nullptr;
}

void GameControllerBase::HideDisplay() {
    if (CanvasManager* canvases = CanvasManager::instance.Get()) canvases->ActivateInGameCanvas(false);
}

void GameControllerBase::ShowResult(GameResult result, GameType type) {
    // Set even when there is no result canvas to show, since SoftRestartAllowed would otherwise
    // stay false for good once a result is set.
    if (GameControllerBase* gc = instance()) gc->resultScreenShown_ = true;
    CanvasManager* canvases = CanvasManager::instance.Get();
    if (GameResultCanvas* screen = canvases ? canvases->gameResultCanvas.Get() : nullptr)
        screen->ShowGameResult(result, type);
}

void GameControllerBase::RequestInterstitial() {
    if (auto* ads = Tavrin::Monetization::AdManager::instance.Get()) ads->ShowInterstitial({});
}

// Static, and keeps nothing but the delay, so it touches no controller member after the wait and
// may outlast the level that started it.
eng::Task<void> GameControllerBase::RequestInterstitialAfter(float seconds) {
    eng::Task<void> wait = eng::Task<>::Delay(seconds);
    co_await wait;
    RequestInterstitial();
}

void GameControllerBase::SendLevelFinish() const {
    if (MAnalytics* analytics = MAnalytics::inst.Get()) analytics->Analytics_SendEvent_LevelFinish(engine().activeSceneName());
}

void GameControllerBase::RestartLevel() {
    // The base restart resets only the run zone and does nothing in scenes without one. It neither
    // asks SoftRestartAllowed nor changes playerLifesCount.
    if (RunZoneTrigger* zone = runZoneTrigger()) zone->LevelReset();
}

void GameControllerBase::RestartGrabElements() {
    auto restart = [](const eng::Component* element) {
        // Looks the interface up on the element's scene object, so the component that restarts may
        // be a different one from the rod or zipline itself; objects without one are skipped.
        if (ILevelRestartable* restartable = element->sceneObject().GetComponent<ILevelRestartable>())
            restartable->OnLevelRestart();
    };
    for (const Grab* rod : engine().FindComponents<Grab>())
        restart(rod);
    for (const Moonfold::Map::Zipline* zipline : engine().FindComponents<Moonfold::Map::Zipline>())
        restart(zipline);
}
