#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Ref.h"

namespace eng {

/// A two-bone limb (an arm) that reaches for a target. While enabled it solves once per frame in
/// OnLateUpdate, after the Animator has posed the limb; callers that move the target late in the
/// frame enable it and solve at once. Solving blends from whatever pose the limb has, so with a
/// weight below 1 solve once per frame only.
class IKSolver : public Component {
    FLIPFALL_COMPONENT(IKSolver, Component)
public:
    Ref<Transform> root;         // pivot of the first bone (upper arm)
    Ref<Transform> mid;          // pivot of the second bone (forearm), below `root`
    Ref<Transform> tip;          // end of the chain (hand), below `mid`
    Ref<Transform> target;       // where the tip should be
    float weight = 1.0f;         // 0-1: 0 keeps the animated pose, 1 reaches fully
    int bendDirection = 1;       // +1: the middle joint bends to the left of root -> target, -1 to the right
    bool solveEveryFrame = true; // solve in OnLateUpdate while enabled

    static void Describe(TypeBuilder<IKSolver>& t);

    /// Solves now, enabled or not. True when the target was within reach.
    bool Solve();
    /// Solves now if the component is enabled and active.
    bool UpdateIK();
    /// Turns the solver on and solves at once.
    bool EnableAndSolve();
    /// Whether the last solve reached its target.
    bool reached() const { return reached_; }

    void OnLateUpdate() override;

private:
    bool reached_ = false;
    bool warned_ = false;
};

} // namespace eng
