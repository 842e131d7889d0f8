/*
 * Runs one engine's frames and decides when components come alive and die. Activate takes a
 * component through OnCreate and, by way of UpdateEnabledState, OnEnable; OnStart waits in a queue
 * that StartPending empties. RunFrame drives the order of a frame: work from other threads,
 * starts, fixed steps, updates, routines, rendering, and last the release of destroyed objects and
 * a pending scene change. Destruction has two stages: the final handlers run at once, but memory
 * is freed only in ReleaseDestroyed, so lists being walked keep valid pointers.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <unordered_map>

#include "engine/assets/Reflection.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

// The engine created last. Each engine remembers the one before it and puts it back when
// destroyed, so engines can nest.
Engine* gCurrent = nullptr;

} // namespace

MainThreadQueue::Ticket& MainThreadQueue::Ticket::operator=(Ticket&& o) noexcept {
    if (this != &o) {
        // The promise this ticket already held is given up first; otherwise the queue would go on
        // counting it as expected. Emptying the other ticket leaves a single owner for the moved
        // promise.
        Release();
        queue_ = std::exchange(o.queue_, nullptr);
    }
    return *this;
}

void MainThreadQueue::Ticket::Post(std::function<void()> work) {
    // Taking the queue pointer out empties the ticket, so a second Post or a later Release does
    // nothing and the expected count drops once per promise.
    if (MainThreadQueue* queue = std::exchange(queue_, nullptr)) queue->Fulfil(&work);
}

void MainThreadQueue::Ticket::Release() {
    // Lowers the count without adding work, so a lockstep frame does not wait for something that
    // will not come.
    if (MainThreadQueue* queue = std::exchange(queue_, nullptr)) queue->Fulfil(nullptr);
}

MainThreadQueue::~MainThreadQueue() {
    // Whatever is still queued holds resumable work of an engine that is going away: it is dropped,
    // and a suspended routine or task inside it is freed with it.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        // The work is swapped out under the lock but destroyed after it is released, because a
        // ticket freed along with the work would lock the mutex again.
        dropped.swap(queue_);
    }
}

void MainThreadQueue::Post(std::function<void()> work) {
    // Work posted directly is not counted as expected, so a lockstep frame does not wait for it.
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

MainThreadQueue::Ticket MainThreadQueue::Expect() {
    std::lock_guard lock(mutex_);
    ++expected_;
    return Ticket(this);
}

void MainThreadQueue::Fulfil(std::function<void()>* work) {
    {
        // The work is queued and the count lowered under one lock, so when RunAll sees the count
        // reach zero the promised work is already in the queue.
        std::lock_guard lock(mutex_);
        if (work && *work) queue_.push_back(std::move(*work));
        --expected_;
    }
    fulfilled_.notify_all();
}

int MainThreadQueue::expected() const {
    std::lock_guard lock(mutex_);
    return expected_;
}

void MainThreadQueue::RunAll() {
    std::deque<std::function<void()>> work;
    {
        // In lockstep this waits until no promise is open or the limit passes; work that misses
        // the limit runs in a later call. Otherwise it takes whatever is there.
        std::unique_lock lock(mutex_);
        if (lockstep_ && !fulfilled_.wait_for(lock, kLockstepLimit, [this] { return expected_ <= 0; }))
            Log::Error("Work promised by another thread did not arrive within " +
                       std::to_string(kLockstepLimit.count()) + " s; the frame goes on without it");
        work.swap(queue_);
    }
    // Runs without the lock, so work may post more work. That lands in the emptied queue and waits
    // for the next call.
    for (auto& w : work) w();
}

Engine::Engine() : previous_(gCurrent) {
    gCurrent = this;
    mainThread_.SetMainThread();
}

Engine::~Engine() {
    routines_.Clear();
    // Only objects without a parent are started from, since DestroyNow takes their whole subtree
    // along.
    for (auto& object : objects_)
        if (!object->destroyed_ && !object->parentObject()) DestroyNow(*object);
    ReleaseDestroyed();
    // Systems go last-added first, while the ones added before them still exist.
    systems_.clear();
    while (!owned_.empty()) owned_.pop_back();
    if (gCurrent == this) gCurrent = previous_;
}

Engine& Engine::Current() {
    if (!gCurrent) {
        Log::Error("No engine is running");
        std::abort();
    }
    return *gCurrent;
}

Engine* Engine::CurrentIfAny() { return gCurrent; }

SceneObject& Engine::NewObject(std::string name, SceneObject* parent, bool underConstruction, bool asTemplate) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& object = *objects_.back();
    object.underConstruction_ = underConstruction;
    object.isTemplate_ = asTemplate;
    // The transform comes before any parent is set, because the hierarchy is kept in the
    // transforms.
    object.Attach(std::make_unique<Transform>());
    if (parent) object.transform().SetParent(&parent->transform(), false);
    return object;
}

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
    return NewObject(std::move(name), parent, false, false);
}

SceneObject& Engine::CreateObjectUnderConstruction(std::string name, SceneObject* parent, bool asTemplate) {
    // An object built under a template becomes part of it, whatever the caller passed.
    return NewObject(std::move(name), parent, true, asTemplate || (parent && parent->isTemplate_));
}

void Engine::FinishConstruction(SceneObject& root) {
    std::vector<SceneObject*> order;
    // The subtree is listed, parents first, and all its flags are cleared before any handler runs.
    // Handlers can then change the hierarchy without disturbing the walk.
    auto collect = [&](auto& self, SceneObject& o) -> void {
        o.underConstruction_ = false;
        order.push_back(&o);
        for (Transform* child : o.transform().children()) self(self, child->sceneObject());
    };
    collect(collect, root);
    // Templates are never activated, so their components get no OnCreate from here.
    if (root.isTemplate_) return;
    for (SceneObject* o : order)
        if (!o->destroyed_ && o->activeInHierarchy()) Activate(*o);
}

void Engine::Register(Component& component) {
    component.handlers_ = component.Type().HandlersOf(component);
    component.object_->handlers_ |= component.handlers_;
    // Transforms add their handlers to the object's mask but join none of the lists, so the frame
    // loops and application notices skip them.
    if (dynamic_cast<Transform*>(&component)) return;
    components_.push_back(&component);
    // Each phase walks only the components that do something in it.
    if (component.handlers_ & handler::kFixedUpdate) fixedUpdates_.push_back(&component);
    if (component.handlers_ & handler::kUpdate) updates_.push_back(&component);
    if (component.handlers_ & handler::kLateUpdate) lateUpdates_.push_back(&component);
}

void Engine::Activate(SceneObject& object) {
    // OnCreate may attach components, so the loop goes by index and reads the size anew each time.
    // A component gets OnCreate and OnEnable before the next one gets its OnCreate.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->destroyed_ || object.destroyed_) continue;
        if (!c->created_) {
            // Set before the call, so a nested activation from inside OnCreate does not run it
            // twice.
            c->created_ = true;
            c->OnCreate();
        }
        // OnCreate may have destroyed or deactivated its own object, hence the second check.
        if (!object.destroyed_ && object.activeInHierarchy()) UpdateEnabledState(*c);
    }
}

void Engine::RefreshActivation(SceneObject& object) {
    if (object.destroyed_) return;
    if (object.activeInHierarchy()) {
        Activate(object);
    } else {
        for (size_t i = 0; i < object.components_.size(); ++i) UpdateEnabledState(*object.components_[i]);
    }
    // A copy, since the handlers run below may reparent children.
    const std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) RefreshActivation(child->sceneObject());
}

void Engine::UpdateEnabledState(Component& c) {
    const SceneObject& o = *c.object_;
    // Compares the wanted state with the recorded one, so repeated calls are harmless and OnEnable
    // and OnDisable alternate. The record changes before the handler runs, so a nested call does
    // not repeat it.
    const bool should = !c.destroyed_ && c.created_ && c.enabled_ && o.activeInHierarchy();
    if (should && !c.enabledState_) {
        c.enabledState_ = true;
        c.OnEnable();
        // OnStart is due once in a component's life; enabling it again after it has started queues
        // nothing.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
    } else if (!should && c.enabledState_) {
        c.enabledState_ = false;
        // Disabling ends the component's routines for good; enabling it again does not resume
        // them.
        routines_.StopAll(c);
        c.OnDisable();
    }
}

void Engine::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    DestroyNow(object);
}

void Engine::Destroy(Component& component) {
    if (component.destroyed_) return;
    if (&component == component.object_->transform_) {
        Log::Warning("A transform cannot be destroyed on its own; destroy its object instead");
        return;
    }
    DestroyComponentNow(component);
}

void Engine::DestroyNow(SceneObject& object) {
    std::vector<SceneObject*> subtree;
    // The whole subtree is marked destroyed and dead before the first handler runs, so no handler
    // finds part of it still alive, and a nested Destroy on any of it returns at once.
    auto collect = [&](auto& self, SceneObject& o) -> void {
        if (o.destroyed_) return;
        o.destroyed_ = true;
        subtree.push_back(&o);
        for (Transform* child : o.transform().children()) self(self, child->sceneObject());
    };
    collect(collect, object);
    ++destroyCount_;
    for (SceneObject* o : subtree) {
        o->MarkDead();
        for (auto& c : o->components_) c->MarkDead();
    }
    for (SceneObject* o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // A component destroyed on its own earlier has already had its final handlers.
            if (c.destroyed_) continue;
            c.destroyed_ = true;
            routines_.StopAll(c);
            if (c.enabledState_) {
                c.enabledState_ = false;
                c.OnDisable();
            }
            // OnDestroy goes only to components that had OnCreate, so one on an object that was
            // never active gets neither.
            if (c.created_) c.OnDestroy();
        }
        // Systems hear of the object after its own handlers have run, while it still exists in
        // memory.
        ForEachSystem([&](EngineSystem& s) { s.OnObjectDestroyed(*o); });
    }
    anyDestroyed_ = true;
}

void Engine::DestroyComponentNow(Component& c) {
    c.destroyed_ = true;
    ++destroyCount_;
    c.MarkDead();
    routines_.StopAll(c);
    if (c.enabledState_) {
        c.enabledState_ = false;
        c.OnDisable();
    }
    if (c.created_) c.OnDestroy();
    anyDestroyed_ = true;
}

void Engine::ReleaseDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    // Every list of raw component pointers is purged before the components are freed below.
    const auto gone = [](Component* c) { return c->destroyed_ || c->object_->destroyed_; };
    for (std::vector<Component*>* list :
         {&components_, &startQueue_, &fixedUpdates_, &updates_, &lateUpdates_})
        std::erase_if(*list, gone);
    for (auto& object : objects_) {
        if (object->destroyed_) {
            // Only a surviving parent has to forget the child; a destroyed parent goes away with
            // its list.
            if (Transform* p = object->transform().parent(); p && !p->sceneObject().destroyed_)
                std::erase(p->children_, &object->transform());
            continue;
        }
        if (std::erase_if(object->components_,
                          [](const std::unique_ptr<Component>& c) { return c->destroyed_; })) {
            // Rebuilt from the remaining components, since another one may still need a bit the
            // removed one had.
            object->handlers_ = 0;
            for (const auto& c : object->components_)
                object->handlers_ |= c->handlers_;
        }
    }
    // Children first, so that no transform outlives the parent it points to.
    std::vector<std::unique_ptr<SceneObject>> dead;
    std::erase_if(objects_, [&](std::unique_ptr<SceneObject>& o) {
        if (!o->destroyed_) return false;
        dead.push_back(std::move(o));
        return true;
    });
    for (auto it = dead.rbegin(); it != dead.rend(); ++it) it->reset();
}

SceneObject* Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
    return InstantiateAt(original, parent, nullptr, nullptr);
}

SceneObject* Engine::Instantiate(const SceneObject& original, Vec3 position, Rotation rotation) {
    return InstantiateAt(original, nullptr, &position, &rotation);
}

SceneObject* Engine::InstantiateAt(const SceneObject& original, SceneObject* parent, const Vec3* position,
                                   const Rotation* rotation) {
    std::unordered_map<const SceneObject*, SceneObject*> copies;
    std::vector<std::pair<const Component*, Component*>> pairs;
    // First of two passes: it creates every object and component but copies no component fields,
    // because a field may refer to an object whose copy does not exist yet.
    auto build = [&](auto& self, const SceneObject& src, SceneObject* dstParent) -> SceneObject* {
        SceneObject& dst = CreateObjectUnderConstruction(src.name(), dstParent);
        copies[&src] = &dst;
        dst.layer_ = src.layer_;
        dst.tag_ = src.tag_;
        dst.activeSelf_ = src.activeSelf_;
        Transform& t = dst.transform();
        t.localPosition_ = src.transform().localPosition_;
        t.localRotation_ = src.transform().localRotation_;
        t.localScale_ = src.transform().localScale_;
        for (const auto& c : src.components_) {
            // The transform is skipped because the new object already has its own; its local
            // values were copied above.
            if (c->destroyed_ || c.get() == src.transform_) continue;
            const TypeInfo& type = c->Type();
            std::unique_ptr<Component> copy = type.Create();
            if (!copy) {
                Log::Error("Cannot copy component " + type.name() + " of '" + src.Path() + "'");
                continue;
            }
            copy->enabled_ = c->enabled_;
            pairs.emplace_back(c.get(), dst.Attach(std::move(copy)));
        }
        for (const Transform* child : src.transform().children())
            if (!child->sceneObject().destroyed_) self(self, child->sceneObject(), &dst);
        return &dst;
    };
    SceneObject* root = build(build, original, parent);
    // References within the original lead to their copies and others stay as they are. If A with
    // child B is copied, a field naming B names the new B, while one naming an outside object C
    // still names C.
    const Remap remap = [&](const SceneObject* o) -> SceneObject* {
        const auto it = copies.find(o);
        return it == copies.end() ? const_cast<SceneObject*>(o) : it->second;
    };
    for (auto& [src, dst] : pairs) src->Type().CopyFields(*src, *dst, remap);
    // Placed before construction finishes, so OnCreate and OnEnable already see the final position
    // and rotation.
    if (position) root->transform().SetPosition(*position);
    if (rotation) root->transform().SetRotation(*rotation);
    FinishConstruction(*root);
    return root;
}

void Engine::CollectRoots(std::vector<SceneObject*>& out, bool templates) const {
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->isTemplate_ == templates && !o->transform().parent()) out.push_back(o.get());
}

std::vector<SceneObject*> Engine::RootObjects() const {
    std::vector<SceneObject*> roots;
    CollectRoots(roots, false);
    return roots;
}

SceneObject* Engine::FindObject(std::string_view nameOrPath, bool includeInactive) const {
    const size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view rootName = nameOrPath.substr(0, slash);
        // For "A/B/C" each root named A is asked for "B/C". Roots may share a name, so the search
        // goes on after one without a match.
        for (SceneObject* root : RootObjects()) {
            if (root->name() != rootName) continue;
            if (Transform* t = root->transform().Find(nameOrPath.substr(slash + 1)))
                if (includeInactive || t->sceneObject().activeInHierarchy()) return &t->sceneObject();
        }
        return nullptr;
    }
    auto search = [&](auto& self, SceneObject& o) -> SceneObject* {
        // Unless inactive objects are included, an inactive one hides its whole subtree. The
        // search goes depth first, a parent before its children.
        if (!includeInactive && !o.activeInHierarchy()) return nullptr;
        if (o.name() == nameOrPath) return &o;
        for (Transform* child : o.transform().children())
            if (SceneObject* found = self(self, child->sceneObject())) return found;
        return nullptr;
    };
    for (SceneObject* root : RootObjects())
        if (SceneObject* found = search(search, *root)) return found;
    return nullptr;
}

void Engine::LoadScene(std::string nameOrPath) {
    // Only noted here; RunFrame switches scenes at the end of the frame, so the calling handler's
    // object is not unloaded under it. A second request in the same frame replaces the first.
    pendingScene_ = std::move(nameOrPath);
    hasPendingScene_ = true;
}

bool Engine::RequireScene(const std::string& nameOrPath) {
    if (SceneExists(nameOrPath)) return true;
    missingScene_ = nameOrPath;
    Log::Error("Scene '" + nameOrPath + "' not found" +
               (activeSceneName_.empty() ? std::string() : "; the scene '" + activeSceneName_ + "' stays"));
    return false;
}

bool Engine::LoadSceneNow(const std::string& nameOrPath) {
    // Cleared before the loader runs, so a scene requested during loading stays pending.
    hasPendingScene_ = false;
    lastSceneAskedFor_ = nameOrPath;
    if (!RequireScene(nameOrPath)) {
        // Nothing is unloaded for a scene that is not there; only a start without any scene fails.
        if (activeSceneName_.empty()) sceneLoadFailed_ = true;
        return false;
    }
    UnloadScene();
    if (!sceneLoader_) {
        Log::Error("No scene loader is installed; cannot load '" + nameOrPath + "'");
        sceneLoadFailed_ = true;
        return false;
    }
    const bool ok = sceneLoader_(*this, nameOrPath);
    sceneLoadFailed_ = !ok;
    return ok;
}

void Engine::UnloadScene() {
    // Templates are not among the root objects and therefore stay loaded. The systems are told
    // only after the objects have been freed.
    for (SceneObject* root : RootObjects())
        if (!root->survivesSceneLoads_) DestroyNow(*root);
    ReleaseDestroyed();
    ForEachSystem([&](EngineSystem& s) { s.OnSceneUnloaded(); });
}

void Engine::StartPending() {
    // An OnStart may enable further components, so the outer loop repeats until the queue stays
    // empty.
    while (!startQueue_.empty()) {
        std::vector<Component*> queue;
        queue.swap(startQueue_);
        for (Component* c : queue) {
            // Cleared even when the component is skipped, so one that was disabled while waiting
            // can be queued again when enabled.
            c->startQueued_ = false;
            if (c->destroyed_ || c->started_ || !c->enabledState_) continue;
            c->started_ = true;
            c->OnStart();
        }
    }
}

void Engine::FixedSteps() {
    const float step = time_.fixedDeltaTime_;
    // With a step of 0.02 and 0.05 s saved up, two steps run and 0.01 s is kept for the next
    // frame. The small tolerance keeps rounding from delaying a step that is due. The loop ends
    // only with a step above zero.
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        time_.inFixedStep_ = true;
        // Handlers may attach components and grow the list: access by index survives that, and the
        // size taken beforehand leaves newcomers for the next pass. The other phases do the same.
        for (size_t i = 0, n = fixedUpdates_.size(); i < n; ++i) {
            Component* c = fixedUpdates_[i];
            if (c->started_ && c->enabledState_ && !c->destroyed_) c->OnFixedUpdate();
        }
        ForEachSystem([&](EngineSystem& s) { s.PhysicsStep(step); });
        // A loop of its own, so every system has finished the step before any reacts to it.
        ForEachSystem([&](EngineSystem& s) { s.AfterPhysicsStep(); });
        time_.fixedTime_ += step;
        routines_.NotePhysicsStep();
        routines_.RunPhase(RoutinePhase::AfterPhysicsStep);
        time_.inFixedStep_ = false;
        // Components enabled during the step get OnStart before the next step or OnUpdate.
        StartPending();
    }
}

void Engine::RunFrame(float realDelta) {
    if (realDelta < 0.0f) realDelta = 0.0f;
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = realDelta;
    time_.realtime_ += realDelta;
    // After a 0.5 s hitch with a maximum of 0.1 s and a time scale of 1, the game advances by 0.1
    // s, which bounds the fixed steps to catch up on. The unscaled and real times keep the full
    // 0.5 s.
    const float scaled = std::min(realDelta, time_.maximumDeltaTime_) * time_.timeScale_;
    time_.deltaTime_ = scaled;
    time_.time_ += scaled;
    fixedAccumulator_ += scaled;

    mainThread_.RunAll();
    ForEachSystem([&](EngineSystem& s) { s.BeginFrame(); });
    StartPending();
    FixedSteps();

    for (size_t i = 0, n = updates_.size(); i < n; ++i) {
        Component* c = updates_[i];
        if (c->started_ && c->enabledState_ && !c->destroyed_) c->OnUpdate();
    }
    routines_.RunPhase(RoutinePhase::Frame);
    for (size_t i = 0, n = lateUpdates_.size(); i < n; ++i) {
        Component* c = lateUpdates_[i];
        if (c->started_ && c->enabledState_ && !c->destroyed_) c->OnLateUpdate();
    }
    routines_.RunPhase(RoutinePhase::EndOfFrame);
    ForEachSystem([&](EngineSystem& s) { s.BeforeRender(); });
    ForEachSystem([&](EngineSystem& s) { s.Render(); });

    // Objects are freed here because the walks over the component lists are finished; the scene
    // change comes after it for the same reason.
    ReleaseDestroyed();
    if (hasPendingScene_) LoadSceneNow(pendingScene_);
}

void Engine::AddSystem(EngineSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

EngineSystem* Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
    EngineSystem* raw = system.get();
    // Ownership and the calling list are separate: RemoveSystem only ends the calls, and a system
    // owned here lives until the engine is destroyed.
    owned_.push_back(std::move(system));
    AddSystem(raw);
    return raw;
}

void Engine::RemoveSystem(EngineSystem* system) { std::erase(systems_, system); }

void Engine::NotifyApplicationPause(bool paused) {
    for (size_t i = 0, n = components_.size(); i < n; ++i)
        if (components_[i]->enabledState_ && !components_[i]->destroyed_) components_[i]->OnApplicationPause(paused);
}

void Engine::Quit() {
    if (quitRequested_) return;
    // Set before the handlers run, so a Quit called from one of them returns at once.
    quitRequested_ = true;
    for (size_t i = 0, n = components_.size(); i < n; ++i)
        if (components_[i]->enabledState_ && !components_[i]->destroyed_) components_[i]->OnApplicationQuit();
}

} // namespace eng
