#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/SpriteRenderer.h"

#include <vector>

/// A box-shaped booster zone: every physics step it pushes each body of the masked layers inside it
/// along the zone's own +x, and a row of arrows lights up one after the other in that direction.
class SpeedUp : public eng::Component {
    FLIPFALL_COMPONENT(SpeedUp, eng::Component)
public:
    float force = 0.0f;                                      // push, in the unit of `forceMode`
    eng::ForceMode forceMode = eng::ForceMode::Acceleration; // m/s² by default: every limb alike
    eng::LayerMask forceMask;                                // layers that are pushed
    int arrowsCount = 4;                                     // arrows in the animation
    eng::Ref<eng::BoxCollider> zoneCollider; // its object's position, rotation and local scale give the zone
    std::vector<eng::Ref<eng::SpriteRenderer>> arrows; // at least `arrowsCount`, in the push direction
    eng::Color arrowColor1;                            // an arrow off
    eng::Color arrowColor2;                            // an arrow on
    float animationSpeed = 0.2f;                       // s (scaled) each arrow stays on
    float animationRepeatDelay = 1.0f;                 // s (scaled) between two sweeps
    eng::Ref<eng::Transform> _t;                       // the zone's frame; its +x is the push direction
    eng::RoutineHandle arrowAnimation;                 // the running sweep

    static void Describe(eng::TypeBuilder<SpeedUp>& t);

    /// The push direction in the world: the own transform's +x.
    eng::Vec2 forceDirection() const;

    void OnStart() override;
    void OnFixedUpdate() override;

private:
    std::vector<eng::Collider*> found_; // the zone's overlap, kept to spare an allocation a step

    eng::Routine ArrowAnimation();
    void SetArrowColor(int index, eng::Color color);
};
