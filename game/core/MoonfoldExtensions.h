#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

struct MoonfoldExtensions {
    /// The first T on `t` (only when `includeSource`) or on one of its ancestors up to the root.
    /// A root transform has no ancestors to search, so it gives none even with `includeSource`.
    template <class T>
    static T* GetComponentInParentRecursively(const eng::Transform* t, bool includeSource) {
        if (!t || !t->parent()) return nullptr;
        if (includeSource)
            if (T* own = t->sceneObject().GetComponent<T>()) return own;
        for (const eng::Transform* p = t->parent(); p; p = p->parent())
            if (T* found = p->sceneObject().GetComponent<T>()) return found;
        return nullptr;
    }
};
