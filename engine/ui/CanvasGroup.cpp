/*
 * Combines the canvas groups at and above an element into one state. StateAt gathers the chain by
 * walking up, then folds it from the top down through GroupState::Under, starting from full alpha
 * with both flags on.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiLookup.h"

#include <vector>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(CanvasGroup);

GroupState GroupState::Under(const CanvasGroup& group) const {
    if (!group.enabled()) return *this;
    if (group.ignoreParentGroups) return {Clamp01(group.alpha), group.interactable, group.blocksRaycasts};
    // Alphas multiply, 0.5 above 0.8 giving 0.4, and a flag that is off stays off for inheriting
    // groups below.
    return {alpha * Clamp01(group.alpha), interactable && group.interactable,
            blocksRaycasts && group.blocksRaycasts};
}

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

GroupState CanvasGroup::StateAt(const SceneObject& object) {
    // Groups apply from the top down; collect the chain first.
    std::vector<const CanvasGroup*> chain;
    for (const SceneObject* o = &object; o; o = o->parentObject()) {
        const CanvasGroup* g = FindExactComponent<CanvasGroup>(*o);
        // A disabled group is skipped before its ignoreParentGroups is read, so it cannot cut the
        // chain.
        if (!g || !g->enabled()) continue;
        chain.push_back(g);
        if (g->ignoreParentGroups) break;
    }
    GroupState state;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        state = state.Under(**it);
    return state;
}

} // namespace eng
