#include "game/ui/SkinCanvasManager.h"

FLIPFALL_REGISTER_COMPONENT(SkinCanvasManager);
FLIPFALL_REGISTER_COMPONENT(UIUtils);

void SkinCanvasManager::FadeAlpha(bool activate) {
    FadeSettings s;
    s.fadeGroupRoot = &sceneObject();
    s.startAlpha = activate ? 0.0f : 1.0f;
    s.endAlpha = activate ? 1.0f : 0.0f;
    s.fadeTime = 0.3f;
    s.fadeExceptions = fadeExceptions;
    s.activateRoot = activate;
    UIFader::instance()->Fade(std::move(s));
}
