#include "game/ui/CanvasManager.h"

#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameControllerBase.h"

FLIPFALL_REGISTER_COMPONENT(CanvasManager);

void CanvasManager::Describe(eng::TypeBuilder<CanvasManager>& t) {
    t.Field("skinCanvasManager", &CanvasManager::skinCanvasManager)
        .Field("stuntIcons", &CanvasManager::stuntIcons)
        .Operation("ActivateSkinCanvasManager", &CanvasManager::ActivateSkinCanvasManager);
}

void CanvasManager::Initialize() {
    instance = this;
    eng::UiSystem::Of(engine()).dragThreshold = kDragThreshold;
}

void CanvasManager::OnUpdate() {
    // Space takes a screenshot of the game into the data folder's "screenshots".
    if (eng::Input::Of(engine()).GetKeyDown("Space")) eng::RenderSystem::Of(engine()).CaptureScreenshot();
}

bool CanvasManager::MayOpenPanels() {
    const GameControllerBase* gc = GameControllerBase::instance();
    return !gc || gc->GetGameState() == GameState::before_start;
}

void CanvasManager::ActivateSkinCanvasManager(bool activate) {
    if (activate && !MayOpenPanels()) return;
    if (SkinCanvasManager* skin = skinCanvasManager.Get()) skin->FadeAlpha(activate);
}

std::string CanvasManager::GetStuntIcon(const std::string& stuntName) const {
    for (const StuntIcon& icon : stuntIcons)
        if (icon.stuntName == stuntName) return icon.stuntSprite;
    return {};
}
