#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

class b2Body;

namespace eng {

class BuoyantBody;
class Collider;
class RigidBody;

/// A body of water: the trigger colliders on this object are the water, whose surface is their top edge.
/// Every physics step, each dynamic body touching it is lifted by the weight of the water its colliders
/// displace (density × submerged area × gravity, at the centre of the submerged area, so floating bodies
/// right themselves) and slowed in proportion to how much of it is under water. Bodies that ignore
/// gravity are not lifted. A body whose object carries an enabled BuoyantBody floats by that body's own
/// settings instead.
class Buoyancy final : public Component {
    FLIPFALL_COMPONENT(Buoyancy, Component)
public:
    float density = 1000.0f;     // kg/m² of the plane (a 1 m thick slab); bodies lighter per area float
    float linearDamping = 1.0f;  // 1/s, velocity damping of a fully submerged body
    float angularDamping = 1.0f; // 1/s, spin damping of a fully submerged body

    static void Describe(TypeBuilder<Buoyancy>& t);

    void OnFixedUpdate() override;

private:
    struct Floating {
        RigidBody* rigidBody;
        b2Body* body;
        const BuoyantBody* settings; // none: the water's own rule
    };
    std::vector<Floating> bodies_;        // touching the water in this step
    std::vector<const Collider*> shapes_; // scratch
    std::vector<Vec2> outline_;           // scratch
    std::vector<Vec2> clipped_;           // scratch
    std::vector<Vec2> clipScratch_;       // scratch
    bool warnedNoTrigger_ = false;
};

/// How one body floats in any Buoyancy water, in place of the water's own rule. With a share s of its
/// area under water (0-1), the body counts as fully submerged once s reaches `sinking`, so its
/// submersion is k = min(1, s / sinking), and each physics step it gets
///   lift    = factor × water density × k × its whole area × gravity, upwards, at `centerOfMass`;
///   damping = damper × k × (mass × velocity, inertia × angular velocity), against its motion.
/// factor 1, sinking 1, a zero centre of mass and a damper equal to the water's damping float the body
/// exactly as the water alone would.
class BuoyantBody final : public Component {
    FLIPFALL_COMPONENT(BuoyantBody, Component)
public:
    float factor = 1.0f;  // times the lift of the water it displaces; above 1 floats bodies denser than water
    float damper = 1.0f;  // 1/s, velocity and spin damping when fully submerged (the water's own is ignored)
    float sinking = 1.0f; // share of the body under water (0-1] that already gives the full lift; 0 or
                          // less: full lift as soon as it touches the water
    Vec3 centerOfMass;    // m, in the object's frame (unscaled axes; z unused): where the lift acts, so a
                          // point off the centre turns the body until it lies above the centre of mass;
                          // zero: the centre of the submerged part, as for any body

    static void Describe(TypeBuilder<BuoyantBody>& t);
};

} // namespace eng
