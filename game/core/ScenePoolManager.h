#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "game/core/PoolManager.h"
#include "game/core/ScenePoolObject.h"
#include "game/core/SinglentonComponent.h"

#include <concepts>
#include <optional>
#include <string>

/// The scene's pool of effect objects: takes a free copy of a template when one is at hand and makes
/// a new copy otherwise.
class ScenePoolManager : public SinglentonComponent<ScenePoolManager> {
    FLIPFALL_COMPONENT(ScenePoolManager, SinglentonComponent<ScenePoolManager>)
public:
    int maxInstanceCount = 32; // limit on the number of groups of free objects
    std::optional<PoolManager<std::string, ScenePoolObject>> poolManager; // made on creation

    static void Describe(eng::TypeBuilder<ScenePoolManager>& t) {
        t.Field("maxInstanceCount", &ScenePoolManager::maxInstanceCount, eng::FieldBound::positive);
    }

    void OnCreate() override;

    /// A free copy of `templateObject` at the origin with no rotation, or a new one.
    template <std::derived_from<ScenePoolObject> T> T* PopOrCreate(const T* templateObject) {
        return PopOrCreate(templateObject, eng::Vec3{}, eng::Rotation::Identity());
    }

    /// A free copy of `templateObject`, reactivated and moved to `position` (world) turned by
    /// `rotation`, or a new copy made there.
    template <std::derived_from<ScenePoolObject> T>
    T* PopOrCreate(const T* templateObject, eng::Vec3 position, eng::Rotation rotation) {
        if (!templateObject) return nullptr;
        T* popped = Pop<T>(templateObject->Group());
        if (!popped) return CreateObject(templateObject, position, rotation);
        popped->SetTransform(position, rotation);
        return popped;
    }

    /// A new copy of the template's object, named like the template so that it joins its group. The
    /// copy runs its own creation handler, not Create().
    template <std::derived_from<ScenePoolObject> T>
    T* CreateObject(const T* templateObject, eng::Vec3 position, eng::Rotation rotation) {
        if (!templateObject) return nullptr;
        const eng::SceneObject& source = templateObject->sceneObject();
        eng::SceneObject* copy = engine().Instantiate(source, position, rotation);
        if (!copy) return nullptr;
        T* created = copy->GetComponent<T>();
        copy->SetName(source.name());
        return created;
    }

    bool CanPush() { return Pool().CanPush(); }
    bool Push(const std::string& groupKey, ScenePoolObject* poolObject) {
        return Pool().Push(groupKey, poolObject);
    }
    ScenePoolObject* Pop(const std::string& groupKey) { return Pool().Pop<ScenePoolObject>(groupKey); }
    template <std::derived_from<ScenePoolObject> T> T* Pop(const std::string& groupKey) {
        return Pool().template Pop<T>(groupKey);
    }
    bool Contains(const std::string& groupKey) { return Pool().Contains(groupKey); }
    void Clear() { Pool().Clear(); }

private:
    PoolManager<std::string, ScenePoolObject>& Pool();
};
