#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/physics/Layers.h"

/// The finish pad of a Parkour level: a touch by the player's figure reaches the finish. Its collider
/// may be solid or a trigger. Killer levels have no finish, so it switches itself off there.
class Finish : public eng::Component {
    FLIPFALL_COMPONENT(Finish, eng::Component)
public:
    eng::LayerMask playerMask; // the player's limbs

    static void Describe(eng::TypeBuilder<Finish>& t) {
        t.Field("playerMask", &Finish::playerMask).Operation("ReachFinish", &Finish::ReachFinish);
    }

    /// Tells the game controller that the finish is reached, whoever touched it (for call lists).
    void ReachFinish();

    void OnStart() override;
    void OnContactBegin(const eng::Collision& collision) override;
    void OnTriggerEnter(eng::Collider& other) override;

private:
    /// Reaches the finish when an object of `layer` is one of the player's limbs.
    void OnTouch(int layer);
};
