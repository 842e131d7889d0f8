/*
 * Puts an enemy's gun into its figure's hands, fires it and reports when the grip breaks.
 * SaveWeaponSpawnSettings records the pose relative to the arms root and the limb of each joint;
 * EmployWeaponSpawnSettings replays that record on a figure and starts a routine that holds the
 * weapon still while its joints cannot break. Shoot passes through AimAllows before recoil, flash
 * and FireRay, and the shotgun repeats FireRay for each angle from PelletAngles. Joint connections
 * and startJointsBreakForce are matched by index, so both must keep the same order.
 */
#include "game/combat/EnemyWeapon.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/StickmanWeaponIK.h"
#include "game/core/RoutineManager.h"
#include "game/stickman/IDamageable.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

FLIPFALL_REGISTER_COMPONENT(EnemyWeapon);
FLIPFALL_REGISTER_COMPONENT(EnemyShotgun);

void EnemyWeapon::Describe(eng::TypeBuilder<EnemyWeapon>& t) {
    using W = EnemyWeapon;
    t.Field("shootPoint", &W::shootPoint)
        .Field("rb", &W::rb)
        .Field("limbConnectionJoint", &W::limbConnectionJoint)
        .Field("maxShootRadius", &W::maxShootRadius)
        .Field("recoilForce", &W::recoilForce)
        .Field("shotForce", &W::shotForce)
        .Field("minShotAngleThreshold", &W::minShotAngleThreshold)
        .Field("shotTrailTime", &W::shotTrailTime)
        .Field("weaponIKFollowRotation", &W::weaponIKFollowRotation)
        .Field("shootLayerMask", &W::shootLayerMask)
        .Field("bulletLine", &W::bulletLine)
        .Field("armsIKRoot", &W::armsIKRoot)
        .Field("spawnSettings", &W::spawnSettings)
        .Operation("SaveWeaponSpawnSettings", &W::SaveWeaponSpawnSettings);
}

void EnemyShotgun::Describe(eng::TypeBuilder<EnemyShotgun>& t) {
    t.Field("shotSpreadAngle", &EnemyShotgun::shotSpreadAngle)
        .Field("bulletsCount", &EnemyShotgun::bulletsCount)
        .Field("lineRenderes", &EnemyShotgun::lineRenderes);
}

// Overwrites the tuning values only; the layer mask, the spawn settings and the shotgun's spread
// and bullet count keep what they had.
void EnemyWeapon::EmployCustomWeaponSettings(const EnemyWeaponCustomSettings& s) {
    fireRate = s.fireRate;
    maxShootRadius = s.maxShootRadius;
    recoilForce = s.recoilForce;
    shotForce = s.shotForce;
    minShotAngleThreshold = s.minShotAngleThreshold;
    shotTrailTime = s.shotTrailTime;
    weaponIKFollowRotation = s.weaponIKFollowRotation;
}

// ---------------------------------------------------------------------------------------------
// Placing.

void EnemyWeapon::EmployWeaponSpawnSettings(eng::Transform& armsIK, StickmanPhysicsController& skeletonHolder) {
    transform().SetPosition(armsIK.TransformPoint(spawnSettings.localPosition));
    // Undoes the angle saved by SaveWeaponSpawnSettings, which runs from the weapon to the root:
    // with the root at 30 and the weapon at 10 degrees it stores 20, so a root at 90 places the
    // weapon at 70.
    const eng::Rotation rotation = armsIK.rotation() * spawnSettings.localRotation.Inverse();
    transform().SetRotation(rotation);
    const float a = rotation.EulerZ();

    std::vector<eng::HingeJoint*> ownJoints;
    sceneObject().GetComponents(ownJoints);
    // Fills only empty joint slots, pairing them by component order, the order in which
    // SaveWeaponSpawnSettings lists them; extra entries on either side are left alone.
    for (size_t i = 0; i < spawnSettings.jointConnections.size() && i < ownJoints.size(); ++i)
        if (!spawnSettings.jointConnections[i].joint) spawnSettings.jointConnections[i].joint = ownJoints[i];

    for (const WeaponJointConnection& connection : spawnSettings.jointConnections) {
        eng::HingeJoint* joint = connection.joint.Get();
        StickmanPhysicsLimb* limb = StickmanSkeletonUtils::GetSkeletonPhysicsLimb(skeletonHolder, connection.limbName);
        if (!joint || !limb || !limb->rb) continue;
        joint->connectedBody = limb->rb;
        // The limits and spring target are shifted by the weapon's new angle: at a = 30, limits of
        // -45 to 45 become -75 to 15. The shift works on the current values, so placing the same
        // weapon again would move them further.
        joint->limits.min -= a;
        joint->limits.max -= a;
        joint->spring.targetPosition -= a;
    }

    // The weapon is held by the hands alone: it must not push against the rest of its own figure.
    std::vector<eng::Collider*> own;
    std::vector<eng::Collider*> figure;
    sceneObject().GetComponentsInChildren(own, true);
    skeletonHolder.sceneObject().GetComponentsInChildren(figure, true);
    for (eng::Collider* a : own)
        for (eng::Collider* b : figure)
            eng::Physics::IgnoreCollision(*a, *b);

    // Forces are remembered before being raised to infinity, so no joint snaps while the weapon
    // settles. A missing joint still adds an entry, which keeps the indices aligned with
    // jointConnections for the restore.
    startJointsBreakForce.clear();
    for (const WeaponJointConnection& connection : spawnSettings.jointConnections) {
        eng::HingeJoint* joint = connection.joint.Get();
        startJointsBreakForce.push_back(joint ? joint->breakForce : std::numeric_limits<float>::infinity());
        if (joint) joint->breakForce = std::numeric_limits<float>::infinity();
    }
    StartRoutine(StabilizeWeaponOnCreation());
}

eng::Routine EnemyWeapon::StabilizeWeaponOnCreation() {
    for (float elapsed = 0.0f; elapsed < kStabilizeTime;) {
        elapsed += engine().time().deltaTime();
        // Zeroed each frame until kStabilizeTime has passed, so the pull of the new joints does
        // not build up speed.
        if (eng::RigidBody* body = rb.Get()) {
            body->SetVelocity({});
            body->SetAngularVelocity(0.0f);
        }
        co_await eng::NextFrame{};
    }
    for (size_t i = 0; i < spawnSettings.jointConnections.size() && i < startJointsBreakForce.size(); ++i)
        if (eng::HingeJoint* joint = spawnSettings.jointConnections[i].joint.Get())
            joint->breakForce = startJointsBreakForce[i];
}

void EnemyWeapon::SaveWeaponSpawnSettings() {
    const eng::Transform* root = armsIKRoot.Get();
    if (!root) return;
    spawnSettings.jointConnections.clear();
    std::vector<eng::HingeJoint*> joints;
    sceneObject().GetComponents(joints);
    for (eng::HingeJoint* joint : joints) {
        // Stays empty when the joint has no connected body or that body carries no limb; the entry
        // is still stored so positions match the component order.
        std::string limbName;
        if (const eng::RigidBody* body = joint->connectedBody.Get())
            if (const auto* limb = body->sceneObject().GetComponent<StickmanSkeletonLimb>()) limbName = limb->GetLimbName();
        spawnSettings.jointConnections.push_back({joint, limbName});
    }
    spawnSettings.localPosition = root->InverseTransformPoint(transform().position());
    spawnSettings.localRotation = eng::Rotation::FromToRotation(transform().right(), root->right());
}

// ---------------------------------------------------------------------------------------------
// Shots.

bool EnemyWeapon::AimAllows(eng::Vec2 right) const {
    const StickmanWeaponIK* ik = weaponIK.Get();
    const eng::Transform* muzzle = shootPoint.Get();
    if (!ik || !muzzle) return false;
    const eng::Vec3 aim = ik->GetTargetDirection();
    if (!std::isfinite(aim.x) || !std::isfinite(aim.y)) return false; // no target
    const eng::Vec2 d = aim.xy();
    // A zero-length direction has no angle and counts as aligned. The sign is dropped, so with a
    // threshold of 10 degrees both 8 and -8 pass and 15 fails.
    const float angle = right.Length() > 0.0f && d.Length() > 0.0f
                            ? std::abs(eng::Rotation::FromToRotation(right, d).degrees)
                            : 0.0f;
    if (angle > minShotAngleThreshold) return false;
    const eng::Transform* target = ik->currentIKTarget.target.Get();
    if (!target) return false;
    return (target->position().xy() - muzzle->position().xy()).Length() <= maxShootRadius;
}

void EnemyWeapon::Recoil(eng::Vec2 right) {
    if (eng::RigidBody* body = rb.Get()) body->AddForce(right * -recoilForce, eng::ForceMode::Force);
}

eng::Vec3 EnemyWeapon::FireRay(eng::Vec2 origin, eng::Vec2 direction) {
    eng::RaycastHit hit;
    // A miss ends the trail at full range: from (0, 0) along (1, 0) with a radius of 20 it returns
    // (20, 0, 0).
    if (!CastShot(origin, direction, maxShootRadius, shootLayerMask, hit))
        return eng::Vec3{origin + direction * maxShootRadius, 0.0f};
    if (eng::SceneObject* hitObject = hit.sceneObject()) {
        // Push and damage are independent: both look only at the hit object itself, and both use
        // shotForce as strength, so five pellets on one object apply it five times.
        if (eng::RigidBody* body = hitObject->GetComponent<eng::RigidBody>())
            body->AddForceAtPosition(direction * shotForce, hit.point, eng::ForceMode::Force);
        if (IDamageable* damageable = hitObject->GetComponent<IDamageable>()) {
            BulletDamageArgs args;
            args.bulletDirection = eng::Vec3{direction, 0.0f};
            args.hitInfo = hit;
            args.damage = shotForce;
            damageable->GetBulletDamage(args);
        }
    }
    return eng::Vec3{hit.point, 0.0f};
}

void EnemyWeapon::Shoot() {
    // Runs before the checks, so it happens even when the shot is then held back.
    BeginShot();
    const eng::Transform* muzzle = shootPoint.Get();
    if (!muzzle) return;
    const eng::Vec2 right = muzzle->right();
    if (!AimAllows(right)) return;
    Recoil(right);
    FlashMuzzle();
    const eng::Vec3 origin = muzzle->position();
    const eng::Vec3 end = FireRay(origin.xy(), right);
    // While an earlier trail is still animating, the shot hits as usual but draws no new one.
    if (!bulletLineRoutine.IsRunning())
        bulletLineRoutine = StartRoutine(AnimateBulletLines({bulletLine}, {origin}, {end}, 0, shotTrailTime, true));
}

std::vector<float> EnemyShotgun::PelletAngles() const {
    std::vector<float> angles;
    for (int i = 0; i < bulletsCount; ++i) {
        // Spreads the pellets evenly from edge to edge: 30 degrees and 4 bullets give -15, -5, 5
        // and 15. The check on bulletsCount avoids dividing by zero for a single bullet.
        const float f = bulletsCount > 1 ? eng::Clamp01(float(i) / float(bulletsCount - 1)) : 0.0f;
        angles.push_back(-shotSpreadAngle / 2.0f + f * shotSpreadAngle);
    }
    return angles;
}

void EnemyShotgun::Shoot() {
    BeginShot();
    const eng::Transform* muzzle = shootPoint.Get();
    if (!muzzle) return;
    const eng::Vec2 right = muzzle->right();
    if (!AimAllows(right)) return;
    const eng::Vec3 origin = muzzle->position();
    std::vector<eng::Vec3> origins;
    std::vector<eng::Vec3> ends;
    Recoil(right);
    FlashMuzzle();
    for (const float angle : PelletAngles()) {
        origins.push_back(origin);
        ends.push_back(FireRay(origin.xy(), eng::Rotate(right, angle)));
    }
    if (!bulletLineRoutine.IsRunning())
        bulletLineRoutine = StartRoutine(
            AnimateBulletLines(lineRenderes, origins, ends, origins.size() / 2, shotTrailTime, true));
}

// ---------------------------------------------------------------------------------------------
// Losing the grip.

void EnemyWeapon::OnJointBreak(float breakForce) {
    (void)breakForce;
    // Set at once, so the weapon already counts as broken in the frame before subscribers hear of
    // it.
    SetWeaponState(WeaponState::broken);
    // Told from the routine service a frame later, not from inside the physics step; a weapon gone
    // by then tells nobody.
    const eng::Ref<EnemyWeapon> self(this);
    RoutineManager::instance()->RunAction(
        [self] {
            if (EnemyWeapon* weapon = self.Get(); weapon && weapon->OnWeaponJointBreak.HasSubscribers())
                weapon->OnWeaponJointBreak.Invoke();
        },
        1L);
}
