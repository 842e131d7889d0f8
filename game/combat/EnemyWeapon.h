#pragma once

#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"
#include "game/combat/WeaponBase.h"
#include "game/core/Callback.h"

#include <string>
#include <vector>

class StickmanPhysicsController;
class StickmanWeaponIK;

/// One hand joint of a weapon and the limb it holds on to.
struct WeaponJointConnection {
    eng::Ref<eng::HingeJoint> joint; // on the weapon's object
    std::string limbName;            // the physics limb whose body the joint connects to

    static void Describe(eng::StructBuilder<WeaponJointConnection>& b) {
        b.Field("joint", &WeaponJointConnection::joint).Field("limbName", &WeaponJointConnection::limbName);
    }
};

/// Where a weapon sits against the hands and which joints hold it. A connection that names no joint
/// takes the weapon's hinge joint of the same position in component order.
struct EnemyWeaponSpawnSettings {
    eng::Vec3 localPosition;     // m, in the frame of the figure's aim anchor holder
    eng::Rotation localRotation; // turns the weapon's right axis onto the holder's
    std::vector<WeaponJointConnection> jointConnections;

    static void Describe(eng::StructBuilder<EnemyWeaponSpawnSettings>& b) {
        b.Field("localPosition", &EnemyWeaponSpawnSettings::localPosition)
            .Field("localRotation", &EnemyWeaponSpawnSettings::localRotation)
            .Field("jointConnections", &EnemyWeaponSpawnSettings::jointConnections);
    }
};

/// An enemy's own values for its weapon, used instead of the template's when it asks for them.
struct EnemyWeaponCustomSettings {
    float fireRate = 1.0f;               // s between shots
    float maxShootRadius = 10.0f;        // m
    float recoilForce = 50.0f;           // N
    float shotForce = 200.0f;            // N, and the bullet's damage
    float minShotAngleThreshold = 15.0f; // degrees
    float shotTrailTime = 0.5f;
    float weaponIKFollowRotation = 180.0f; // degrees

    static void Describe(eng::StructBuilder<EnemyWeaponCustomSettings>& b) {
        b.Field("fireRate", &EnemyWeaponCustomSettings::fireRate)
            .Field("maxShootRadius", &EnemyWeaponCustomSettings::maxShootRadius)
            .Field("recoilForce", &EnemyWeaponCustomSettings::recoilForce)
            .Field("shotForce", &EnemyWeaponCustomSettings::shotForce)
            .Field("minShotAngleThreshold", &EnemyWeaponCustomSettings::minShotAngleThreshold)
            .Field("shotTrailTime", &EnemyWeaponCustomSettings::shotTrailTime)
            .Field("weaponIKFollowRotation", &EnemyWeaponCustomSettings::weaponIKFollowRotation);
    }
};

/// The pistol or rifle of an enemy: a body of its own joined to both hands by hinges that can break
/// off. It fires only when the figure's aim points at a player limb within range; a shot pushes the
/// weapon back, pushes the body it hits and hurts what can be hurt. When a hand joint breaks the
/// weapon never fires again, and its holder hears of it a frame later.
class EnemyWeapon : public WeaponBase {
    FLIPFALL_COMPONENT(EnemyWeapon, WeaponBase)
public:
    /// Seconds after placing during which the weapon is held still and no impact breaks its joints.
    static constexpr float kStabilizeTime = 1.0f;

    eng::Ref<eng::Transform> shootPoint; // muzzle; its right axis is the barrel
    eng::Ref<eng::RigidBody> rb;
    eng::Ref<eng::HingeJoint> limbConnectionJoint; // stored
    float maxShootRadius = 10.0f;                  // m: farthest target, ray length, tracer of a miss
    float recoilForce = 50.0f;                     // N back along the barrel per shot
    float shotForce = 200.0f;                      // N on the body hit, and the bullet's damage
    float minShotAngleThreshold = 15.0f;           // degrees between barrel and aim that still fire
    float shotTrailTime = 0.5f;                    // tracer duration factor
    float weaponIKFollowRotation = 180.0f;         // degrees, the aim's turn when equipped
    eng::LayerMask shootLayerMask;                 // what a shot can hit
    eng::Ref<eng::LineRenderer> bulletLine;        // the tracer, hidden between shots
    eng::Ref<StickmanWeaponIK> weaponIK;           // set when equipped
    eng::RoutineHandle bulletLineRoutine;
    CallbackList<> OnWeaponJointBreak;   // a frame after a hand joint breaks
    eng::Ref<eng::Transform> armsIKRoot; // frame for SaveWeaponSpawnSettings
    EnemyWeaponSpawnSettings spawnSettings;
    std::vector<float> startJointsBreakForce; // N, while the joints are held unbreakable

    static void Describe(eng::TypeBuilder<EnemyWeapon>& t);

    void EmployCustomWeaponSettings(const EnemyWeaponCustomSettings& s);
    /// Places the weapon into the hands of the figure whose aim anchor holder is `armsIK` and joins it
    /// to the limbs of `skeletonHolder`; it is then held still and unbreakable for a second.
    void EmployWeaponSpawnSettings(eng::Transform& armsIK, StickmanPhysicsController& skeletonHolder);
    /// Authoring: records the weapon's placement against `armsIKRoot` and its joints' limbs.
    void SaveWeaponSpawnSettings();

    void Shoot() override;
    void OnJointBreak(float breakForce) override;

protected:
    /// The aim and range tests of a shot; `right` is the barrel.
    bool AimAllows(eng::Vec2 right) const;
    /// One ray along `direction`: pushes and hurts what it hits; returns where the ray ends.
    eng::Vec3 FireRay(eng::Vec2 origin, eng::Vec2 direction);
    void Recoil(eng::Vec2 right);

private:
    eng::Routine StabilizeWeaponOnCreation();
};

/// An enemy weapon that fires a fan of pellets, one tracer each.
class EnemyShotgun : public EnemyWeapon {
    FLIPFALL_COMPONENT(EnemyShotgun, EnemyWeapon)
public:
    float shotSpreadAngle = 15.0f; // degrees, the whole fan
    int bulletsCount = 4;          // pellets per shot, at least 2
    std::vector<eng::Ref<eng::LineRenderer>> lineRenderes; // one per pellet

    static void Describe(eng::TypeBuilder<EnemyShotgun>& t);

    /// The pellets' directions as turns of the barrel, degrees: -7.5, -2.5, 2.5 and 7.5 by default.
    std::vector<float> PelletAngles() const;
    void Shoot() override;
};
