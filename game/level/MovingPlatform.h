#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"

#include <vector>

/// A body that travels along waypoints with eased legs and a pause at each waypoint, back and forth
/// or round in a loop. It is moved as a physics move, so what stands on it rides along.
class MovingPlatform : public eng::Component {
    FLIPFALL_COMPONENT(MovingPlatform, eng::Component)
public:
    std::vector<eng::Vec3> localWaypoints;  // m, relative to the start position
    std::vector<eng::Vec3> globalWaypoints; // m, world; made at start (reversed at each turn back)
    float speed = 1.0f;                     // m/s along a leg
    bool cyclic = false;                    // from the last waypoint on to the first; else back again
    float waitTime = 0.0f;                  // s (scaled) of pause at each waypoint
    float easeAmount = 0.0f;                // easing exponent; 0 moves at constant speed
    int fromWaypointIndex = 0;              // the start of the current leg
    float percentBetweenWaypoints = 0.0f;   // progress along the leg, 0-1
    float nextMoveTime = 0.0f;              // s (scaled) at which the pause ends
    eng::Ref<eng::RigidBody> rb;            // the body that is moved

    static void Describe(eng::TypeBuilder<MovingPlatform>& t);

    /// The eased share of a leg at progress `x` (0-1): x^(a+1) / (x^(a+1) + (1-x)^(a+1)).
    static float Ease(float x, float easeAmount);

    void OnStart() override;
    void OnUpdate() override;

private:
    /// This frame's move: the advance along the current leg (zero while paused or without a leg).
    eng::Vec3 CalculatePlatformMovement();
};
