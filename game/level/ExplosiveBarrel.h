#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/physics/Layers.h"
#include "game/stickman/IDamageable.h"

/// A barrel that explodes when a bullet hits it or a neighbour goes off: it throws and hurts everything
/// within its radius that no wall shields, sets off the barrels close to it, and is gone.
class ExplosiveBarrel : public eng::Component, public IDamageable {
    FLIPFALL_COMPONENT(ExplosiveBarrel, eng::Component)
public:
    float explosionDamage = 5.0f;          // at the centre
    float explosionForce = 30.0f;          // N·s, the impulse at the centre
    float explosionRadius = 4.0f;          // m, reach of force and damage
    float explosionChainRadius = 3.0f;     // m: other barrels closer than this go off too
    float explosionUpwardsModifier = 0.5f; // m the push's centre is lowered by, so it also lifts
    eng::LayerMask explosionMask;          // layers searched for victims
    eng::LayerMask explosionBlockMask;     // layers that shield a victim
    bool detonated = false;

    static void Describe(eng::TypeBuilder<ExplosiveBarrel>& t);

    void GetCollisionDamage(const CollisionDamageArgs& args) override { (void)args; }
    void GetBulletDamage(const BulletDamageArgs& args) override;
    void GetOtherDamage(const OtherDamageArgs& args) override { (void)args; }

    /// Explodes once; later calls do nothing.
    void Detonate();
    /// Damage at `distance` m from the centre: the full damage there, none at the radius or beyond.
    float DamageAt(float distance) const;
};
