#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/HingeJoint.h"
#include "game/stickman/StickmanSkeletonLimb.h"
#include "game/stickman/StickmanSkeletonPoseHolder.h"
#include "game/stickman/StickmanSkeletonRecords.h"

#include <cstdint>
#include <span>
#include <string_view>

/// Picks one of the two angle-wrapping rules (degrees in, degrees out).
using AngleClamper = float (*)(float);

/// What the joint-matching rule reads from a limb's name and its start rotations, found once per limb so
/// that the rule run every frame matches no names.
struct JointMatchRule {
    AngleClamper clamp = nullptr; // ArmsClampAngle for forearms and feet, StandartClampAngle otherwise
    bool againstSpine = false;    // a thigh: its angle is read against the twin's "spine0"
    float offset = 0.0f;          // degrees, added to the twin limb's angle

    static JointMatchRule For(const JointAngleCalculationInfo& info, std::string_view limbName);
};

/// Stateless physics helpers of the stick figures. Angles in degrees, the angle of a rotation being its
/// z angle in [0, 360).
struct PhysicsUtils {
    /// Sets the joint's spring target so that it turns as far as the twin limb has turned in its
    /// parent since initialization; spring strength and damper stay.
    static void MatchJointWithTransform(const JointAngleCalculationInfo& info, std::string_view limbName,
                                        const IStickmanSkeletonHolder& animationController);
    /// The same with the limb's rule found beforehand and the twin's "spine0" transform (none: identity).
    static void MatchJointWithTransform(const JointAngleCalculationInfo& info, const JointMatchRule& rule,
                                        const eng::Transform* twinSpine0);
    /// The same for the limb's hinge and its twin limb's transform, both looked up beforehand.
    static void MatchJointWithTransform(eng::HingeJoint& joint, const eng::Transform& target,
                                        const JointMatchRule& rule, const eng::Transform* twinSpine0);
    /// The joint's spring target becomes the target's world angle.
    static void MatchJointWithTransform(eng::HingeJoint& joint, const eng::Transform& target);

    /// Into [-180, 180): 190 -> -170, -190 -> 170, 180 -> -180, -180 -> 180.
    static float StandartClampAngle(float angle);
    /// Only angles below -180 wrap, so forearms and feet can be driven past half a turn.
    static float ArmsClampAngle(float angle);

    /// From A's up axis to B's, in (-180, 180].
    static float GetSignedAngle(eng::Rotation a, eng::Rotation b);
    /// Clockwise from straight up to `direction`, in (-180, 180]: right 90, left -90, down 180.
    static float GetSignedAngle(eng::Vec2 direction);

    /// 5 × relative speed (m/s) × impulse (N·s) of the contact.
    static float GetDamageByCollision(const eng::Collision& collision);
    static bool LayerIsInLayerMask(int layer, uint32_t layerMask);

    /// The point of the colliders nearest to `point`; the most negative float in both components when
    /// there are none.
    static eng::Vec2 GetClosestColliderPoint(std::span<eng::Collider* const> colliders, eng::Vec2 point);
    /// Lets (or stops) `collider` touch every collider of the array.
    static void EnableCollision(std::span<eng::Collider* const> colliders, eng::Collider& collider,
                                bool enable);

    static StickmanSkeletonLimbLocation GetLimbLocationRelative(const eng::Transform& root,
                                                                const eng::Transform& limb);
    static void ApplyLimbLocationRelative(const eng::Transform& root, eng::Transform& limb,
                                          const StickmanSkeletonLimbLocation& location);
};
