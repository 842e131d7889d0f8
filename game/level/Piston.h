#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "game/level/IMapElement.h"

#include <limits>

/// A head on a spring slider that shoots out from its base when switched on or when something hits it,
/// and pulls back by itself a few seconds later. The rod between base and head is only drawn.
class Piston : public eng::Component, public IMapElement {
    FLIPFALL_COMPONENT(Piston, eng::Component)
public:
    float startExtensionLength = 0.0f;                      // m, the head's rest offset along y
    float targetExtensionLength = 3.0f;                     // m, extended
    float extensionForce = 750.0f;                          // N/m, the drive's spring
    float extensionSmooth = 100.0f;                         // N·s/m, the drive's damper
    float maxForce = std::numeric_limits<float>::max();     // N, the drive's limit
    float extensionUseDelay = 0.5f;                         // s of scaled time between two extensions
    bool activateOnCollision = true;                        // a hit on the head extends it
    bool autoReturnAfterExtension = true;                   // retracts by itself
    float autoReturnDelay = 3.0f;                           // s of scaled time before it does
    bool isAutoReturning = false;                           // a retraction is pending
    float lastExtendTime = 0.0f;                            // s, scaled
    eng::Ref<eng::RigidBody> pistonHead;
    eng::Ref<eng::RigidBody> pistonBase;
    eng::Ref<eng::ConfigurableJoint> pistonJoint;
    eng::Ref<eng::Collider> pistonHeadCollider;
    eng::Ref<eng::Collider> pistonRodCollider;
    eng::Ref<eng::Collider> pistonBaseCollider;
    eng::Ref<eng::Transform> pistonRodT;
    eng::Ref<eng::Transform> pistonBaseT;
    eng::Ref<eng::Transform> pistonHeadT;
    eng::Vec3 startPistonRodLocalScale; // recorded on creation
    bool isUsed = false;

    static void Describe(eng::TypeBuilder<Piston>& t);

    void StartUse() override;
    void StopUse() override;
    bool IsUsed() const override { return isUsed; }
    /// A hit on the head: extends when `activateOnCollision`.
    void OnPistonHeadCollision();
    void Extend();
    void Retract();

    void OnCreate() override;
    void OnUpdate() override;
};
