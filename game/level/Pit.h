#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/physics/Layers.h"

namespace eng {
class Collider;
}

/// The floor of a chasm: the player's figure reaching it during play dies there, so a missed jump costs
/// a life. Works as a trigger volume or as a solid floor.
class Pit : public eng::Component {
    FLIPFALL_COMPONENT(Pit, eng::Component)
public:
    eng::LayerMask playerMask; // the player's limbs

    static void Describe(eng::TypeBuilder<Pit>& t) { t.Field("playerMask", &Pit::playerMask); }

    void OnTriggerEnter(eng::Collider& other) override;
    void OnContactBegin(const eng::Collision& collision) override;

private:
    void Reached(int layer);
};
