/*
 * Connects a scene's screen panels to the game through one published hub. Creation runs
 * Initialize, which publishes the hub and its dialog, loads the loadout and sets up the in-game
 * display; OnStart then fills that display from the game controller. The Activate methods pass an
 * open-or-close flag on to the panel concerned, and those for the abilities, outfit and skin
 * panels ask MayOpenPanels before opening. Panel references are resolved at the moment of use and
 * skipped when empty, so a scene may have just some of them.
 */
#include "game/ui/CanvasManager.h"

#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/outfit/OutfitCanvasManager.h"
#include "game/outfit/StuntShopManager.h"
#include "game/player/RunStartButton.h"
#include "game/player/StickmanPlayer.h"
#include "game/progress/AbilitiesCanvas.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameResultCanvas.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/VoteDialog.h"

FLIPFALL_REGISTER_COMPONENT(CanvasManager);

void CanvasManager::Describe(eng::TypeBuilder<CanvasManager>& t) {
    t.Field("inGameCanvasController", &CanvasManager::inGameCanvasController)
        .Field("stuntShopManager", &CanvasManager::stuntShopManager)
        .Field("skinCanvasManager", &CanvasManager::skinCanvasManager)
        .Field("outfitCanvasManager", &CanvasManager::outfitCanvasManager)
        .Field("gameResultCanvas", &CanvasManager::gameResultCanvas)
        .Field("abilitiesCanvas", &CanvasManager::abilitiesCanvas)
        .Field("voteDialog", &CanvasManager::voteDialog)
        .Field("dialogWindow", &CanvasManager::dialogWindow)
        .Field("stuntIcons", &CanvasManager::stuntIcons)
        .Operation("ActivateInGameCanvas", &CanvasManager::ActivateInGameCanvas)
        .Operation("ActivateAbilitiesCanvas", &CanvasManager::ActivateAbilitiesCanvas)
        .Operation("ActivateOutfitCanvasManager", &CanvasManager::ActivateOutfitCanvasManager)
        .Operation("ActivateStuntShopManager", &CanvasManager::ActivateStuntShopManager)
        .Operation("ActivateSkinCanvasManager", &CanvasManager::ActivateSkinCanvasManager);
}

void CanvasManager::Initialize() {
    instance = this;
    // A dialog named in the scene data wins; the search runs only when that reference is empty.
    if (!dialogWindow) dialogWindow = engine().FindComponent<DialogWindow>(true);
    // Assigned even when no dialog was found, so the shared reference then no longer points at an
    // earlier scene's window.
    DialogWindow::instance = dialogWindow;
    eng::UiSystem::Of(engine()).dragThreshold = kDragThreshold;
    // The loadout is read first, so the display's own setup below runs with it already loaded.
    if (StuntShopManager* shop = stuntShopManager.Get()) shop->LoadData();
    if (InGameCanvasController* hud = inGameCanvasController.Get()) hud->Initialize();
}

void CanvasManager::OnStart() {
    InGameCanvasController* hud = inGameCanvasController.Get();
    const GameControllerBase* gc = GameControllerBase::instance();
    if (!hud || !gc) return;
    // Only the enemy counter depends on the game type: hidden in parkour, shown in killer, left as
    // it is otherwise. The lives below are set for every type.
    switch (gc->GetGameType()) {
    case GameType::parkour:
        hud->ShowEnemiesCount(false);
        break;
    case GameType::killer:
        hud->ShowEnemiesCount(true);
        break;
    default:
        break;
    }
    hud->SetLifesCount(gc->playerLifesCount, gc->maxPlayerLifesCount);
}

void CanvasManager::OnUpdate() {
    if (eng::Input::Of(engine()).GetKeyDown("Space")) TakeScreenshot();
}

void CanvasManager::TakeScreenshot() {
    // The picture is drawn inside the capture call, so switching the display's canvas off around it is
    // enough; its object stays active, so the display's routines keep running.
    eng::Canvas* canvas = nullptr;
    if (InGameCanvasController* hud = inGameCanvasController.Get())
        canvas = hud->sceneObject().GetComponent<eng::Canvas>();
    // Remembered so that a canvas that was already switched off stays off after the capture.
    const bool wasEnabled = canvas && canvas->enabled();
    if (canvas) canvas->SetEnabled(false);
    eng::RenderSystem::Of(engine()).CaptureScreenshot();
    if (canvas) canvas->SetEnabled(wasEnabled);
}

bool CanvasManager::MayOpenPanels() {
    const GameControllerBase* gc = GameControllerBase::instance();
    // Without a controller there is no run to wait for, so opening is allowed; with one, only the
    // before_start state permits it.
    return !gc || gc->GetGameState() == GameState::before_start;
}

void CanvasManager::UpdateMoneyText() {
    if (InGameCanvasController* hud = inGameCanvasController.Get()) hud->UpdateMoneyText();
}

void CanvasManager::ActivateInGameCanvas(bool activate) {
    InGameCanvasController* hud = inGameCanvasController.Get();
    if (!hud) return;
    hud->UpdateMoneyText();
    hud->FadeAlpha(activate, &hud->sceneObject());
}

void CanvasManager::ActivateAbilitiesCanvas(bool activate) {
    if (activate && !MayOpenPanels()) return;
    if (AbilitiesCanvas* abilities = abilitiesCanvas.Get()) abilities->FadeAlpha(activate, nullptr);
    UpdateMoneyText();
}

void CanvasManager::ActivateOutfitCanvasManager(bool activate) {
    if (activate && !MayOpenPanels()) return;
    if (InGameCanvasController* hud = inGameCanvasController.Get()) {
        // The flag is inverted: opening the outfit screen (true) fades the bar out (false), and
        // closing it brings the bar back.
        if (eng::SceneObject* bar = hud->infoBarGroup.Get()) hud->FadeAlpha(!activate, bar);
        GameControllerBase* gc = GameControllerBase::instance();
        // When a controller exists its player decides, even if it has none; the static instance
        // serves only scenes without a controller.
        const StickmanPlayer* player = gc ? gc->stickmanPlayer() : StickmanPlayer::instance.Get();
        if (player && player->motionStartType == StickmanMotionStartType::run)
            if (RunStartButton* run = hud->runStartButton.Get()) hud->FadeAlpha(!activate, &run->sceneObject());
    }
    if (OutfitCanvasManager* outfits = outfitCanvasManager.Get()) outfits->Activate(activate);
}

void CanvasManager::ActivateStuntShopManager(bool activate) {
    if (StuntShopManager* shop = stuntShopManager.Get()) {
        // This panel does not ask MayOpenPanels. The reload precedes activation, so the shop opens
        // on current data, and it runs on closing too.
        shop->LoadData();
        shop->Activate(activate);
        shop->FadeAlpha(activate);
    }
    UpdateMoneyText();
}

void CanvasManager::ActivateSkinCanvasManager(bool activate) {
    if (activate && !MayOpenPanels()) return;
    if (SkinCanvasManager* skin = skinCanvasManager.Get()) skin->FadeAlpha(activate);
}

std::string CanvasManager::GetStuntIcon(const std::string& stuntName) const {
    // Searches in row order, so of two rows with the same name the second is never reached.
    for (const StuntIcon& icon : stuntIcons)
        if (icon.stuntName == stuntName) return icon.stuntSprite;
    return {};
}
