/*
 * Fires the player's gun as a single ray from the muzzle and applies its effects in order: a push
 * on the body hit, bullet damage, sparks, a tracer, and finally damage to whatever lies close
 * around the muzzle. Shoot does all of this in one call and keeps only the tracer's routine handle
 * between shots. A broken joint puts the weapon into its broken state.
 */
#include "game/combat/PlayerWeapon.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/effects/EffectsManager.h"
#include "game/stickman/IDamageable.h"

#include <vector>

FLIPFALL_REGISTER_COMPONENT(PlayerWeapon);

void PlayerWeapon::Describe(eng::TypeBuilder<PlayerWeapon>& t) {
    using W = PlayerWeapon;
    t.Field("shootPoint", &W::shootPoint)
        .Field("maxShootRadius", &W::maxShootRadius)
        .Field("recoilForce", &W::recoilForce)
        .Field("shotForce", &W::shotForce)
        .Field("minShotAngleThreshold", &W::minShotAngleThreshold)
        .Field("shotTrailTime", &W::shotTrailTime)
        .Field("weaponIKFollowRotation", &W::weaponIKFollowRotation)
        .Field("shootLayerMask", &W::shootLayerMask)
        .Field("bulletLine", &W::bulletLine)
        .Field("shootPointOverlapRadius", &W::shootPointOverlapRadius);
}

void PlayerWeapon::Shoot() {
    // Runs ahead of the muzzle check, so a gun without a shoot point still goes through this step
    // although nothing is fired.
    BeginShot();
    const eng::Transform* muzzle = shootPoint.Get();
    if (!muzzle) return;
    const eng::Vec3 origin = muzzle->position();
    const eng::Vec2 right = muzzle->right();
    const eng::Vec3 bullet{right, 0.0f};
    FlashMuzzle();

    eng::RaycastHit hit;
    const bool hitSomething = CastShot(origin.xy(), right, maxShootRadius, shootLayerMask, hit);
    // The end of a miss: a muzzle at (2, 1) pointing along (1, 0) with a radius of 10 gives a
    // tracer to (12, 1). A hit replaces it with the point struck.
    eng::Vec3 end{origin.xy() + right * maxShootRadius, 0.0f};
    if (hitSomething) {
        end = eng::Vec3{hit.point, 0.0f};
        if (eng::SceneObject* hitObject = hit.sceneObject()) {
            // Squares are compared to spare the root: the limit is 15 × 15 = 225, and a body at
            // exactly 15 m/s gets no push. Damage below does not depend on this test.
            if (eng::RigidBody* body = hitObject->GetComponent<eng::RigidBody>();
                body && body->velocity().SqrLength() < maxRbVelocity * maxRbVelocity)
                body->AddForceAtPosition(right * shotForce, hit.point, eng::ForceMode::Force);
            if (IDamageable* damageable = hitObject->GetComponent<IDamageable>())
                damageable->GetBulletDamage(BulletDamageArgs{hit, shotForce, bullet});
        }
        if (EffectsManager* fx = EffectsManager::instance())
            fx->SummonParticle<BulletImpactParticle>(end, eng::Rotation::FromToRotation({1.0f, 0.0f}, hit.normal));
    }
    // A shot fired while the last tracer is still animating draws none of its own, but it pushes
    // and hurts as usual.
    if (!bulletLineRoutine.IsRunning())
        bulletLineRoutine = StartRoutine(AnimateBulletLines({bulletLine}, {origin}, {end}, 0, shotTrailTime, false));

    // Whatever the muzzle is pressed against is hit as well, even when the ray has already hit it.
    const std::vector<eng::Collider*> touching =
        eng::Physics::OverlapCircle(origin.xy(), shootPointOverlapRadius, shootLayerMask, eng::QueryTriggers::Ignore);
    // The loop runs per collider, not per target. When the ray missed, the arguments carry a
    // default RaycastHit, so a receiver cannot count on a hit point or normal.
    for (eng::Collider* collider : touching)
        if (IDamageable* damageable = collider->sceneObject().GetComponent<IDamageable>())
            damageable->GetBulletDamage(BulletDamageArgs{hitSomething ? hit : eng::RaycastHit{}, shotForce, bullet});
}

void PlayerWeapon::OnJointBreak(float breakForce) {
    (void)breakForce;
    // The force is ignored: a break of any strength ends in the same state.
    SetWeaponState(WeaponState::broken);
}
