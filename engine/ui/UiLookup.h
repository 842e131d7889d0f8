#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/SceneObject.h"

namespace eng {

/// The interface's per-frame walks look components up on every element. These find them by their
/// reflection description (pointer comparisons) instead of dynamic_cast, whose type-name comparisons
/// were most of the cost of routing a pointer.

/// The live component of exactly type T (a final, described type) on `object`, or none.
template <class T> T* FindExactComponent(const SceneObject& object) {
    const TypeInfo& wanted = T::StaticType();
    for (const auto& c : object.components())
        if (&c->Type() == &wanted && c->IsAlive()) return static_cast<T*>(c.get());
    return nullptr;
}

/// Whether a component is a T or derives from it (T described, single inheritance from Component).
template <class T> bool IsComponentOf(const Component& component) {
    return component.Type().IsA(T::StaticType());
}

} // namespace eng
