/*
 * Works out, once per physics step, how much of each touching body lies in the water and turns
 * that area into lift and drag forces. OnFixedUpdate merges the object's active triggers into one
 * box, collects the bodies in contact with them, clips each body's collider outlines to that box,
 * and applies forces from the summed area and its centroid. The list of bodies and the outline
 * buffers are members that are refilled on each pass, so their contents mean nothing between
 * steps.
 */
#include "engine/physics/Buoyancy.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Box2DSupport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <limits>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Buoyancy);
FLIPFALL_REGISTER_COMPONENT(BuoyantBody);

namespace {

// The fixture's user data holds the address of its Collider. The const_cast only serves to call
// GetUserData; nothing is written.
const Collider* ColliderOf(const b2Fixture* fixture) {
    return reinterpret_cast<const Collider*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

/// Keeps the part of `poly` on the inner side of the line {p : Dot(p, n) <= c}.
void ClipHalfPlane(const std::vector<Vec2>& poly, Vec2 n, float c, std::vector<Vec2>& out) {
    // `out` must be a different vector from `poly`, since clearing it first would empty the input.
    out.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float da = Dot(a, n) - c, db = Dot(b, n) - c;
        if (da <= 0.0f) out.push_back(a);
        // An edge that changes sides adds its crossing point: with da = -1 and db = 3 the cut lies
        // at -1 / (-1 - 3) = 0.25 of the way from a to b. A corner exactly on the line may be
        // added twice, which adds no area.
        if ((da < 0.0f) != (db < 0.0f) && da != db) out.push_back(a + (b - a) * (da / (da - db)));
    }
}

/// Area (m²) and centroid of a simple polygon.
float AreaAndCentroid(const std::vector<Vec2>& poly, Vec2& centroid) {
    float area = 0.0f;
    Vec2 sum;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float cross = Cross(a, b);
        area += cross;
        sum += (a + b) * cross;
    }
    area *= 0.5f;
    // The sum and the area carry the same sign, so the winding cancels out here. For the unit
    // square the sum is (3, 3) and the area 1, giving (0.5, 0.5). A sliver with almost no area
    // falls back to its first corner instead of dividing by nearly zero.
    centroid = std::abs(area) > 1e-12f ? sum / (6.0f * area) : (poly.empty() ? Vec2{} : poly[0]);
    return std::abs(area);
}

const BuoyantBody* SettingsOf(const RigidBody& rb) {
    const auto* settings = rb.sceneObject().GetComponent<BuoyantBody>();
    return settings && settings->isActiveAndEnabled() ? settings : nullptr;
}

} // namespace

void BuoyantBody::Describe(TypeBuilder<BuoyantBody>& t) {
    t.Field("factor", &BuoyantBody::factor)
        .Field("damper", &BuoyantBody::damper)
        .Field("sinking", &BuoyantBody::sinking)
        .Field("centerOfMass", &BuoyantBody::centerOfMass);
}

void Buoyancy::Describe(TypeBuilder<Buoyancy>& t) {
    t.Field("density", &Buoyancy::density)
        .Field("linearDamping", &Buoyancy::linearDamping)
        .Field("angularDamping", &Buoyancy::angularDamping);
}

void Buoyancy::OnFixedUpdate() {
    PhysicsWorld& world = PhysicsWorld::Of(engine());
    bodies_.clear();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starts inside out so that the first trigger sets every side. Several triggers become one
    // enclosing box, so a gap between them counts as water too.
    Bounds water{{inf, inf}, {-inf, -inf}};
    bool anyTrigger = false;
    for (const auto& component : sceneObject().components()) {
        const auto* trigger = dynamic_cast<const Collider*>(component.get());
        if (!trigger || !trigger->isTrigger || !trigger->isActiveAndEnabled()) continue;
        anyTrigger = true;
        const Bounds b = trigger->bounds();
        water.min = {std::min(water.min.x, b.min.x), std::min(water.min.y, b.min.y)};
        water.max = {std::max(water.max.x, b.max.x), std::max(water.max.y, b.max.y)};
        // Bodies touching the water in the last step.
        for (b2Fixture* fixture : trigger->fixtures_) {
            for (b2ContactEdge* e = fixture->GetBody()->GetContactList(); e; e = e->next) {
                b2Contact* contact = e->contact;
                if (!contact->IsTouching()) continue;
                // The contact list belongs to the whole body, so it also holds contacts of its
                // other fixtures; those give null and are skipped.
                b2Fixture* other = contact->GetFixtureA() == fixture   ? contact->GetFixtureB()
                                   : contact->GetFixtureB() == fixture ? contact->GetFixtureA()
                                                                       : nullptr;
                if (!other || other->IsSensor()) continue;
                const Collider* floating = ColliderOf(other);
                RigidBody* rb = floating->attached_ ? floating->attached_->rigidBody : nullptr;
                if (!rb || rb->isKinematic || !rb->useGravity) continue;
                // A body can touch through several fixtures or several triggers; listing it twice
                // would double its forces.
                if (std::none_of(bodies_.begin(), bodies_.end(),
                                 [&](const Floating& f) { return f.rigidBody == rb; }))
                    bodies_.push_back({rb, other->GetBody(), SettingsOf(*rb)});
            }
        }
    }
    if (!anyTrigger) {
        if (!warnedNoTrigger_)
            Log::Warning("Buoyancy on '" + sceneObject().Path() + "' has no trigger collider");
        warnedNoTrigger_ = true;
        return;
    }

    const Vec2 g = world.gravity();
    for (const Floating& f : bodies_) {
        shapes_.clear();
        // One collider may own several fixtures, so each collider is taken once and measured by
        // its outline. Adding up the pieces would count the overlap of a capsule's discs and box
        // twice.
        for (const b2Fixture* fixture = f.body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            if (!fixture->IsSensor() &&
                std::find(shapes_.begin(), shapes_.end(), ColliderOf(fixture)) == shapes_.end())
                shapes_.push_back(ColliderOf(fixture));
        float total = 0.0f, submerged = 0.0f;
        Vec2 moment;
        for (const Collider* shape : shapes_) {
            shape->WorldOutline(outline_);
            Vec2 c;
            total += AreaAndCentroid(outline_, c);
            // The water is the box below its surface, the top of the triggers.
            ClipHalfPlane(outline_, {0.0f, 1.0f}, water.max.y, clipped_);
            // A lower limit is written as an upper one on the negated axis: -y <= -min.y keeps y
            // >= min.y. The four cuts swap the two buffers, and the result ends in clipScratch_.
            ClipHalfPlane(clipped_, {0.0f, -1.0f}, -water.min.y, clipScratch_);
            ClipHalfPlane(clipScratch_, {1.0f, 0.0f}, water.max.x, clipped_);
            ClipHalfPlane(clipped_, {-1.0f, 0.0f}, -water.min.x, clipScratch_);
            if (clipScratch_.size() < 3) continue;
            const float area = AreaAndCentroid(clipScratch_, c);
            submerged += area;
            moment += c * area;
        }
        // Written as negated comparisons so that NaN is skipped as well as zero; both values are
        // divisors below.
        if (!(submerged > 0.0f) || !(total > 0.0f)) continue;
        RigidBody& rb = *f.rigidBody;
        const float share = std::min(1.0f, submerged / total);
        if (!f.settings) {
            // With g = (0, -10), density 1000 and 0.5 m² submerged, the force is (0, 5000) N,
            // applied at the area-weighted centre of the submerged parts.
            rb.AddForceAtPosition(g * (-density * submerged), moment / submerged);
            // Multiplying by the mass makes the slowing rate the same for light and heavy bodies.
            rb.AddForce(rb.velocity() * (-linearDamping * share * rb.simulatedMass()));
            rb.AddTorque(-angularDamping * share * rb.inertia() * rb.angularVelocity() * kDeg2Rad);
            continue;
        }
        const BuoyantBody& own = *f.settings;
        // With sinking 0.5, a share of 0.25 gives 0.5 and any share from 0.5 up gives 1. The test
        // also keeps a zero `sinking` out of the division.
        const float submersion = own.sinking > 0.0f ? std::min(1.0f, share / own.sinking) : 1.0f;
        const Vec2 at = own.centerOfMass.xy() == Vec2{}
                            ? moment / submerged
                            : rb.position() + Rotate(own.centerOfMass.xy(), rb.rotation());
        // Uses the whole area, not the submerged one, because submersion already holds the depth:
        // factor 1, density 1000, submersion 0.5, 2 m² and gravity 10 give 10000 N.
        rb.AddForceAtPosition(g * (-own.factor * density * submersion * total), at);
        rb.AddForce(rb.velocity() * (-own.damper * submersion * rb.simulatedMass()));
        rb.AddTorque(-own.damper * submersion * rb.inertia() * rb.angularVelocity() * kDeg2Rad);
    }
}

} // namespace eng
