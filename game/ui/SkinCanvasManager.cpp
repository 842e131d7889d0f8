/*
 * Hands the fade of its own object to the shared UIFader, exceptions included.
 */
#include "game/ui/SkinCanvasManager.h"

FLIPFALL_REGISTER_COMPONENT(SkinCanvasManager);
FLIPFALL_REGISTER_COMPONENT(UIUtils);

void SkinCanvasManager::FadeAlpha(bool activate) {
    UIFader::instance()->Fade(FadeSettings::Panel(&sceneObject(), activate, 0.3f, fadeExceptions));
}
