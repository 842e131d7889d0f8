#pragma once

#include <mutex>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

/// Implemented by every scene service; a service that answers false is neither found nor counted.
class ISinglentonComponent {
public:
    virtual ~ISinglentonComponent() = default;
    virtual bool isSinglentonObject() const = 0;
};

/// The shared state of one service type T.
template <class T>
struct SinglentonShared {
    static inline eng::Ref<T> _instance;
    static inline int _GlobalInstanceCount = 0;
    static inline std::string autocreateRoomName = "AutoSinglentons";
    static inline eng::Ref<eng::Transform> autoCreateRoot;
};

/// Base of the scene-wide services: one instance per scene, reached through `instance()` and created
/// under "AutoSinglentons" on first use when the scene has none.
template <class T>
class SinglentonComponent : public eng::Component, public ISinglentonComponent {
public:
    using Shared = SinglentonShared<T>;

    bool isSinglentonObject() const override { return true; }

    /// The service, created if the loaded scenes have none.
    static T* instance() { return GetSinglenton(true); }
    /// The service if one exists; never creates one.
    static T* InstanceIfExist() { return GetSinglenton(false); }
    static void ActivateSinglentonInstance() { (void)instance(); }

    void OnCreate() override {
        if (!isSinglentonObject()) return;
        ++Shared::_GlobalInstanceCount;
        if (Shared::_GlobalInstanceCount > 1) {
            eng::Log::Error("There is more than one instance of SinglentonComponent" + TypeName());
            return;
        }
        Shared::_instance = static_cast<T*>(this);
    }

    void OnDestroy() override {
        if (!isSinglentonObject()) return;
        if (Shared::_GlobalInstanceCount > 0 && --Shared::_GlobalInstanceCount == 0) Shared::_instance.Reset();
    }

    static std::string TypeName() { return T::StaticType().name(); }

private:
    static T* GetSinglenton(bool autoCreate) {
        if (T* existing = Shared::_instance.Get()) return existing;
        eng::Engine* engine = eng::Engine::CurrentIfAny();
        if (!engine) return nullptr;
        for (T* candidate : engine->FindComponents<T>())
            if (candidate->isSinglentonObject()) {
                Shared::_instance = candidate;
                return candidate;
            }
        if (!autoCreate) return nullptr;

        eng::Transform& root = AutoCreateRoot(*engine);
        eng::SceneObject& object = engine->CreateObject(TypeName(), &root.sceneObject());
        object.SetSurvivesSceneLoads();
        eng::Log::Warning("Create singlenton : " + TypeName());
        object.AddComponent<T>();
        T* created = object.GetComponent<T>();
        if (!created) {
            eng::Log::Error("Auto created object does not have component " + TypeName());
            return nullptr;
        }
        Shared::_instance = created;
        return created;
    }

    static eng::Transform& AutoCreateRoot(eng::Engine& engine) {
        if (eng::Transform* root = Shared::autoCreateRoot.Get()) return *root;
        eng::SceneObject* object = engine.FindObject(Shared::autocreateRoomName, true);
        if (!object || object->transform().parent()) {
            object = &engine.CreateObject(Shared::autocreateRoomName);
            object->SetSurvivesSceneLoads();
        }
        Shared::autoCreateRoot = &object->transform();
        return object->transform();
    }
};

/// A component base whose single instance is initialised once through `Init()`.
class InternalComponent : public eng::Component {
public:
    virtual void Init() = 0;
};

/// A data asset (a component on a resource template) initialised once through `Init()`.
class InternalDataAsset : public eng::Component {
public:
    virtual void Init() = 0;
};

/// Lazily made single instance that survives scene loads: found in the scene, else created on a new
/// object (`FromResources`: copied from the resource template named after T).
template <class T, bool FromResources>
class SingletonBase : public InternalComponent {
public:
    static inline bool m_ShuttingDown = false;
    static inline std::recursive_mutex m_Lock;
    static inline eng::Ref<T> m_Inst;
    static inline eng::Ref<eng::SceneObject> m_InstGO;

    static T* inst() {
        if (m_ShuttingDown) {
            eng::Log::Warning("[Singleton] Instance '" + Name() + "' already destroyed. Returning null.");
            return nullptr;
        }
        std::lock_guard lock(m_Lock);
        InitIfNeeded(nullptr);
        return m_Inst.Get();
    }

    static void InitIfNeeded(T* obj) {
        std::lock_guard lock(m_Lock);
        if (!m_Inst && (FromResources || !m_ShuttingDown)) {
            eng::Engine* engine = eng::Engine::CurrentIfAny();
            if (!engine) return;
            m_Inst = obj ? obj : engine->FindComponent<T>();
            if (m_Inst) {
                m_InstGO = &m_Inst->sceneObject();
            } else if constexpr (FromResources) {
                if (eng::SceneObject* source = eng::Resources::Load(Name()))
                    if (eng::SceneObject* copy = engine->Instantiate(*source)) {
                        m_InstGO = copy;
                        m_Inst = copy->GetComponent<T>();
                    }
            } else {
                eng::SceneObject& object = engine->CreateObject(Name());
                m_InstGO = &object;
                m_Inst = object.AddComponent<T>();
            }
            if (!m_Inst) {
                eng::Log::Error("Unable to load singleton of type " + Name());
                return;
            }
            m_InstGO->SetName("[Singleton] " + Name());
            m_InstGO->SetSurvivesSceneLoads();
            m_Inst->Init();
        } else if (obj && obj != m_Inst.Get()) {
            eng::Log::Info("[Singleton] Destroying 2nd object of type " + obj->Type().name());
            obj->engine().Destroy(obj->sceneObject());
        }
    }

    /// Called once when the instance goes away (application quit or its destruction).
    virtual void Shutdown() {}

    void OnApplicationQuit() override { ShutdownOnce(); }
    void OnDestroy() override {
        if (m_Inst.Raw() == static_cast<T*>(this)) ShutdownOnce();
    }

private:
    static std::string Name() { return T::StaticType().name(); }
    void ShutdownOnce() {
        if (m_ShuttingDown) return;
        Shutdown();
        m_ShuttingDown = true;
    }
};

template <class T>
using Singleton = SingletonBase<T, false>;
template <class T>
using SingletonFromResources = SingletonBase<T, true>;

/// A data asset loaded once from the resource template named after T.
template <class T>
class SingletonDataAsset : public InternalDataAsset {
public:
    static inline std::recursive_mutex m_Lock;
    static inline eng::Ref<T> m_Inst;

    static T* inst() {
        std::lock_guard lock(m_Lock);
        InitIfNeeded(nullptr);
        return m_Inst.Get();
    }

    static void InitIfNeeded(T* obj) {
        std::lock_guard lock(m_Lock);
        if (m_Inst) return;
        m_Inst = obj ? obj : eng::Resources::Load<T>(T::StaticType().name());
        if (!m_Inst) {
            eng::Log::Error("Unable to load singleton of type " + T::StaticType().name());
            return;
        }
        m_Inst->Init();
    }
};
