/*
 * Turns a bullet hit or a configured call into one explosion, which pushes and damages what the
 * search circle finds and sets off barrels close enough. Chained barrels explode by direct
 * recursion, so a neighbour's whole explosion finishes before the search here goes on. Sound,
 * particle and removal come last, after the victims are handled.
 */
#include "game/level/ExplosiveBarrel.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "game/effects/EffectsManager.h"

#include <vector>

FLIPFALL_REGISTER_COMPONENT(ExplosiveBarrel);

void ExplosiveBarrel::Describe(eng::TypeBuilder<ExplosiveBarrel>& t) {
    using B = ExplosiveBarrel;
    t.Field("explosionDamage", &B::explosionDamage)
        .Field("explosionForce", &B::explosionForce)
        .Field("explosionRadius", &B::explosionRadius)
        .Field("explosionChainRadius", &B::explosionChainRadius)
        .Field("explosionUpwardsModifier", &B::explosionUpwardsModifier)
        .Field("explosionMask", &B::explosionMask)
        .Field("explosionBlockMask", &B::explosionBlockMask)
        .Operation("Detonate", &B::Detonate);
}

// The bullet's own damage plays no part: one hit is enough.
void ExplosiveBarrel::GetBulletDamage(const BulletDamageArgs& args) {
    (void)args;
    Detonate();
}

// Falls off linearly to zero at the radius: 100 damage with a radius of 4 gives 75 at distance 1.
// A radius of zero gives no damage.
float ExplosiveBarrel::DamageAt(float distance) const {
    const float share = explosionRadius > 0.0f ? eng::Clamp01(distance / explosionRadius) : 1.0f;
    return explosionDamage * (1.0f - share);
}

void ExplosiveBarrel::Detonate() {
    if (detonated) return;
    // Set before the search, because a chained neighbour may find this barrel in its own search;
    // without the mark the two would set each other off endlessly.
    detonated = true;
    const eng::Vec2 centre = transform().position().xy();
    const std::vector<eng::Collider*> found =
        eng::Physics::OverlapCircle(centre, explosionRadius, explosionMask, eng::QueryTriggers::Ignore);
    for (eng::Collider* collider : found) {
        // A victim's own explosion earlier in this search may have destroyed it.
        if (!collider || !collider->IsAlive()) continue;
        eng::SceneObject& victim = collider->sceneObject();
        // Measured to the victim's position, not to its nearest edge, so a large collider can
        // overlap the circle while its distance exceeds the radius and its damage is zero.
        const eng::Vec2 offset = victim.transform().position().xy() - centre;
        const float distance = offset.Length();
        const eng::Vec2 direction = distance <= 1e-5f ? eng::Vec2{} : offset / distance;
        const bool shielded = eng::Physics::Raycast(centre, direction, explosionRadius, explosionBlockMask,
                                                    eng::QueryTriggers::Ignore);
        if (!shielded) {
            if (eng::RigidBody* body = victim.GetComponent<eng::RigidBody>())
                body->AddExplosionForce(explosionForce, centre, explosionRadius, explosionUpwardsModifier,
                                        eng::ForceMode::Impulse);
            if (IDamageable* damageable = victim.GetComponent<IDamageable>()) {
                OtherDamageArgs args;
                args.argValue = ExplosionDamageArgs{explosionDamage, distance, DamageAt(distance)};
                damageable->GetOtherDamage(args);
            }
        }
        // Outside the shield test, so cover that stops the push and damage does not stop the
        // chain. A barrel exactly at the chain radius is left alone.
        if (ExplosiveBarrel* neighbour = victim.GetComponent<ExplosiveBarrel>();
            neighbour && !neighbour->detonated && distance < explosionChainRadius)
            neighbour->Detonate();
    }
    if (EffectsManager* fx = EffectsManager::instance()) {
        fx->PlaySoundOnce("explosion", SoundPlaySettings::Random(0.4f, 0.5f, 0.8f, 1.2f), 0.0f);
        fx->SummonParticle<ExplosionParticle>(transform().position(), eng::Rotation::Identity());
    }
    engine().Destroy(sceneObject());
}
