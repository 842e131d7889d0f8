#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/SpriteRenderer.h"
#include "game/stickman/IDamageable.h"
#include "game/stickman/StickmanSkeletonLimb.h"
#include "game/stickman/StickmanSkeletonRecords.h"

class StickmanPhysicsController;

/// One rigid body of a figure's ragdoll. It tells whether it touches the ground, turns every contact
/// into collision damage and hands every damage to its controller; it keeps no health itself.
class StickmanPhysicsLimb : public StickmanSkeletonLimb, public IDamageable {
    FLIPFALL_COMPONENT(StickmanPhysicsLimb, StickmanSkeletonLimb)
public:
    eng::Ref<StickmanPhysicsController> physicsController; // set by the controller at initialization
    eng::Ref<eng::RigidBody> rb;
    eng::Ref<eng::HingeJoint> hj; // ties the limb to its neighbour; none on the root limb
    PhysicsLimbType physicsLimbType = PhysicsLimbType::none;
    JointAngleCalculationInfo jointAngleCalculationInfo; // filled by the controller at initialization
    bool isGrounded = false;                  // touches an object of the controller's ground layers
    float collisionDamageModificator = 1.0f;  // from the limb table at initialization
    float defaultLimbMass = 1.0f;             // kg; the controller uses the limb table's value
    eng::RoutineHandle damageColorAnimation;  // the damage flash in progress
    eng::RoutineHandle destroyColorAnimation; // the fade-out
    eng::Ref<eng::SpriteRenderer> spriteRenderer;
    eng::Color normalLimbColor; // the sprite's resting colour

    static void Describe(eng::TypeBuilder<StickmanPhysicsLimb>& t);

    const std::string& GetLimbName() const override { return limbName; }
    eng::Transform* GetLimbTransform() const override { return limb.Get(); }
    PhysicsLimbType GetPhysicsLimbType() const override { return physicsLimbType; }

    void GetCollisionDamage(const CollisionDamageArgs& args) override;
    void GetBulletDamage(const BulletDamageArgs& args) override;
    void GetOtherDamage(const OtherDamageArgs& args) override;

    /// A flash to `finalColor` and back to the resting colour (seconds for each half). Dropped while a
    /// flash runs or once a fade-out has begun.
    void DamageColorAnimation(eng::Color startColor, eng::Color finalColor, float transitionIn,
                              float transitionOut);
    /// The fade of a dead figure's limbs: after `delay` s, to `finalColor` over `destroyTime` s. Only the
    /// first request counts, and the limb never flashes again.
    void DestroyColorAnimation(eng::Color finalColor, float delay, float destroyTime);
    /// Whether a fade-out was ever asked for.
    bool hasDestroyColorAnimation() const { return destroyColorAnimationStarted_; }

    void OnContactBegin(const eng::Collision& collision) override;
    void OnContactEnd(const eng::Collision& collision) override;

private:
    eng::Routine DamageColorRoutine(eng::Color startColor, eng::Color finalColor, float transitionIn,
                                    float transitionOut);
    eng::Routine DestroyColorRoutine(eng::Color finalColor, float delay, float destroyTime);
    void SetColor(eng::Color color) const;
    bool IsGroundLayer(const eng::Collision& collision) const;

    bool destroyColorAnimationStarted_ = false;
};
