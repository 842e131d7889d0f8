#pragma once

// Conversions between the engine's types and Box2D's, for the physics module's own sources. Nothing
// outside engine/physics includes this header: the game never sees Box2D.

#include "engine/core/Math.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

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

} // namespace eng::physics
