/*
 * Checks the limb's references and hierarchy, then lets TwoBoneIK turn the root and mid transforms
 * towards the target. The other entry points differ in when they reach Solve, which itself does
 * not look at the enabled state.
 */
#include "engine/animation/IKSolver.h"

#include "engine/animation/TwoBoneIK.h"
#include "engine/core/Log.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(IKSolver);

void IKSolver::Describe(TypeBuilder<IKSolver>& t) {
    t.Field("root", &IKSolver::root)
        .Field("mid", &IKSolver::mid)
        .Field("tip", &IKSolver::tip)
        .Field("target", &IKSolver::target)
        .Field("weight", &IKSolver::weight)
        .Field("bendDirection", &IKSolver::bendDirection)
        .Field("solveEveryFrame", &IKSolver::solveEveryFrame)
        .Operation("Solve", &IKSolver::Solve)
        .Operation("UpdateIK", &IKSolver::UpdateIK)
        .Operation("EnableAndSolve", &IKSolver::EnableAndSolve);
}

bool IKSolver::Solve() {
    // Cleared first so that reached() does not keep an old success when one of the checks below
    // returns early.
    reached_ = false;
    if (!root || !mid || !tip || !target) return false;
    if (!mid->IsChildOf(*root) || !tip->IsChildOf(*mid)) {
        // Solve may run each frame, so a wrong hierarchy is logged once per component.
        if (!warned_)
            Log::Warning("IKSolver on '" + sceneObject().Path() +
                         "': mid must lie below root and tip below mid");
        warned_ = true;
        return false;
    }
    reached_ = TwoBoneIK::Apply(*root, *mid, *tip, target->position().xy(), bendDirection, weight);
    return reached_;
}

bool IKSolver::UpdateIK() {
    // While inactive this returns false but leaves reached() at the previous solve's result.
    return isActiveAndEnabled() ? Solve() : false;
}

bool IKSolver::EnableAndSolve() {
    SetEnabled(true);
    return Solve();
}

void IKSolver::OnLateUpdate() {
    if (solveEveryFrame) Solve();
}

} // namespace eng
