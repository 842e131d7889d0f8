#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Collision.h"
#include "game/combat/EnemyWeapon.h"
#include "game/combat/StickmanEnemyTypes.h"
#include "game/stickman/IDamageable.h"

#include <string>
#include <vector>

class StickmanPhysicsAnimation;
class StickmanPhysicsController;
class StickmanPhysicsLimb;
class StickmanWeaponIK;
class WorldHealthbar;

/// An enemy of the Killer levels and the menu playground: a full active-ragdoll figure with health, a
/// floating health bar and, when armed, a firearm held in its hands and aimed at the player. Impacts,
/// bullets, saws and explosions cost it health by its own rules; at zero it dies: its bar hides, it may
/// fall apart, its limbs fade out, the controller hears of it, and after the fade the whole figure is
/// destroyed. An unarmed enemy idles with random animations, more often while the player is near.
class StickmanEnemy : public eng::Component {
    FLIPFALL_COMPONENT(StickmanEnemy, eng::Component)
public:
    static constexpr float damageNormalizer = 0.001f;
    static constexpr float collisionDamageModifier = 1500.0f;
    static constexpr float bulletDamageModifier = 2500.0f;
    static constexpr float circularSawDamageModifier = 500.0f;
    static constexpr float explosionDamageModifier = 500.0f;
    static constexpr float kSettleTime = 1.0f; // s the figure is held still after it is made

    eng::Ref<StickmanPhysicsAnimation> physicsAnimation; // the figure's driver
    eng::Ref<StickmanWeaponIK> stickmanWeaponIK;         // its aim
    eng::Ref<EnemyWeapon> enemyWeapon;                   // the held weapon, once equipped
    eng::Ref<WorldHealthbar> healthbar;                  // optional
    StickmanEnemyWeaponType weaponType = StickmanEnemyWeaponType::None;
    StickmanEnemyState stickmanEnemyState = StickmanEnemyState::alive;
    float maxHealth = 100.0f;
    float _health = 0.0f;
    bool playerJumped = false; // the player's run has started; until then the weapon rests
    bool useCustomSettings = false;
    EnemyWeaponCustomSettings enemyWeaponCustomSettings;
    float chanceToSplitLimbs = 0.3f;  // probability that a dying enemy falls apart
    float splitLimbsPercent = 0.7f;   // share of the limbs that keep their joint then
    float splitAwayForce = 400.0f;    // stored
    float limbsDissapearDelay = 3.0f; // s after death before the limbs fade
    float limbsDissapearTime = 3.0f;  // s the fade lasts
    std::vector<std::string> randomAnimationsNames; // the twin's idle states
    bool showRandomAnimations = true;
    float randomAnimatinosDelay = 5.0f;        // s between idle chances
    float randomAnimationChance = 0.8f;        // probability an idle plays when its time comes
    float animationZoneTriggerRadius = 7.5f;   // m: nearer than this to the player, idles come twice as fast
    float lastScreamTime = 0.0f;               // s, scaled
    float screamDelay = 1.0f;                  // s between screams

    static void Describe(eng::TypeBuilder<StickmanEnemy>& t);

    /// s from death to the destruction of the figure.
    float destroyDelay() const { return limbsDissapearTime + limbsDissapearDelay + 0.05f; }
    float health() const { return _health; }
    /// Stores the value and runs the health-change rule.
    void SetHealth(float value);

    /// Health, the figure, the damage handlers and the idles; the weapon follows at the start.
    void Initialize();
    /// Spawns the weapon of `weaponType` into the hands; `s` may be none.
    void EquipWeapon(const EnemyWeaponCustomSettings* s);
    /// m between the player's "spine0" and this enemy's; infinite when either is missing.
    float DistanceToPlayer() const;

    void OnLimbCollisionDamage(const CollisionDamageArgs& args, StickmanPhysicsLimb& limb);
    void OnLimbBulletDamage(const BulletDamageArgs& args, StickmanPhysicsLimb& limb);
    void OnLimbOtherDamage(const OtherDamageArgs& args, StickmanPhysicsLimb& limb);
    void OnLimbCollision(const eng::Collision& collision, StickmanPhysicsLimb& limb,
                         const LimbCollisionDamage& damageInfo);
    void OnWeaponJointBreak();
    void OnPlayerJump();

    void OnCreate() override { Initialize(); }
    /// An armed enemy takes its weapon.
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void OnHealthChange();
    void OnDeath();
    void Scream();
    void SummonDust(const eng::Collision& collision);
    /// "enemy_shock_0" on the twin and the weakest joints, both cross-faded over 0.1 s.
    void PlayShock();
    StickmanPhysicsController* Ragdoll() const;
    eng::Routine randomAnimationLoop();
    eng::Routine stabilizeStickmanLimbs();
    eng::Routine death();
};
