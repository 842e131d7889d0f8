/*
 * Turns box, circle, capsule and polygon colliders into world-space geometry. Each shape offers
 * two forms: WorldPieces gives circles and convex polygons, on which bounds and ClosestPoint are
 * built, and WorldOutline gives one closed contour of the whole shape. Both are computed from the
 * current transform on every call and keep polygons counter-clockwise, which the inside and
 * convexity tests depend on. Enabling, disabling and destroying a collider is passed on to the
 * PhysicsWorld remembered in world_.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Collider);
FLIPFALL_REGISTER_COMPONENT(BoxCollider);
FLIPFALL_REGISTER_COMPONENT(CircleCollider);
FLIPFALL_REGISTER_COMPONENT(CapsuleCollider);
FLIPFALL_REGISTER_COMPONENT(PolygonCollider);

namespace {

// A 16-sided outline covers about 3.06 r² where the true disc covers 3.14 r², so areas measured
// from it come out some 2.5% small.
constexpr int kCircleSegments = 16; // outline of a disc
constexpr int kCapSegments = 8;     // outline of half a disc

Vec2 World(const Transform& t, Vec2 local) {
    return t.TransformPoint(Vec3{local}).xy();
}

// Positive for counter-clockwise corners, negative for clockwise ones; the last corner joins back
// to the first.
float SignedArea(const std::vector<Vec2>& p) {
    float area = 0.0f;
    for (size_t i = 0; i < p.size(); ++i)
        area += Cross(p[i], p[(i + 1) % p.size()]);
    return 0.5f * area;
}

// A mirroring scale or corners listed clockwise give a negative area; reversing them restores the
// order the other helpers need.
void MakeCounterClockwise(std::vector<Vec2>& p) {
    if (SignedArea(p) < 0.0f) std::reverse(p.begin(), p.end());
}

// Expects counter-clockwise input, where a right turn means a dent. Corners in a straight line
// give zero and pass.
bool IsConvex(const std::vector<Vec2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]) < 0.0f) return false;
    return true;
}

void AddPolygon(std::vector<ColliderPiece>& out, const Vec2* points, int count, float densityScale = 1.0f) {
    ColliderPiece piece;
    piece.pointCount = count;
    for (int i = 0; i < count; ++i)
        piece.points[size_t(i)] = points[i];
    float area = 0.0f;
    for (int i = 0; i < count; ++i)
        area += Cross(points[i], points[(i + 1) % count]);
    // Only the first `count` entries are reversed; the rest of the fixed array is unused.
    // ClosestPoint relies on this order.
    if (area < 0.0f) std::reverse(piece.points.begin(), piece.points.begin() + count);
    piece.densityScale = densityScale;
    out.push_back(piece);
}

void AddCircle(std::vector<ColliderPiece>& out, Vec2 center, float radius, float densityScale = 1.0f) {
    ColliderPiece piece;
    piece.isCircle = true;
    piece.center = center;
    piece.radius = radius;
    piece.densityScale = densityScale;
    out.push_back(piece);
}

// Needs a counter-clockwise triangle. The border counts as inside, so a corner that merely touches
// a candidate ear blocks it.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(b - a, p - a) >= 0.0f && Cross(c - b, p - b) >= 0.0f && Cross(a - c, p - c) >= 0.0f;
}

/// Cuts a simple counter-clockwise polygon into triangles by clipping ears.
void Triangulate(std::vector<Vec2> poly, std::vector<ColliderPiece>& out) {
    // Each pass cuts off one corner, so a simple polygon of n corners yields n - 2 triangles: five
    // corners give two ears and the final triangle.
    while (poly.size() > 3) {
        const size_t n = poly.size();
        bool clipped = false;
        for (size_t i = 0; i < n; ++i) {
            const Vec2 a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
            if (Cross(b - a, c - b) <= 0.0f) continue; // reflex or flat corner
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k)
                if (k != i && k != (i + 1) % n && k != (i + n - 1) % n && InTriangle(poly[k], a, b, c))
                    empty = false;
            if (!empty) continue;
            const Vec2 tri[3] = {a, b, c};
            AddPolygon(out, tri, 3);
            poly.erase(poly.begin() + std::ptrdiff_t(i));
            clipped = true;
            // The erase shifted the indices and changed the neighbouring corners, so the search
            // starts over.
            break;
        }
        if (!clipped) return; // not a simple polygon: keep what was cut
    }
    if (poly.size() == 3) AddPolygon(out, poly.data(), 3);
}

Vec2 ClosestOnSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.SqrLength();
    // For a = (0, 0), b = (4, 0) and p = (1, 3), t is 4 / 16 = 0.25 and the result (1, 0).
    // Clamping keeps it on the segment, and a segment of no length returns a.
    const float t = len2 > 0.0f ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

} // namespace

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Field("offset", &Collider::offset)
        .Field("isTrigger", &Collider::isTrigger)
        .Field("friction", &Collider::friction)
        .Field("bounciness", &Collider::bounciness)
        .Field("density", &Collider::density);
}

void Collider::OnEnable() {
    world_ = &PhysicsWorld::Of(engine());
    world_->AddCollider(*this);
}

void Collider::OnDisable() {
    // world_ is null if the collider was never enabled. It stays set afterwards so that OnDestroy
    // can still reach the world.
    if (world_) world_->RemoveCollider(*this);
}

void Collider::OnDestroy() {
    if (world_) world_->ForgetCollider(*this);
}

RigidBody* Collider::attachedRigidBody() const {
    // An active collider may not have its attachment yet, so the transforms are synced before
    // answering. This const getter can therefore trigger work in the world.
    if (!attached_ && world_ && IsAlive() && isActiveAndEnabled()) world_->SyncTransforms();
    return attached_ ? attached_->rigidBody : nullptr;
}

int Collider::layer() const {
    return sceneObject().layer();
}

Bounds Collider::bounds() const {
    std::vector<ColliderPiece> pieces;
    WorldPieces(pieces);
    constexpr float inf = std::numeric_limits<float>::infinity();
    Bounds b{{inf, inf}, {-inf, -inf}};
    auto grow = [&](Vec2 lo, Vec2 hi) {
        b.min = {std::min(b.min.x, lo.x), std::min(b.min.y, lo.y)};
        b.max = {std::max(b.max.x, hi.x), std::max(b.max.y, hi.y)};
    };
    for (const ColliderPiece& piece : pieces) {
        if (piece.isCircle) {
            grow(piece.center - Vec2{piece.radius, piece.radius},
                 piece.center + Vec2{piece.radius, piece.radius});
        } else {
            for (int i = 0; i < piece.pointCount; ++i)
                grow(piece.points[size_t(i)], piece.points[size_t(i)]);
        }
    }
    // Without pieces, as for a polygon of fewer than three points, the box would stay inside out
    // and infinite; it shrinks to the collider's offset point instead.
    if (pieces.empty()) {
        const Vec2 p = World(transform(), offset.get());
        b = {p, p};
    }
    return b;
}

Vec2 Collider::ClosestPoint(Vec2 point) const {
    std::vector<ColliderPiece> pieces;
    WorldPieces(pieces);
    // With no pieces at all, the query point itself is returned.
    Vec2 best = point;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const ColliderPiece& piece : pieces) {
        Vec2 candidate;
        if (piece.isCircle) {
            const Vec2 d = point - piece.center;
            const float len = d.Length();
            // Returning here also guarantees that len is above zero in the division below.
            // Outside, a point 6 m from the centre of a disc of radius 2 is scaled by 2 / 6 onto
            // the rim.
            if (len <= piece.radius) return point;
            candidate = piece.center + d * (piece.radius / len);
        } else {
            const int n = piece.pointCount;
            bool inside = n >= 3;
            float nearest = std::numeric_limits<float>::infinity();
            for (int i = 0; i < n; ++i) {
                const Vec2 a = piece.points[size_t(i)], b = piece.points[size_t((i + 1) % n)];
                // A point to the right of any counter-clockwise edge is outside; one exactly on an
                // edge still counts as inside.
                if (Cross(b - a, point - a) < 0.0f) inside = false;
                const Vec2 q = ClosestOnSegment(point, a, b);
                if ((q - point).SqrLength() < nearest) {
                    nearest = (q - point).SqrLength();
                    candidate = q;
                }
            }
            if (inside) return point;
        }
        // Squared distances suffice, as they are only compared with each other.
        const float distance = (candidate - point).SqrLength();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------

void BoxCollider::WorldPieces(std::vector<ColliderPiece>& out) const {
    std::vector<Vec2> outline;
    WorldOutline(outline);
    AddPolygon(out, outline.data(), 4);
}

void BoxCollider::WorldOutline(std::vector<Vec2>& out) const {
    const Vec2 h = size.get() * 0.5f;
    const Vec2 o = offset;
    const Transform& t = transform();
    // Each corner is transformed separately, so rotation and uneven scale carry through to the
    // outline.
    out = {World(t, o + Vec2{-h.x, -h.y}), World(t, o + Vec2{h.x, -h.y}), World(t, o + Vec2{h.x, h.y}),
           World(t, o + Vec2{-h.x, h.y})};
    MakeCounterClockwise(out);
}

void BoxCollider::AppendShapeKey(std::vector<float>& key) const {
    key.insert(key.end(), {size->x, size->y});
}

void CircleCollider::WorldPieces(std::vector<ColliderPiece>& out) const {
    // A circle stays a circle under uneven scale by taking the larger axis: radius 0.5 with scale
    // (2, -3) becomes 1.5. WorldOutline must use the same rule, or the two forms would disagree.
    const Vec3 s = transform().lossyScale();
    AddCircle(out, World(transform(), offset),
              std::abs(radius.get()) * std::max(std::abs(s.x), std::abs(s.y)));
}

void CircleCollider::WorldOutline(std::vector<Vec2>& out) const {
    const Vec3 s = transform().lossyScale();
    const Vec2 c = World(transform(), offset);
    const float r = std::abs(radius.get()) * std::max(std::abs(s.x), std::abs(s.y));
    out.clear();
    // Steps of 22.5 degrees; the first point is not repeated at the end, since users of outlines
    // close them themselves.
    for (int i = 0; i < kCircleSegments; ++i)
        out.push_back(c + Rotate({r, 0.0f}, 360.0f * float(i) / kCircleSegments));
}

void CircleCollider::AppendShapeKey(std::vector<float>& key) const {
    key.push_back(radius);
}

void CapsuleCollider::WorldSegment(Vec2& a, Vec2& b, float& r) const {
    const Vec3 s = transform().lossyScale();
    const bool vertical = direction == CapsuleDirection::Y;
    const float alongScale = std::abs(vertical ? s.y : s.x);
    const float acrossScale = std::abs(vertical ? s.x : s.y);
    r = std::abs(radius.get()) * acrossScale;
    // The height includes both caps. With height 3, radius 0.5 and scale (1, 2) along Y, half the
    // height is 3 m and half the core 2.5 m. A height below two radii gives zero, so both ends
    // coincide.
    const float halfCore = std::max(0.0f, std::abs(height.get()) * alongScale * 0.5f - r); // m, world
    // World applies the scale again, so the length is divided by it first: 2.5 / 2 = 1.25 local
    // units. A zero scale skips the division.
    const float halfLocal = alongScale > 0.0f ? halfCore / alongScale : 0.0f;
    const Vec2 axis = vertical ? Vec2{0.0f, halfLocal} : Vec2{halfLocal, 0.0f};
    a = World(transform(), offset.get() - axis);
    b = World(transform(), offset.get() + axis);
}

void CapsuleCollider::WorldPieces(std::vector<ColliderPiece>& out) const {
    Vec2 a, b;
    float r = 0.0f;
    WorldSegment(a, b, r);
    const float length = (b - a).Length();
    // A core this short is a plain disc at full density; leaving early also keeps the division by
    // length sound.
    if (length < 1e-4f) {
        AddCircle(out, (a + b) * 0.5f, r);
        return;
    }
    // Each end disc is half inside the box, so each carries half the density: the mass spreads as over
    // the true stadium.
    AddCircle(out, a, r, 0.5f);
    AddCircle(out, b, r, 0.5f);
    const Vec2 d = (b - a) / length;
    // n is the axis direction turned a quarter turn to the left and stretched to the radius, so
    // the box is exactly as wide as the discs.
    const Vec2 n{-d.y * r, d.x * r};
    const Vec2 box[4] = {a - n, b - n, b + n, a + n};
    AddPolygon(out, box, 4);
}

void CapsuleCollider::WorldOutline(std::vector<Vec2>& out) const {
    Vec2 a, b;
    float r = 0.0f;
    WorldSegment(a, b, r);
    out.clear();
    const Vec2 d = b - a;
    // The caps start a quarter turn before the axis direction. For an upright capsule start is 0,
    // so b's cap runs from 0 to 180 degrees and a's from 180 to 360, with the straight sides
    // formed by the jumps between them. With no axis the two halves make a full circle.
    const float start = d.SqrLength() > 0.0f ? std::atan2(d.y, d.x) * kRad2Deg - 90.0f : -90.0f;
    for (int i = 0; i <= kCapSegments; ++i)
        out.push_back(b + Rotate({r, 0.0f}, start + 180.0f * float(i) / kCapSegments));
    for (int i = 0; i <= kCapSegments; ++i)
        out.push_back(a + Rotate({r, 0.0f}, start + 180.0f + 180.0f * float(i) / kCapSegments));
}

void CapsuleCollider::AppendShapeKey(std::vector<float>& key) const {
    key.insert(key.end(), {radius, height, float(direction.get())});
}

void PolygonCollider::WorldPieces(std::vector<ColliderPiece>& out) const {
    std::vector<Vec2> poly;
    WorldOutline(poly);
    if (poly.size() < 3) return;
    // A convex polygon with more than kMaxPoints corners does not fit one piece and is cut into
    // triangles like a concave one.
    if (poly.size() <= size_t(ColliderPiece::kMaxPoints) && IsConvex(poly)) {
        AddPolygon(out, poly.data(), int(poly.size()));
        return;
    }
    Triangulate(std::move(poly), out);
}

void PolygonCollider::WorldOutline(std::vector<Vec2>& out) const {
    out.clear();
    for (const Vec2& p : points.get())
        out.push_back(World(transform(), offset.get() + p));
    // IsConvex and Triangulate both take this winding for granted, whatever order the points were
    // entered in.
    MakeCounterClockwise(out);
}

void PolygonCollider::AppendShapeKey(std::vector<float>& key) const {
    // The count comes first so that point lists of different lengths cannot run into whatever
    // follows them in the key.
    key.push_back(float(points->size()));
    for (const Vec2& p : points.get())
        key.insert(key.end(), {p.x, p.y});
}

} // namespace eng
