#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/level/IMapElement.h"

#include <vector>

/// A set of razors that spin about their own centres while the blade is switched on. The razors are
/// kinematic bodies: they strike what they meet and nothing stops them.
class RotatingBlade : public eng::Component, public IMapElement {
    FLIPFALL_COMPONENT(RotatingBlade, eng::Component)
public:
    std::vector<eng::Ref<eng::Collider>> razorsColliders;
    std::vector<eng::Ref<eng::RigidBody>> razorsRb; // kinematic
    float rotationSpeed = 180.0f;                   // deg/s, counter-clockwise
    bool isUsed = false;

    static void Describe(eng::TypeBuilder<RotatingBlade>& t);

    void StartUse() override { isUsed = true; }
    void StopUse() override { isUsed = false; }
    bool IsUsed() const override { return isUsed; }

    void OnCreate() override;
    void OnFixedUpdate() override;
};
