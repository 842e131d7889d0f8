#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace eng {

class Collider;
class RigidBody;
class SceneObject;
class Transform;

/// Whether a query sees trigger colliders.
enum class QueryTriggers { Include, Ignore };

/// Where a ray met a collider.
struct RaycastHit {
    Vec2 point;            // m, world
    Vec2 normal;           // unit, the surface normal at the point
    float distance = 0.0f; // m from the ray's origin
    Ref<Collider> collider;
    Ref<RigidBody> rigidbody; // the collider's body; empty when it is static

    SceneObject* sceneObject() const;
    Transform* transform() const;
};

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

/// Queries against the running engine's physics world. Bodies and colliders added or moved since the
/// last step are brought in first. Results come in a stable order: ray hits by distance, overlaps in the
/// order the colliders first entered the world. Layer masks hold one bit per layer.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// The nearest collider along the ray, up to `maxDistance` m. A ray starting inside a collider does
    /// not see that collider.
    static bool Raycast(Vec2 origin, Vec2 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                        QueryTriggers triggers = QueryTriggers::Include);
    static bool Raycast(Vec2 origin, Vec2 direction, float maxDistance = kInfinity,
                        uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Include);
    /// Every collider along the ray (each once, where the ray first meets it), nearest first.
    static std::vector<RaycastHit> RaycastAll(Vec2 origin, Vec2 direction, float maxDistance = kInfinity,
                                              uint32_t layerMask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Include);

    /// Colliders overlapping the disc (the plane's "sphere"); `results` is cleared first. Returns the count.
    static int OverlapCircle(Vec2 center, float radius, uint32_t layerMask, std::vector<Collider*>& results,
                             QueryTriggers triggers = QueryTriggers::Include);
    static std::vector<Collider*> OverlapCircle(Vec2 center, float radius, uint32_t layerMask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Include);
    /// Colliders overlapping the box of half extents `halfExtents` (m) turned by `angle` degrees.
    static int OverlapBox(Vec2 center, Vec2 halfExtents, float angle, uint32_t layerMask,
                          std::vector<Collider*>& results, QueryTriggers triggers = QueryTriggers::Include);
    static std::vector<Collider*> OverlapBox(Vec2 center, Vec2 halfExtents, float angle = 0.0f,
                                             uint32_t layerMask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Include);

    /// The point of the collider closest to `point`; `point` itself when it lies inside.
    static Vec2 ClosestPoint(const Collider& collider, Vec2 point);

    /// Stops (or resumes) contacts between two colliders.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    static Vec2 gravity();
    static void SetGravity(Vec2 metresPerSecond2);
};

} // namespace eng
