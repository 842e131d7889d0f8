/*
 * Answers ray and overlap queries by running them through Box2D and turning the fixtures found
 * back into colliders. A query first brings the world up to date, lets Box2D's callbacks gather
 * fixtures, filters them by layer and trigger, then corrects for the rounding of polygons. A
 * collider may own several fixtures, so the list queries merge them, and ties are settled by
 * collider id to keep results in a stable order. The remaining calls pass straight on to the world
 * or the collider.
 */
#include "engine/physics/Physics.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Box2DSupport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <algorithm>

namespace eng {

using physics::FromB2;
using physics::ToB2;

namespace {

// Box2D needs a finite end point: an infinite length times a zero direction component would give
// NaN.
constexpr float kLongestRay = 1e5f; // m; an endless ray stops here

// BuildFixtures stores the collider's address in the fixture's user data. The const is cast away
// only to reach GetUserData; nothing is written.
Collider* ColliderOf(const b2Fixture* fixture) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Creates the world if the engine has none yet. The sync places moved bodies and builds waiting
// ones, but changed settings such as a shape's size are left for the next step, so until then
// queries meet the old shape. While the world is locked or already flushing, the sync does
// nothing.
PhysicsWorld& World() {
    PhysicsWorld& world = PhysicsWorld::Of(Engine::Current());
    world.SyncTransforms();
    return world;
}

// Reads the collider's layer as it is now, not the one its contacts were filtered with, so a layer
// change counts at once in queries.
bool Passes(const b2Fixture* fixture, uint32_t mask, QueryTriggers triggers) {
    if (fixture->IsSensor() && triggers == QueryTriggers::Ignore) return false;
    return ((mask >> (uint32_t(ColliderOf(fixture)->layer()) & 31u)) & 1u) != 0;
}

struct Hit {
    Collider* collider;
    b2Vec2 point;
    b2Vec2 normal;
    float fraction;
};

// Collects hits in one of two ways: with a list, every fixture that passes is stored in whatever
// order Box2D reports it; without one, only the nearest is kept. The direction must have unit
// length, since fractions are converted to metres with the length alone.
class RayQuery final : public b2RayCastCallback {
public:
    RayQuery(b2Vec2 origin, b2Vec2 direction, float length, uint32_t mask, QueryTriggers triggers,
             std::vector<Hit>* all)
        : origin_(origin), direction_(direction), length_(length), mask_(mask), triggers_(triggers),
          all_(all) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        // To Box2D, -1 means skip this fixture and leave the ray's length as it is.
        if (!Passes(fixture, mask_, triggers_)) return -1.0f;
        Hit hit{ColliderOf(fixture), point, normal, fraction};
        // Box2D casts against a polygon's core; the surface lies one rounding radius further out. On a
        // face that is exact; at grazing angles the hit stays on the core.
        const float facing = -b2Dot(direction_, normal);
        const float skin = fixture->GetType() == b2Shape::e_polygon ? fixture->GetShape()->m_radius : 0.0f;
        // Moving the surface out by the skin brings the hit nearer by skin / facing along the ray.
        // With a skin of 0.01 m, facing 0.5 and a 10 m ray that is 0.02 m, or 0.002 of the
        // fraction. The 0.1 limit keeps the shift under ten radii, which is the margin the return
        // value below allows for; change the two together.
        if (skin > 0.0f && facing > 0.1f) {
            hit.fraction = std::max(0.0f, fraction - skin / (facing * length_));
            hit.point = origin_ + (hit.fraction * length_) * direction_;
        }
        if (all_) {
            all_->push_back(hit);
            // Returning 1 keeps the ray at full length, so fixtures behind this one are still
            // reported.
            return 1.0f;
        }
        // Box2D reports fixtures in no set order, so equal distances go to the lower id to give
        // the same answer each time.
        if (!found_ || hit.fraction < best_.fraction ||
            (hit.fraction == best_.fraction && hit.collider->id() < best_.collider->id())) {
            best_ = hit;
            found_ = true;
        }
        // Keep looking a little beyond the nearest hit: a rounded surface behind it may still come first.
        return std::min(1.0f, best_.fraction + 10.0f * b2_polygonRadius / length_);
    }

    bool found() const { return found_; }
    const Hit& best() const { return best_; }

private:
    b2Vec2 origin_;
    b2Vec2 direction_;
    float length_;
    uint32_t mask_;
    QueryTriggers triggers_;
    std::vector<Hit>* all_;
    Hit best_{};
    bool found_ = false;
};

// Only gathers candidates: Box2D tests its enlarged bounding boxes here, so a fixture in the list
// may not touch the shape at all. Overlaps decides that afterwards.
class BoxQuery final : public b2QueryCallback {
public:
    explicit BoxQuery(std::vector<b2Fixture*>& out) : out_(out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        out_.push_back(fixture);
        return true;
    }

private:
    std::vector<b2Fixture*>& out_;
};

/// Whether a fixture overlaps a convex shape given by its points and radius (world coordinates). The
/// fixture counts with its rounding, which is its true surface.
bool Overlaps(b2Fixture& fixture, const b2Vec2* points, int count, float radius) {
    b2DistanceInput input;
    input.proxyA.Set(fixture.GetShape(), 0);
    input.proxyB.Set(points, count, 0.0f);
    input.transformA = fixture.GetBody()->GetTransform();
    input.transformB.SetIdentity();
    // The distance is measured between the bare cores and both radii are added in the comparison.
    // A circle of radius 0.5 and a disc of radius 1 whose centres are 1.4 apart overlap, as 1.4 <=
    // 1.5; just touching counts too.
    input.useRadii = false;
    b2SimplexCache cache;
    // b2Distance reads the cache as a starting guess, so the count must be zero for a fresh query.
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance <= radius + fixture.GetShape()->m_radius;
}

int Overlap(const b2AABB& box, const b2Vec2* points, int count, float radius, uint32_t mask,
            QueryTriggers triggers, std::vector<Collider*>& results) {
    results.clear();
    PhysicsWorld& world = World();
    // The list belongs to the world and is reused by each overlap query to save allocations, so it
    // must not be kept past this call.
    std::vector<b2Fixture*>& candidates = world.fixtureScratch();
    candidates.clear();
    BoxQuery query(candidates);
    world.box2d().QueryAABB(&query, box);
    for (b2Fixture* f : candidates) {
        if (!Passes(f, mask, triggers) || !Overlaps(*f, points, count, radius)) continue;
        Collider* c = ColliderOf(f);
        // A collider of several fixtures is listed once, however many of them overlap.
        if (std::find(results.begin(), results.end(), c) == results.end()) results.push_back(c);
    }
    // Candidates come in the order of Box2D's tree, which changes as bodies move; ids do not.
    std::sort(results.begin(), results.end(),
              [](const Collider* a, const Collider* b) { return a->id() < b->id(); });
    return int(results.size());
}

RaycastHit MakeHit(const Hit& h, float length) {
    RaycastHit hit;
    hit.point = FromB2(h.point);
    hit.normal = FromB2(h.normal);
    hit.distance = h.fraction * length;
    hit.collider = Ref<Collider>(h.collider);
    if (RigidBody* rb = h.collider->attachedRigidBody()) hit.rigidbody = Ref<RigidBody>(rb);
    return hit;
}

} // namespace

SceneObject* RaycastHit::sceneObject() const {
    return collider ? &collider->sceneObject() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// On a miss the caller's hit is left untouched.
bool Physics::Raycast(Vec2 origin, Vec2 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                      QueryTriggers triggers) {
    const Vec2 d = direction.Normalized();
    const float length = std::min(maxDistance, kLongestRay);
    // Written as a negation so that a NaN length is refused along with zero and negative ones. A
    // refused ray returns before the world is synced.
    if (d == Vec2{} || !(length > 0.0f)) return false;
    PhysicsWorld& world = World();
    RayQuery query(ToB2(origin), ToB2(d), length, layerMask, triggers, nullptr);
    world.box2d().RayCast(&query, ToB2(origin), ToB2(origin + d * length));
    if (!query.found()) return false;
    hit = MakeHit(query.best(), length);
    return true;
}

bool Physics::Raycast(Vec2 origin, Vec2 direction, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vec2 origin, Vec2 direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    const Vec2 d = direction.Normalized();
    const float length = std::min(maxDistance, kLongestRay);
    if (d == Vec2{} || !(length > 0.0f)) return out;
    PhysicsWorld& world = World();
    std::vector<Hit> hits;
    RayQuery query(ToB2(origin), ToB2(d), length, layerMask, triggers, &hits);
    world.box2d().RayCast(&query, ToB2(origin), ToB2(origin + d * length));
    // A collider of several fixtures is met where the ray first enters it.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->id() < b.collider->id();
    });
    // The hits are sorted nearest first, so the first one seen for a collider is its entry point
    // and later ones are dropped.
    for (const Hit& h : hits) {
        const bool seen = std::any_of(out.begin(), out.end(),
                                      [&](const RaycastHit& r) { return r.collider == h.collider; });
        if (!seen) out.push_back(MakeHit(h, length));
    }
    return out;
}

int Physics::OverlapCircle(Vec2 center, float radius, uint32_t layerMask, std::vector<Collider*>& results,
                           QueryTriggers triggers) {
    // A negative radius counts as zero, which asks for the colliders at a single point.
    const float r = std::max(0.0f, radius);
    const b2AABB box{ToB2(center - Vec2{r, r}), ToB2(center + Vec2{r, r})};
    const b2Vec2 point = ToB2(center);
    return Overlap(box, &point, 1, r, layerMask, triggers, results);
}

std::vector<Collider*> Physics::OverlapCircle(Vec2 center, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapCircle(center, radius, layerMask, out, triggers);
    return out;
}

int Physics::OverlapBox(Vec2 center, Vec2 halfExtents, float angle, uint32_t layerMask,
                        std::vector<Collider*>& results, QueryTriggers triggers) {
    // Negative half extents count as positive ones.
    const Vec2 h{std::abs(halfExtents.x), std::abs(halfExtents.y)};
    std::array<b2Vec2, 4> corners;
    const Vec2 local[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    // Starts at the centre, which lies inside the box at any angle, and grows to take in the
    // corners. Half extents of 2 by 1 turned 90 degrees give bounds reaching 1 sideways and 2 up.
    b2AABB box{ToB2(center), ToB2(center)};
    for (size_t i = 0; i < 4; ++i) {
        corners[i] = ToB2(center + Rotate(local[i], angle));
        box.lowerBound = b2Min(box.lowerBound, corners[i]);
        box.upperBound = b2Max(box.upperBound, corners[i]);
    }
    return Overlap(box, corners.data(), 4, 0.0f, layerMask, triggers, results);
}

std::vector<Collider*> Physics::OverlapBox(Vec2 center, Vec2 halfExtents, float angle, uint32_t layerMask,
                                           QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapBox(center, halfExtents, angle, layerMask, out, triggers);
    return out;
}

Vec2 Physics::ClosestPoint(const Collider& collider, Vec2 point) {
    return collider.ClosestPoint(point);
}

// The pair has no order, and repeating a call changes nothing. Colliders that are not in the world
// yet can be given too: they receive their ids here.
void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    PhysicsWorld::Of(Engine::Current()).IgnoreCollision(a, b, ignore);
}

Vec2 Physics::gravity() {
    return PhysicsWorld::Of(Engine::Current()).gravity();
}

// A changed value wakes the dynamic bodies, so resting ones respond. It lasts until a scene is
// unloaded; the next step then takes gravity from the scene settings again.
void Physics::SetGravity(Vec2 g) {
    PhysicsWorld::Of(Engine::Current()).SetGravity(g);
}

} // namespace eng
