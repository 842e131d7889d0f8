#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

class b2Body;

namespace eng {

class Collider;
class RigidBody;

/// A body of water: the trigger colliders on this object are the water, whose surface is their top edge.
/// Every physics step, each dynamic body touching it is lifted by the weight of the water its colliders
/// displace (density × submerged area × gravity, at the centre of the submerged area, so floating bodies
/// right themselves) and slowed in proportion to how much of it is under water. Bodies that ignore
/// gravity are not lifted.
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
    };
    std::vector<Floating> bodies_;        // touching the water in this step
    std::vector<const Collider*> shapes_; // scratch
    std::vector<Vec2> outline_;           // scratch
    std::vector<Vec2> clipped_;           // scratch
    std::vector<Vec2> clipScratch_;       // scratch
    bool warnedNoTrigger_ = false;
};

} // namespace eng
