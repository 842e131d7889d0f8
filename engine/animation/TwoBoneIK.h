#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace eng {

/// Analytic inverse kinematics of a planar chain of two bones (upper arm and forearm): the law of
/// cosines gives the bend at the middle joint, the side of the bend is chosen by `bendDirection`.
struct TwoBoneIK {
    /// World directions of the two bones for a chain rooted at `root`.
    struct Solution {
        float rootAngle = 0.0f; // degrees, direction of bone 1 (root -> mid)
        float midAngle = 0.0f;  // degrees, direction of bone 2 (mid -> tip)
        bool reached = false;   // false: out of reach (or too close); the chain then points at the target
    };

    /// `bendDirection` +1 puts the middle joint on the counter-clockwise side of the line from root
    /// to target (to its left), -1 on the clockwise side. Lengths in m. Out of reach, both bones point
    /// at the target; closer than |upper - lower|, the chain folds and still points at it.
    static Solution Solve(Vec2 root, float upperLength, float lowerLength, Vec2 target, int bendDirection);

    /// Turns `root` and `mid` (their local angles) so that `tip` reaches `target` (world, m). Bone
    /// lengths come from the current placement of the three transforms; `mid` must lie below `root`
    /// and `tip` below `mid`. `weight` 0-1 blends from the current pose to the solution. Returns
    /// whether the target was within reach; false without change for a degenerate chain.
    static bool Apply(Transform& root, Transform& mid, const Transform& tip, Vec2 target, int bendDirection,
                      float weight = 1.0f);
};

} // namespace eng
