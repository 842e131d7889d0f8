#pragma once

// Conversions between the engine's types and Box2D's, for the physics module's own sources. Nothing
// outside engine/physics includes this header: the game never sees Box2D.

#include "engine/core/Math.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <cmath>

namespace eng::physics {

inline b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

/// Cross product of an angular velocity (rad/s) with an arm: the velocity of the arm's tip.
inline Vec2 AngularCross(float w, Vec2 r) {
    return {-w * r.y, w * r.x};
}

namespace detail {
// Box2D keeps each joint's reference angle to itself; it is reached through a pointer to member
// formed in a derived class.
struct RevoluteReference : b2RevoluteJoint {
    static constexpr float b2RevoluteJoint::*of = &RevoluteReference::m_referenceAngle;
};
struct WeldReference : b2WeldJoint {
    static constexpr float b2WeldJoint::*of = &WeldReference::m_referenceAngle;
};
struct PrismaticReference : b2PrismaticJoint {
    static constexpr float b2PrismaticJoint::*of = &PrismaticReference::m_referenceAngle;
};
template <class J> void WrapReference(J& joint, float J::*reference) {
    constexpr float turn = 2.0f * b2_pi;
    const float relative = joint.GetBodyB()->GetAngle() - joint.GetBodyA()->GetAngle() - joint.*reference;
    joint.*reference += turn * std::round(relative / turn);
}
} // namespace detail

/// Moves a joint's reference angle by whole turns so that its two bodies' relative angle, measured
/// from it, lies within half a turn. Joints without an angle are left alone.
inline void WrapReferenceAngle(b2Joint& joint) {
    switch (joint.GetType()) {
    case e_revoluteJoint:
        detail::WrapReference(static_cast<b2RevoluteJoint&>(joint), detail::RevoluteReference::of);
        break;
    case e_weldJoint: detail::WrapReference(static_cast<b2WeldJoint&>(joint), detail::WeldReference::of); break;
    case e_prismaticJoint:
        detail::WrapReference(static_cast<b2PrismaticJoint&>(joint), detail::PrismaticReference::of);
        break;
    default: break;
    }
}

} // namespace eng::physics
