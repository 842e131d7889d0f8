#include "engine/animation/TwoBoneIK.h"

#include <cmath>

namespace eng {

namespace {

/// Bones shorter than this, and targets closer to the root, have no direction worth solving for (m).
constexpr float kTiny = 1e-6f;

float DirectionOf(Vec2 v) {
    return std::atan2(v.y, v.x) * kRad2Deg;
}

/// +1, or -1 when the transforms above `t` mirror the plane (negative scale on one axis): a local
/// turn then turns the bone the other way in the world.
float TurnSense(const Transform& t) {
    if (!t.parent()) return 1.0f;
    const Vec3 s = t.parent()->lossyScale();
    return s.x * s.y < 0.0f ? -1.0f : 1.0f;
}

} // namespace

TwoBoneIK::Solution TwoBoneIK::Solve(Vec2 root, float upperLength, float lowerLength, Vec2 target,
                                     int bendDirection) {
    Solution s;
    const Vec2 toTarget = target - root;
    const float d = toTarget.Length();
    const float base = d > kTiny ? DirectionOf(toTarget) : 0.0f;
    const float l1 = std::max(upperLength, 0.0f);
    const float l2 = std::max(lowerLength, 0.0f);
    const float longest = l1 + l2;
    const float shortest = std::abs(l1 - l2);
    s.reached = d <= longest + kTiny && d >= shortest - kTiny;
    if (l1 <= kTiny || d <= kTiny) {
        s.rootAngle = s.midAngle = base;
        return s;
    }
    const float dc = std::clamp(d, std::max(shortest, kTiny), longest);
    const float cosRoot = std::clamp((l1 * l1 + dc * dc - l2 * l2) / (2.0f * l1 * dc), -1.0f, 1.0f);
    const float bend = bendDirection < 0 ? -1.0f : 1.0f;
    s.rootAngle = base + bend * std::acos(cosRoot) * kRad2Deg;
    const Vec2 midPoint = root + Rotate(Vec2{l1, 0.0f}, s.rootAngle);
    const Vec2 rest = target - midPoint;
    s.midAngle = rest.Length() > kTiny ? DirectionOf(rest) : s.rootAngle;
    return s;
}

bool TwoBoneIK::Apply(Transform& root, Transform& mid, const Transform& tip, Vec2 target, int bendDirection,
                      float weight) {
    if (!mid.IsChildOf(root) || !tip.IsChildOf(mid) || &mid == &root || &tip == &mid) return false;
    weight = Clamp01(weight);
    const Vec2 r = root.position().xy();
    Vec2 m = mid.position().xy();
    Vec2 t = tip.position().xy();
    const float l1 = (m - r).Length();
    const float l2 = (t - m).Length();
    if (l1 <= kTiny || l2 <= kTiny || (target - r).Length() <= kTiny) return false;
    const Solution s = Solve(r, l1, l2, target, bendDirection);

    // Blend in joint space: the root bone's direction and the bend between the bones.
    const float currentRoot = DirectionOf(m - r);
    const float currentBend = DeltaAngle(currentRoot, DirectionOf(t - m));
    const float rootTurn = weight * DeltaAngle(currentRoot, s.rootAngle);
    const float bend = currentBend + weight * DeltaAngle(currentBend, DeltaAngle(s.rootAngle, s.midAngle));
    root.SetLocalAngle(root.localAngle() + TurnSense(root) * rootTurn);

    m = mid.position().xy();
    t = tip.position().xy();
    const float wantedMid = DirectionOf(m - r) + bend;
    mid.SetLocalAngle(mid.localAngle() + TurnSense(mid) * DeltaAngle(DirectionOf(t - m), wantedMid));
    return s.reached;
}

} // namespace eng
