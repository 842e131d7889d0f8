/*
 * Moves a body along waypoints, one leg at a time. OnStart turns the local waypoints into world
 * points; OnUpdate then asks CalculatePlatformMovement for a step and hands it to the body as a
 * physics move. Progress, leg index and the end of the pause carry over between frames.
 */
#include "game/level/MovingPlatform.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

FLIPFALL_REGISTER_COMPONENT(MovingPlatform);

void MovingPlatform::Describe(eng::TypeBuilder<MovingPlatform>& t) {
    t.Field("localWaypoints", &MovingPlatform::localWaypoints)
        .Field("speed", &MovingPlatform::speed)
        .Field("cyclic", &MovingPlatform::cyclic)
        .Field("waitTime", &MovingPlatform::waitTime)
        .Field("easeAmount", &MovingPlatform::easeAmount)
        .Field("fromWaypointIndex", &MovingPlatform::fromWaypointIndex)
        .Field("percentBetweenWaypoints", &MovingPlatform::percentBetweenWaypoints)
        .Field("nextMoveTime", &MovingPlatform::nextMoveTime)
        .Field("rb", &MovingPlatform::rb);
}

float MovingPlatform::Ease(float x, float easeAmount) {
    // With easeAmount 1 and x 0.25 the result is 0.0625 / (0.0625 + 0.5625) = 0.1, a slow start
    // mirrored by a slow end; with easeAmount 0 it is x itself.
    const float a = easeAmount + 1.0f;
    const float rising = std::pow(x, a);
    const float sum = rising + std::pow(1.0f - x, a);
    return sum > 0.0f ? std::clamp(rising / sum, 0.0f, 1.0f) : 0.0f;
}

void MovingPlatform::OnStart() {
    const eng::Vec3 start = transform().position();
    globalWaypoints.clear();
    for (const eng::Vec3& waypoint : localWaypoints)
        globalWaypoints.push_back(waypoint + start);
}

void MovingPlatform::OnUpdate() {
    eng::RigidBody* body = rb.Get();
    if (!body) return;
    const eng::Vec3 step = CalculatePlatformMovement();
    body->MovePosition(body->position() + step.xy());
}

eng::Vec3 MovingPlatform::CalculatePlatformMovement() {
    const float now = float(engine().time().time());
    const int count = int(globalWaypoints.size());
    if (now < nextMoveTime || count < 2) return {};

    // On a cyclic path the index stands at count after the closing leg; the remainder wraps it to
    // 0.
    fromWaypointIndex %= count;
    const int toWaypointIndex = (fromWaypointIndex + 1) % count;
    const eng::Vec3 from = globalWaypoints[size_t(fromWaypointIndex)];
    const eng::Vec3 to = globalWaypoints[size_t(toWaypointIndex)];
    const float length = (to - from).Length();
    // A leg of no length is over at once.
    percentBetweenWaypoints =
        length > 1e-5f
            ? std::clamp(percentBetweenWaypoints + engine().time().deltaTime() * speed / length, 0.0f, 1.0f)
            : 1.0f;
    const float eased = Ease(percentBetweenWaypoints, easeAmount);
    const eng::Vec3 target = from + (to - from) * eased;

    if (percentBetweenWaypoints >= 1.0f) {
        percentBetweenWaypoints = 0.0f;
        ++fromWaypointIndex;
        // Reversing the points lets the way back run as forward legs: A, B, C becomes C, B, A with
        // the index at 0. The target above was taken before the swap, so this frame still ends at
        // the turning point.
        if (!cyclic && fromWaypointIndex >= count - 1) {
            fromWaypointIndex = 0;
            std::reverse(globalWaypoints.begin(), globalWaypoints.end());
        }
        nextMoveTime = now + waitTime;
    }
    const eng::Vec2 position = rb ? rb->position() : transform().position().xy();
    // Measured from the body's current position, so the step aims at the target itself and earlier
    // errors do not add up; z cancels to zero.
    return target - eng::Vec3{position, target.z};
}
