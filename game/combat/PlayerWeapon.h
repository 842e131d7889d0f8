#pragma once

#include "game/combat/WeaponBase.h"

/// The gun of the player's weapon mode: it fires wherever it points, without recoil. A shot pushes a
/// body it hits unless that body already flies at 15 m/s or more, hurts what can be hurt, throws up
/// sparks at the hit, and hurts whatever touches the muzzle too.
class PlayerWeapon : public WeaponBase {
    FLIPFALL_COMPONENT(PlayerWeapon, WeaponBase)
public:
    static constexpr float maxRbVelocity = 15.0f; // m/s: faster bodies are not pushed

    eng::Ref<eng::Transform> shootPoint;  // muzzle; its right axis is the barrel
    float maxShootRadius = 10.0f;         // m, the ray's length
    float recoilForce = 50.0f;            // stored
    float shotForce = 200.0f;             // N on the body hit, and the bullet's damage
    float minShotAngleThreshold = 15.0f;  // stored
    float shotTrailTime = 0.5f;           // tracer duration factor
    float weaponIKFollowRotation = 180.0f; // stored
    eng::LayerMask shootLayerMask;
    eng::Ref<eng::LineRenderer> bulletLine;
    float shootPointOverlapRadius = 0.1f; // m, the point-blank reach around the muzzle
    eng::RoutineHandle bulletLineRoutine;

    static void Describe(eng::TypeBuilder<PlayerWeapon>& t);

    void Shoot() override;
    void OnJointBreak(float breakForce) override;
};
