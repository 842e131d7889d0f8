#include "game/core/ScenePoolManager.h"

FLIPFALL_REGISTER_COMPONENT(ScenePoolManager);

void ScenePoolManager::OnCreate() {
    SinglentonComponent<ScenePoolManager>::OnCreate();
    poolManager.emplace(maxInstanceCount);
}

PoolManager<std::string, ScenePoolObject>& ScenePoolManager::Pool() {
    // A manager whose object was never activated has not run its creation handler.
    if (!poolManager) poolManager.emplace(maxInstanceCount);
    return *poolManager;
}
