#pragma once

#include "engine/animation/IKSolver.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Layers.h"
#include "game/combat/StickmanEnemyTypes.h"

#include <string>
#include <string_view>
#include <vector>

class EnemyWeapon;
class StickmanAnimationController;
class StickmanPlayer;
struct EnemyWeaponCustomSettings;

namespace Moonfold::WeaponIK {

/// One weapon of the catalogue: its name (a `StickmanEnemyWeaponType` name) and its template.
struct WeaponUnit {
    std::string weaponName;     // "Pistol", "Shotgun" or "Rifle"
    std::string weaponTemplate; // resource path of the template carrying the EnemyWeapon
    std::string weaponIKPose;   // stored; the hand pose is the one named like the weapon

    static void Describe(eng::StructBuilder<WeaponUnit>& b) {
        b.Field("weaponName", &WeaponUnit::weaponName)
            .Field("weaponTemplate", &WeaponUnit::weaponTemplate)
            .Field("weaponIKPose", &WeaponUnit::weaponIKPose);
    }
};

/// One hand anchor: the target of one arm's two-bone chain.
struct IKAnchor {
    eng::Ref<eng::Transform> transform;
    eng::Ref<eng::IKSolver> ikLimb2D;

    static void Describe(eng::StructBuilder<IKAnchor>& b) {
        b.Field("transform", &IKAnchor::transform).Field("ikLimb2D", &IKAnchor::ikLimb2D);
    }
};

/// Where one anchor sits in the anchor holder for one pose.
struct IKAnchorConfiguration {
    IKAnchor anchor;
    eng::Vec3 localPosition;     // m, in the anchor holder
    eng::Rotation localRotation; // in the anchor holder

    static void Describe(eng::StructBuilder<IKAnchorConfiguration>& b) {
        b.Field("anchor", &IKAnchorConfiguration::anchor)
            .Field("localPosition", &IKAnchorConfiguration::localPosition)
            .Field("localRotation", &IKAnchorConfiguration::localRotation);
    }
};

/// A hand pose: one placement per anchor, in the order of the component's anchors.
struct IKAnchorsPose {
    std::string poseName;
    std::vector<IKAnchorConfiguration> configuration;

    static void Describe(eng::StructBuilder<IKAnchorsPose>& b) {
        b.Field("poseName", &IKAnchorsPose::poseName).Field("configuration", &IKAnchorsPose::configuration);
    }
};

/// What the arms aim at.
struct WeaponIKTarget {
    eng::Ref<eng::Transform> target; // the player limb aimed at, or none
    eng::Vec3 rotationOffset;        // degrees, Euler angles; z turns the aiming axis
    float followSpeed = 0.0f;        // stored

    static void Describe(eng::StructBuilder<WeaponIKTarget>& b) {
        b.Field("target", &WeaponIKTarget::target)
            .Field("rotationOffset", &WeaponIKTarget::rotationOffset)
            .Field("followSpeed", &WeaponIKTarget::followSpeed);
    }
};

} // namespace Moonfold::WeaponIK

/// How an armed enemy holds its firearm and points it at the player. On creation it spawns the weapon
/// of the enemy's type from its catalogue, puts it into the figure's physical hands and takes the hand
/// pose named after it. In gameplay it picks, at most once a second, the most valuable player limb a
/// straight line from the hands reaches, and every frame turns the frame of hand anchors so that the
/// weapon's aiming axis points at it; the twin's arm chains reach the anchors and the ragdoll follows
/// the twin, and with it the weapon.
class StickmanWeaponIK : public eng::Component {
    FLIPFALL_COMPONENT(StickmanWeaponIK, eng::Component)
public:
    Moonfold::WeaponIK::WeaponIKTarget currentIKTarget;
    eng::Ref<StickmanAnimationController> animationController; // the figure's twin
    std::vector<Moonfold::WeaponIK::IKAnchor> anchors;           // the hand anchors
    std::vector<Moonfold::WeaponIK::IKAnchorsPose> poses;        // one per weapon
    eng::Ref<eng::Transform> anchorsHolder;       // turned to aim; frame of the weapons' spawn settings
    eng::Ref<eng::Transform> directionStartPoint; // origin of the aim; its right axis aims before turning
    int currentEditorPoseID = 0;                  // the active pose
    bool doUpdateIK = true;                       // aiming on
    int weaponTemplateID = -1;                    // the spawned unit
    std::vector<Moonfold::WeaponIK::WeaponUnit> weaponUnits; // the catalogue
    eng::Ref<EnemyWeapon> currentWeapon;
    eng::Ref<StickmanPlayer> targetPlayer;
    eng::LayerMask shotBlockMask;          // what a line from the hands stops at (the player's limbs too)
    float targetResolveDelay = 1.0f;       // s of scaled time between two target choices
    float lastTargetResolutionTime = 0.0f; // s, scaled

    static void Describe(eng::TypeBuilder<StickmanWeaponIK>& t);

    /// Spawns, places and joins the weapon of `weaponType`; `customSettings` may be none. Returns the
    /// weapon, or none when the catalogue or its template lacks it.
    EnemyWeapon* InitializeWeapon(StickmanEnemyWeaponType weaponType, const EnemyWeaponCustomSettings* customSettings);
    /// Unit vector from the direction start point to the target (zero when they meet); every component
    /// negative infinity without a target, which fails every aim test.
    eng::Vec3 GetTargetDirection() const;
    /// Index of the first unit named `weaponName`, or -1.
    int GetWeaponID(std::string_view weaponName) const;
    /// The first pose named `poseName` becomes active; an unknown name keeps the current one.
    void SetPose(std::string_view poseName);
    /// Picks the target, at most once per `targetResolveDelay`.
    void ResolveTargetTransform();
    /// One aiming step, run by the figure's driver after all per-frame steps.
    void UpdateIK();

private:
    /// Anchors to the active pose, each arm solved onto its anchor.
    void ApplyPose();
};
