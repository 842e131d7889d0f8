#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"

#include <vector>

/// Killer level 11: a stack of boxes held in the air until a configured call drops them.
class Killer11_Boxes : public eng::Component {
    FLIPFALL_COMPONENT(Killer11_Boxes, eng::Component)
public:
    std::vector<eng::Ref<eng::RigidBody>> boxes; // kinematic in the scene

    static void Describe(eng::TypeBuilder<Killer11_Boxes>& t) {
        t.Field("boxes", &Killer11_Boxes::boxes).Operation("ActivateBoxes", &Killer11_Boxes::ActivateBoxes);
    }

    /// Lets every box fall.
    void ActivateBoxes();
};
