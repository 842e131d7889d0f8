/*
 * Turns the pose of an animated twin into spring targets for the ragdoll's hinges, and holds the
 * angle, damage, layer and collider helpers used around that. JointMatchRule::For derives a limb's
 * clamp, offset and spine flag from its name and start pose; the MatchJointWithTransform overloads
 * pass these down to the one that writes the joint's spring target. Angles are in degrees about z.
 */
#include "game/stickman/PhysicsUtils.h"

#include "engine/physics/Physics.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr eng::Vec2 kUp{0.0f, 1.0f};

// Into [0, 360], then (-180, 180].
float WrapSigned(float d) {
    // Rounding down removes whole turns from negative angles too: -190 becomes 170.
    d -= std::floor(d / 360.0f) * 360.0f;
    // A tiny negative angle can round to exactly 360 after the line above; the last line then
    // makes it 0.
    d = std::clamp(d, 0.0f, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

bool Contains(std::string_view text, std::string_view fragment) {
    return text.find(fragment) != std::string_view::npos;
}

} // namespace

// The name is searched for fragments, so any limb whose name contains "arm2", "leg3" or "leg1"
// gets that treatment. The result depends only on the name and the stored start pose, so it can be
// made once and reused for every match.
JointMatchRule JointMatchRule::For(const JointAngleCalculationInfo& info, std::string_view limbName) {
    JointMatchRule rule;
    rule.clamp = Contains(limbName, "arm2") || Contains(limbName, "leg3") ? &PhysicsUtils::ArmsClampAngle
                                                                          : &PhysicsUtils::StandartClampAngle;
    rule.againstSpine = Contains(limbName, "leg1");
    // Adding the turn from the target's start rotation to the joint's carries the animated angle
    // over to the joint. With starts of 20 and 50 degrees the turn is 30, so a target now at 25
    // gives 55, plus the zero angle.
    rule.offset = info.worldAngleToZeroAngle +
                  PhysicsUtils::GetSignedAngle(info.startTargetLocalRotation, info.startJointRotation);
    return rule;
}

void PhysicsUtils::MatchJointWithTransform(const JointAngleCalculationInfo& info, std::string_view limbName,
                                           const IStickmanSkeletonHolder& animationController) {
    if (!info.joint || !info.targetTransform) return;
    const JointMatchRule rule = JointMatchRule::For(info, limbName);
    const eng::Transform* spine = nullptr;
    // Only thighs need the spine. If the twin has no "spine0", the pointer stays null and the last
    // overload uses an unturned spine.
    if (rule.againstSpine)
        if (const StickmanSkeletonLimb* spine0 =
                StickmanSkeletonUtils::GetSkeletonLimb(animationController.GetSkeletonLimbs(), "spine0"))
            spine = spine0->GetLimbTransform();
    MatchJointWithTransform(info, rule, spine);
}

void PhysicsUtils::MatchJointWithTransform(const JointAngleCalculationInfo& info, const JointMatchRule& rule,
                                           const eng::Transform* twinSpine0) {
    eng::HingeJoint* joint = info.joint.Get();
    const eng::Transform* target = info.targetTransform.Get();
    if (joint && target) MatchJointWithTransform(*joint, *target, rule, twinSpine0);
}

void PhysicsUtils::MatchJointWithTransform(eng::HingeJoint& joint, const eng::Transform& target,
                                           const JointMatchRule& rule, const eng::Transform* twinSpine0) {
    eng::Rotation animated = target.localRotation();
    if (rule.againstSpine) {
        // The twin's thighs hang from its root beside "spine0", so their joint angle is read against it.
        const eng::Rotation spineLocal = twinSpine0 ? twinSpine0->localRotation() : eng::Rotation::Identity();
        // In the plane the turns add up: a thigh at 10 degrees with the spine at 80 gives 10 + 90
        // - 80 = 20.
        animated = animated * eng::Rotation::Euler(90.0f) * spineLocal.Inverse();
    }
    // The offset goes in before the clamp, because the sum can leave the range the clamp brings it
    // back to.
    joint.spring.targetPosition = rule.clamp(animated.EulerZ() + rule.offset);
}

void PhysicsUtils::MatchJointWithTransform(eng::HingeJoint& joint, const eng::Transform& target) {
    // This overload takes the target's world rotation as it is, without offset, spine or clamp.
    joint.spring.targetPosition = target.rotation().EulerZ();
}

float PhysicsUtils::StandartClampAngle(float angle) {
    // One turn at most is added or removed: 190 becomes -170, while 180 becomes -180 and -180
    // becomes 180.
    if (angle >= 180.0f) return angle - 360.0f;
    if (angle <= -180.0f) return angle + 360.0f;
    return angle;
}

float PhysicsUtils::ArmsClampAngle(float angle) {
    // Only the lower side is folded: -190 becomes 170, but 200 stays 200, so a target may pass 180
    // without jumping to the other side.
    return angle < -180.0f ? angle + 360.0f : angle;
}

float PhysicsUtils::GetSignedAngle(eng::Rotation a, eng::Rotation b) {
    const eng::Vec2 ua = a * kUp;
    const eng::Vec2 ub = b * kUp;
    // The difference of two atan2 results can reach a full turn, hence the wrap: from 170 to -170
    // is -340, which becomes 20.
    const float d = std::atan2(ub.y, ub.x) * eng::kRad2Deg - std::atan2(ua.y, ua.x) * eng::kRad2Deg;
    return WrapSigned(d);
}

float PhysicsUtils::GetSignedAngle(eng::Vec2 direction) {
    // Measured clockwise from straight up, the opposite sense to the overload above: right gives
    // 90, left -90, down 180. A zero vector gives 90, as atan2(0, 0) is 0.
    return WrapSigned(90.0f - std::atan2(direction.y, direction.x) * eng::kRad2Deg);
}

float PhysicsUtils::GetDamageByCollision(const eng::Collision& collision) {
    // Speed and impulse multiply, so a contact with either at zero does no damage; lengths of 2
    // and 3 give 30.
    return 5.0f * collision.relativeVelocity.Length() * collision.impulse.Length();
}

bool PhysicsUtils::LayerIsInLayerMask(int layer, uint32_t layerMask) {
    // The mask on the shift keeps it below 32, beyond which it would be undefined; layer 32
    // therefore reads bit 0.
    return ((layerMask >> (uint32_t(layer) & 31u)) & 1u) != 0;
}

eng::Vec2 PhysicsUtils::GetClosestColliderPoint(std::span<eng::Collider* const> colliders, eng::Vec2 point) {
    constexpr float lowest = std::numeric_limits<float>::lowest();
    // This value is returned when the list is empty or holds only nulls, so callers must expect a
    // point that lies on no collider.
    eng::Vec2 best{lowest, lowest};
    // The starting value is so far away that its squared distance is infinite: any collider beats it.
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const eng::Collider* collider : colliders) {
        if (!collider) continue;
        const eng::Vec2 candidate = eng::Physics::ClosestPoint(*collider, point);
        const float distance = (candidate - point).SqrLength();
        // On a tie the earlier collider wins.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void PhysicsUtils::EnableCollision(std::span<eng::Collider* const> colliders, eng::Collider& collider,
                                   bool enable) {
    for (eng::Collider* other : colliders)
        if (other) eng::Physics::IgnoreCollision(*other, collider, !enable);
}

StickmanSkeletonLimbLocation PhysicsUtils::GetLimbLocationRelative(const eng::Transform& root,
                                                                   const eng::Transform& limb) {
    // The offset stays in world axes; it is not turned into the root's frame. Only the rotation is
    // relative to the root.
    return {limb.position() - root.position(), eng::Rotation::FromToRotation(root.up(), limb.up())};
}

void PhysicsUtils::ApplyLimbLocationRelative(const eng::Transform& root, eng::Transform& limb,
                                             const StickmanSkeletonLimbLocation& location) {
    // Position and angle are both read before the limb moves, so the result holds even if moving
    // the limb also moves the root.
    const eng::Vec3 rootPosition = root.position();
    // The limb turns with the root while its offset keeps its world direction: a stored turn of 30
    // degrees under a root at 90 gives 120.
    const float angle = (root.rotation() * location.rotation).EulerZ();
    limb.SetPosition(rootPosition + location.position);
    limb.SetRotation(eng::Rotation::Euler(angle));
}
