#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {

class SceneObject;
class Transform;
class Engine;
class TypeInfo;
struct Collision;
class Collider;
class Joint;

/// The handlers of Component, one bit each. A component type's mask says which of them it overrides, so
/// the engine calls each handler only on the components that do something in it.
namespace handler {
inline constexpr uint32_t kFixedUpdate = 1u << 0;
inline constexpr uint32_t kUpdate = 1u << 1;
inline constexpr uint32_t kLateUpdate = 1u << 2;
inline constexpr uint32_t kContactBegin = 1u << 3;
inline constexpr uint32_t kContactStay = 1u << 4;
inline constexpr uint32_t kContactEnd = 1u << 5;
inline constexpr uint32_t kTriggerEnter = 1u << 6;
inline constexpr uint32_t kTriggerStay = 1u << 7;
inline constexpr uint32_t kTriggerExit = 1u << 8;
inline constexpr uint32_t kJointBreak = 1u << 9;
inline constexpr uint32_t kContacts = kContactBegin | kContactStay | kContactEnd;
inline constexpr uint32_t kTriggers = kTriggerEnter | kTriggerStay | kTriggerExit;
/// What a component is taken to override when its concrete type has no description of its own.
inline constexpr uint32_t kAll = ~0u;
} // namespace handler

/// Base of everything attached to a scene object. The engine calls the handlers below; a component
/// overrides the ones it needs. Order within a frame: fixed steps (OnFixedUpdate, the physics step,
/// contact and trigger handlers, routines waiting for the step), OnUpdate, routines, OnLateUpdate,
/// end-of-frame routines, drawing, deferred destruction.
class Component : public Object {
public:
    ~Component() override;

    SceneObject& sceneObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& name() const;

    /// The component's own switch; it runs only while enabled and its object is active in the hierarchy.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabledState_; }

    /// The reflection description of the concrete type (see engine/assets/Reflection.h).
    virtual const TypeInfo& Type() const;
    static const TypeInfo& StaticType();
    /// The handlers this component overrides (bits of `handler`), known once it is attached.
    uint32_t handlers() const { return handlers_; }

    // Handlers, in the order of a component's life.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedUpdate() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnContactBegin(const Collision&) {}
    virtual void OnContactStay(const Collision&) {}
    virtual void OnContactEnd(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    /// A joint on this object broke under `breakForce` (N).
    virtual void OnJointBreak(float breakForce) { (void)breakForce; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Timed routines owned by this component.
    /// Runs the routine's first step at once; returns an empty handle if this component is not active.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

private:
    friend class SceneObject;
    friend class Engine;

    SceneObject* object_ = nullptr;
    uint32_t handlers_ = handler::kAll;
    bool enabled_ = true;
    bool created_ = false;      // OnCreate has run
    bool startQueued_ = false;  // waiting for OnStart
    bool started_ = false;      // OnStart has run
    bool enabledState_ = false; // OnEnable has run more recently than OnDisable
    bool destroyed_ = false;
};

} // namespace eng
