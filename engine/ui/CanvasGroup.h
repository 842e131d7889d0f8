#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

namespace eng {

/// What the groups above an element allow, multiplied down the tree.
struct GroupState {
    float alpha = 1.0f;         // 0-1, multiplies every graphic's alpha
    bool interactable = true;   // buttons and other controls react
    bool blocksRaycasts = true; // graphics can be hit by pointers

    /// This state below `group` (which may be disabled, then it changes nothing).
    GroupState Under(const class CanvasGroup& group) const;
};

/// Alpha and pointer switches for a whole branch of the interface: the group's alpha multiplies the
/// alpha of everything below it, and its flags hold for everything below it, unless a group lower
/// down ignores its parents.
class CanvasGroup final : public Component {
    FLIPFALL_COMPONENT(CanvasGroup, Component)
public:
    float alpha = 1.0f;              // 0-1
    bool interactable = true;        // controls below react to pointers
    bool blocksRaycasts = true;      // graphics below can be hit (false lets pointers through)
    bool ignoreParentGroups = false; // start afresh here instead of inheriting the groups above

    static void Describe(TypeBuilder<CanvasGroup>& t);

    /// The combined state of every group at and above `object`.
    static GroupState StateAt(const SceneObject& object);
};

} // namespace eng
