/*
 * Links a component to its surroundings: accessors forward to the scene object, so they need an
 * attached component, while enabling and routines are passed on to the engine.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::name() const { return object_->name(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // While the object is under construction, or is a template, only the flag changes.
    // Engine::FinishConstruction reads it later, when it activates a finished object.
    if (!destroyed_ && object_ && !object_->underConstruction_ && !object_->isTemplate_)
        object_->engine().UpdateEnabledState(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine.valid()) return {};
    // Allowed from OnCreate on: what matters is that the component is enabled on an active object.
    if (!IsAlive() || !enabled_ || !object_->activeInHierarchy() || object_->isTemplate_) {
        Log::Warning("Routine couldn't be started because the object '" + name() + "' is inactive");
        return {};
    }
    return engine().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllRoutines() {
    // Unlike StartRoutine this does not ask whether the component is active.
    if (object_) engine().routines().StopAll(*this);
}

} // namespace eng
