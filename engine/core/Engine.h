#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace eng {

/// A part of the platform that hooks into the frame (physics, input, drawing, audio). Systems are
/// called in the order they were added.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Start of a frame, before any fixed step (input is read here).
    virtual void BeginFrame() {}
    /// One physics step of `dt` scaled seconds, after every OnFixedUpdate.
    virtual void PhysicsStep(float dt) { (void)dt; }
    /// After the step: contact and trigger handlers are delivered here.
    virtual void AfterPhysicsStep() {}
    /// After end-of-frame routines, for every system before any draws (interpolated placements).
    virtual void BeforeRender() {}
    /// After every BeforeRender.
    virtual void Render() {}
    /// Something a system asked to watch (Transform::Watch) changed on this object: its layer, its
    /// scale or parent (or an ancestor's), or its local placement.
    virtual void OnObjectChanged(SceneObject& object) { (void)object; }
    /// An object is being destroyed (its components are still in memory).
    virtual void OnObjectDestroyed(SceneObject& object) { (void)object; }
    /// Every object of the previous scene has been destroyed.
    virtual void OnSceneUnloaded() {}
};

/// Loads a scene by name into the engine; installed by the asset layer. Returns false on failure
/// (after logging what went wrong).
using SceneLoader = std::function<bool(Engine&, const std::string& nameOrPath)>;
/// Whether a scene of this name (or path) is there to be loaded; installed with the loader.
using SceneFinder = std::function<bool(const std::string& nameOrPath)>;

/// Work posted from any thread, run on the main thread at the start of the next frame.
///
/// Threads that will post a result (a web answer, an SDK's callback) can take a ticket for it first.
/// In lockstep mode (headless runs) a frame starts only once every ticket taken before it has been
/// used or dropped, so results reach the game at the same frame on every run; in a window nothing
/// waits. Work still queued when the queue goes is dropped unrun.
class MainThreadQueue {
public:
    /// A promise of one post. Use it from any thread; dropping it unused releases the promise.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& o) noexcept : queue_(std::exchange(o.queue_, nullptr)) {}
        Ticket& operator=(Ticket&& o) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { Release(); }

        /// Queues `work` and fulfils the promise; a second post goes to the queue like any other.
        void Post(std::function<void()> work);
        /// Fulfils the promise without work.
        void Release();
        explicit operator bool() const { return queue_ != nullptr; }

    private:
        friend class MainThreadQueue;
        explicit Ticket(MainThreadQueue* queue) : queue_(queue) {}
        MainThreadQueue* queue_ = nullptr;
    };

    ~MainThreadQueue();

    void Post(std::function<void()> work);
    /// A ticket for one post to come; take it on the main thread, before handing the work away.
    Ticket Expect();
    /// Runs what has been posted; in lockstep mode first waits for every ticket taken so far.
    void RunAll();
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
    void SetMainThread() { mainThread_ = std::this_thread::get_id(); }
    void SetLockstep(bool lockstep) { lockstep_ = lockstep; }
    bool lockstep() const { return lockstep_; }
    /// Tickets taken and not yet used or dropped.
    int expected() const;

    /// Longest a lockstep frame waits for its tickets before it goes on with an error in the log.
    static constexpr std::chrono::seconds kLockstepLimit{60};

private:
    void Fulfil(std::function<void()>* work);

    mutable std::mutex mutex_;
    std::condition_variable fulfilled_;
    std::deque<std::function<void()>> queue_;
    int expected_ = 0;
    bool lockstep_ = false;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

/// The engine: owns every scene object, runs the frame and changes scenes. One engine is current at a
/// time; game code reaches it through Engine::Current().
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentIfAny();

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    RoutineScheduler& routines() { return routines_; }
    MainThreadQueue& mainThread() { return mainThread_; }

    // Objects.
    /// A new, active object with a transform, at the root or under `parent`.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    /// An object whose components' handlers wait until FinishConstruction (used by loaders). A
    /// template object (a loaded resource) is never updated, never found by searches, only copied.
    SceneObject& CreateObjectUnderConstruction(std::string name, SceneObject* parent = nullptr,
                                               bool asTemplate = false);
    /// Ends the construction of a loaded hierarchy: OnCreate and OnEnable run in hierarchy order.
    void FinishConstruction(SceneObject& root);
    /// Destroyed objects answer "not alive" at once and get OnDisable and OnDestroy at once; their
    /// memory goes at the end of the frame.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    /// How many destructions have been carried out so far: handles looked up into plain pointers stay
    /// good while this reads the same.
    uint64_t destroyCount() const { return destroyCount_; }
    /// Copies a hierarchy (components and fields, handles inside it pointing at the copies).
    SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& original, Vec3 position, Rotation rotation);

    /// Root objects of the scene in order (templates excluded).
    std::vector<SceneObject*> RootObjects() const;
    /// First object with this name (or path "a/b"), depth first over the roots.
    SceneObject* FindObject(std::string_view nameOrPath, bool includeInactive = false) const;
    /// Every component of type T in the engine's order: roots in order, each hierarchy depth first.
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (SceneObject* root : RootObjects()) root->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        for (SceneObject* root : RootObjects())
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    // Scenes.
    /// Without a finder every scene is taken to exist, and a load that fails leaves an empty world.
    void SetSceneLoader(SceneLoader loader, SceneFinder finder = {}) {
        sceneLoader_ = std::move(loader);
        sceneFinder_ = std::move(finder);
    }
    /// Replaces the current scene at the end of this frame. Objects that survive scene loads stay.
    void LoadScene(std::string nameOrPath);
    /// Replaces the current scene now (outside a frame: start-up and tests). A scene that does not
    /// exist replaces nothing: the current scene stays (see RequireScene).
    bool LoadSceneNow(const std::string& nameOrPath);
    const std::string& activeSceneName() const { return activeSceneName_; }
    void SetActiveSceneName(std::string name) { activeSceneName_ = std::move(name); }
    bool sceneLoadFailed() const { return sceneLoadFailed_; }
    /// A scene of this name (or path) is there to be loaded.
    bool SceneExists(const std::string& nameOrPath) const {
        return !sceneFinder_ || sceneFinder_(nameOrPath);
    }
    /// The scene exists. When it does not, logs an error naming it and the scene that stays, and
    /// remembers it as `missingScene`.
    bool RequireScene(const std::string& nameOrPath);
    /// The last scene asked for that does not exist; empty when there was none.
    const std::string& missingScene() const { return missingScene_; }
    /// The scene the last load asked for: the one that failed, when sceneLoadFailed().
    const std::string& lastSceneAskedFor() const { return lastSceneAskedFor_; }

    // Frame.
    /// One frame of `realDelta` real seconds.
    void RunFrame(float realDelta);
    void AddSystem(EngineSystem* system);
    /// Adds a system the engine owns.
    EngineSystem* AddSystem(std::unique_ptr<EngineSystem> system);
    void RemoveSystem(EngineSystem* system);
    template <class T>
    T* GetSystem() const {
        for (EngineSystem* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    void NotifyApplicationPause(bool paused);
    /// Tells every system that a watched part of `object` changed (see EngineSystem::OnObjectChanged).
    void NotifyObjectChanged(SceneObject& object) {
        ForEachSystem([&](EngineSystem& s) { s.OnObjectChanged(object); });
    }
    /// Calls OnApplicationQuit everywhere and asks the host loop to stop.
    void Quit();
    bool quitRequested() const { return quitRequested_; }

    size_t objectCount() const { return objects_.size(); }

private:
    friend class SceneObject;
    friend class Component;

    SceneObject& NewObject(std::string name, SceneObject* parent, bool underConstruction, bool asTemplate);
    SceneObject* InstantiateAt(const SceneObject& original, SceneObject* parent, const Vec3* position,
                               const Rotation* rotation);
    void Register(Component& component);
    void Activate(SceneObject& object);
    void RefreshActivation(SceneObject& object);
    void UpdateEnabledState(Component& component);
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void StartPending();
    void FixedSteps();
    void ReleaseDestroyed();
    void UnloadScene();
    void CollectRoots(std::vector<SceneObject*>& out, bool templates) const;
    /// Calls every system by index, so that a system added during the pass is safe (it is called
    /// too, at the end of the list) and nothing is allocated.
    template <class F>
    void ForEachSystem(F&& f) {
        for (size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
    }

    Time time_;
    RoutineScheduler routines_{time_};
    MainThreadQueue mainThread_;
    std::vector<std::unique_ptr<SceneObject>> objects_; // creation order
    std::vector<Component*> components_;                // creation order, transforms excepted
    std::vector<Component*> fixedUpdates_;              // those of components_ that override OnFixedUpdate
    std::vector<Component*> updates_;                   // ... OnUpdate
    std::vector<Component*> lateUpdates_;               // ... OnLateUpdate
    std::vector<Component*> startQueue_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<EngineSystem>> owned_;
    SceneLoader sceneLoader_;
    SceneFinder sceneFinder_;
    std::string activeSceneName_;
    std::string missingScene_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;
    bool sceneLoadFailed_ = false;
    std::string lastSceneAskedFor_;
    bool quitRequested_ = false;
    bool anyDestroyed_ = false;
    uint64_t destroyCount_ = 0;
    double fixedAccumulator_ = 0.0;
    Engine* previous_ = nullptr;
};

} // namespace eng
