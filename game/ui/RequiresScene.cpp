/*
 * Switches its object off on enabling if the engine knows no scene called sceneName.
 */
#include "game/ui/RequiresScene.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

FLIPFALL_REGISTER_COMPONENT(RequiresScene);

void RequiresScene::OnEnable() {
    if (!engine().SceneExists(sceneName)) sceneObject().SetActive(false);
}
