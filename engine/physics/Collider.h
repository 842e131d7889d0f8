#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <vector>

class b2Fixture;

namespace eng {

class PhysicsWorld;
class RigidBody;
struct PhysicsBody;

/// A convex piece of a collider's shape in world coordinates: a circle, or a convex polygon of up to
/// eight points. Colliders describe themselves as pieces; the world turns them into Box2D fixtures.
struct ColliderPiece {
    static constexpr int kMaxPoints = 8;

    bool isCircle = false;
    Vec2 center;                           // m, circles
    float radius = 0.0f;                   // m, circles
    std::array<Vec2, kMaxPoints> points{}; // m, polygons, counter-clockwise
    int pointCount = 0;
    float densityScale = 1.0f; // share of the collider's density this piece carries
};

/// An axis-aligned box in world coordinates.
struct Bounds {
    Vec2 min; // m
    Vec2 max; // m
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
};

/// Base of the shapes that take part in the simulation. A collider belongs to the nearest RigidBody on
/// its object or above it (a compound body); with none above it, it is static and follows its object's
/// transform. Its layer is its object's layer. Sizes are in the object's local frame, so the object's
/// scale applies to them.
class Collider : public Component {
    FLIPFALL_COMPONENT(Collider, Component)
public:
    Vec2 offset{};           // m, centre of the shape in the object's local frame
    bool isTrigger = false;  // reports overlaps (OnTrigger*) instead of colliding
    float friction = 0.6f;   // Coulomb coefficient; a contact uses the geometric mean of both colliders'
    float bounciness = 0.0f; // restitution 0-1; a contact uses the larger of both colliders'
    float density =
        1.0f; // kg/m²; spreads a RigidBody's mass over its colliders (its total only with useAutoMass)

    static void Describe(TypeBuilder<Collider>& t);

    /// The body this collider moves with, or none when it is static (or not yet in the world).
    RigidBody* attachedRigidBody() const;
    int layer() const;
    /// Unique in its world, in the order colliders were first used there (0 before that); it orders
    /// contact reports and query results.
    uint32_t id() const { return id_; }
    /// World box around the shape.
    Bounds bounds() const;
    /// The point of the shape closest to `point`; `point` itself when it lies inside.
    Vec2 ClosestPoint(Vec2 point) const;

    /// The shape as convex pieces in world coordinates, from the object's current transform.
    virtual void WorldPieces(std::vector<ColliderPiece>& out) const = 0;
    /// The outline of the whole shape in world coordinates, counter-clockwise (circles as polygons).
    virtual void WorldOutline(std::vector<Vec2>& out) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    /// Appends the numbers that define the shape; the world rebuilds the fixtures when they change.
    virtual void AppendShapeKey(std::vector<float>& key) const = 0;

private:
    friend class PhysicsWorld;
    friend class Buoyancy;

    PhysicsWorld* world_ = nullptr;
    PhysicsBody* attached_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    uint32_t id_ = 0;             // unique in its world, in order of first use; orders contact reports
    int ignoreCount_ = 0;         // pairs of IgnoreCollision naming this collider
    std::vector<float> builtKey_; // shape the fixtures were built from
    int builtLayer_ = 0;
    float builtFriction_ = 0.0f;
    float builtBounciness_ = 0.0f;
};

/// A rectangle.
class BoxCollider final : public Collider {
    FLIPFALL_COMPONENT(BoxCollider, Collider)
public:
    Vec2 size{1.0f, 1.0f}; // m, full width and height

    static void Describe(TypeBuilder<BoxCollider>& t) { t.Field("size", &BoxCollider::size, FieldBound::positive); }

    void WorldPieces(std::vector<ColliderPiece>& out) const override;
    void WorldOutline(std::vector<Vec2>& out) const override;

protected:
    void AppendShapeKey(std::vector<float>& key) const override;
};

/// A disc.
class CircleCollider final : public Collider {
    FLIPFALL_COMPONENT(CircleCollider, Collider)
public:
    float radius = 0.5f; // m; scaled by the larger of the object's two scales

    static void Describe(TypeBuilder<CircleCollider>& t) { t.Field("radius", &CircleCollider::radius, FieldBound::positive); }

    void WorldPieces(std::vector<ColliderPiece>& out) const override;
    void WorldOutline(std::vector<Vec2>& out) const override;

protected:
    void AppendShapeKey(std::vector<float>& key) const override;
};

/// Which local axis a capsule runs along.
enum class CapsuleDirection { X = 0, Y = 1 };

template <> struct EnumNames<CapsuleDirection> {
    static constexpr std::array<std::pair<CapsuleDirection, const char*>, 2> entries{
        {{CapsuleDirection::X, "X"}, {CapsuleDirection::Y, "Y"}}};
};

/// A stadium: a segment swept by a disc, the shape of a limb. Built exactly, as two end discs and the
/// box between them whose rounded skin meets the discs.
class CapsuleCollider final : public Collider {
    FLIPFALL_COMPONENT(CapsuleCollider, Collider)
public:
    float radius = 0.5f; // m, scaled by the scale across the axis
    float height = 2.0f; // m, end to end including both caps; scaled along the axis
    CapsuleDirection direction = CapsuleDirection::Y; // the local axis the capsule runs along

    static void Describe(TypeBuilder<CapsuleCollider>& t) {
        t.Field("radius", &CapsuleCollider::radius, FieldBound::positive)
            .Field("height", &CapsuleCollider::height, FieldBound::nonNegative)
            .Field("direction", &CapsuleCollider::direction);
    }

    void WorldPieces(std::vector<ColliderPiece>& out) const override;
    void WorldOutline(std::vector<Vec2>& out) const override;

protected:
    void AppendShapeKey(std::vector<float>& key) const override;

private:
    /// The end points of the core segment and the radius, in world coordinates.
    void WorldSegment(Vec2& a, Vec2& b, float& r) const;
};

/// A simple polygon (convex or not) given by its points in the object's local frame, in either
/// winding; concave outlines are cut into triangles.
class PolygonCollider final : public Collider {
    FLIPFALL_COMPONENT(PolygonCollider, Collider)
public:
    std::vector<Vec2> points; // m, local, relative to offset

    static void Describe(TypeBuilder<PolygonCollider>& t) { t.Field("points", &PolygonCollider::points); }

    void WorldPieces(std::vector<ColliderPiece>& out) const override;
    void WorldOutline(std::vector<Vec2>& out) const override;

protected:
    void AppendShapeKey(std::vector<float>& key) const override;
};

} // namespace eng
