#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"
#include "game/stickman/StickmanSkeletonLimb.h"

/// One limb of the animated twin. The stiffness clips animate its `spring` and `damper`; the ragdoll
/// copies them into the paired limb's hinge every frame.
class StickmanAnimationLimb : public StickmanSkeletonLimb {
    FLIPFALL_COMPONENT(StickmanAnimationLimb, StickmanSkeletonLimb)
public:
    eng::Ref<eng::SpriteRenderer> spriteRenderer;
    float spring = 200.0f; // N·m/rad
    float damper = 0.0f;   // N·m·s/rad

    static void Describe(eng::TypeBuilder<StickmanAnimationLimb>& t) {
        t.Field("spriteRenderer", &StickmanAnimationLimb::spriteRenderer)
            .Field("spring", &StickmanAnimationLimb::spring)
            .Field("damper", &StickmanAnimationLimb::damper);
    }

    const std::string& GetLimbName() const override { return limbName; }
    eng::Transform* GetLimbTransform() const override { return limb.Get(); }
    PhysicsLimbType GetPhysicsLimbType() const override { return PhysicsLimbType::none; }
};
