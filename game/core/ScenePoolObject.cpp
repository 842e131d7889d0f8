/*
 * Switches a pooled scene object between use and rest: active when taken out, inactive when put
 * back, destroyed when the pool turns it away.
 */
#include "game/core/ScenePoolObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/core/ScenePoolManager.h"

FLIPFALL_REGISTER_COMPONENT(ScenePoolObject);

eng::Transform& ScenePoolObject::MyTransform() const {
    // An object copied inactive has not run its creation handler yet.
    if (eng::Transform* own = myTransform.Get()) return *own;
    return transform();
}

std::string ScenePoolObject::Group() const {
    // The name is read afresh on each call, so renaming the object changes the group that Push()
    // returns it to.
    return sceneObject().name();
}

void ScenePoolObject::OnCreate() {
    myTransform = &transform();
    sceneObject().SetSurvivesSceneLoads();
}

void ScenePoolObject::SetTransform(eng::Vec3 position, eng::Rotation rotation) {
    MyTransform().SetPositionAndRotation(position, rotation);
}

void ScenePoolObject::Create() {
    sceneObject().SetActive(true);
}

void ScenePoolObject::OnPush() {
    sceneObject().SetActive(false);
}

void ScenePoolObject::Push() {
    // When no manager can be had, the object is left as it was.
    if (ScenePoolManager* pool = ScenePoolManager::instance()) pool->Push(Group(), this);
}

void ScenePoolObject::FailedPush() {
    eng::Log::Info("Failed push!");
    engine().Destroy(sceneObject());
}
