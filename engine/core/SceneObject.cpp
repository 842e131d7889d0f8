/*
 * Keeps an object's own state (name, layer, active flag, components) and tells the engine when a
 * change matters to it. Parent links live in the transforms, so activity and paths are worked out
 * by walking up through them. Templates and objects under construction store changes without being
 * activated.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("Layer " + std::to_string(layer) + " of '" + name_ + "' is outside 0-31");
        return;
    }
    if (layer_ == layer) return;
    layer_ = layer;
    if (transform_ && transform_->watched()) engine_->NotifyObjectChanged(*this);
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parentObject())
        if (!o->activeSelf_) return false;
    // Flags count all the way up to the root, while destroyed_ is read on this object alone.
    return !destroyed_;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // In the excluded states the flag is stored and no component is enabled or disabled.
    if (!destroyed_ && !underConstruction_ && !isTemplate_) engine_->RefreshActivation(*this);
}

SceneObject* SceneObject::parentObject() const {
    Transform* p = transform_ ? transform_->parent() : nullptr;
    return p ? &p->sceneObject() : nullptr;
}

std::string SceneObject::Path() const {
    // Measured first and written once: a loader names the object of every component it reads.
    size_t length = name_.size();
    for (const SceneObject* o = parentObject(); o; o = o->parentObject()) length += o->name_.size() + 1;
    std::string path(length, '/');
    size_t end = length;
    // Filled from the end: for b under a the length is 3, b goes to index 2, the slash at 1 stays
    // and a goes to 0.
    for (const SceneObject* o = this; o; o = o->parentObject()) {
        end -= o->name_.size();
        path.replace(end, o->name_.size(), o->name_);
        if (end > 0) --end; // the '/' before it stays
    }
    return path;
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->object_ = this;
    components_.push_back(std::move(component));
    // The first Transform attached becomes the object's transform; until then the object has no
    // parent.
    if (!transform_) transform_ = dynamic_cast<Transform*>(raw);
    if (isTemplate_) return raw;
    engine_->Register(*raw);
    // Registration comes before activation, and a loader's object is left inactive here until it
    // is complete.
    if (!underConstruction_ && activeInHierarchy()) engine_->Activate(*this);
    return raw;
}

} // namespace eng
