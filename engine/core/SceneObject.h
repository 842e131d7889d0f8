#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace eng {

class Engine;

/// A named object of a scene: a layer (0-31), a tag, an active flag, a transform and a list of
/// components. The engine owns it; others hold it through Ref<SceneObject>.
class SceneObject final : public Object {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    /// Enables or disables the components of this object and its children as their state changes.
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    SceneObject* parentObject() const;

    /// Marks the object (and so its whole hierarchy) to survive scene loads. Applies to root objects.
    void SetSurvivesSceneLoads(bool survives = true) { survivesSceneLoads_ = survives; }
    bool survivesSceneLoads() const { return survivesSceneLoads_; }
    /// Loaded resource templates: never updated, never found by scene searches, only copied.
    bool isTemplate() const { return isTemplate_; }

    /// Adds a component; its OnCreate (and OnEnable, when active) run at once.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    /// This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    /// This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// The handlers its components override, together (bits of `handler`); it may still name those of
    /// a component destroyed in this frame.
    uint32_t handlers() const { return handlers_; }
    std::string Path() const;

private:
    friend class Engine;
    friend class Component;
    friend class Transform;

    Component* Attach(std::unique_ptr<Component> component);

    Engine* engine_;
    std::string name_;
    int layer_ = 0;
    std::string tag_;
    bool activeSelf_ = true;
    bool survivesSceneLoads_ = false;
    bool isTemplate_ = false;
    bool underConstruction_ = false; // built by a loader: handlers wait until it is finished
    bool destroyed_ = false;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t handlers_ = 0;
};

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
        if (auto* t = child->sceneObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    GetComponents(out);
    for (Transform* child : transform_->children())
        child->sceneObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parentObject())
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

} // namespace eng
