/*
 * Runs an enemy from its set-up to its removal: health, reactions to damage, weapon and idle
 * animations. Initialize fills the health and subscribes to the ragdoll's damage events, and
 * OnStart equips the weapon once the standing pose is in the physics world. Damage handlers change
 * health through SetHealth, which leads to OnHealthChange and, once, to OnDeath. OnUpdate holds
 * the weapon still until gameplay starts and then lets it shoot. Losing a weapon joint, like heavy
 * damage to an unarmed enemy, ends in PlayShock.
 */
#include "game/combat/StickmanEnemy.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/combat/StickmanWeaponIK.h"
#include "game/combat/WorldHealthbar.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/effects/EffectsManager.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/PhysicsUtils.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanPhysicsController.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <cmath>
#include <limits>

FLIPFALL_REGISTER_COMPONENT(StickmanEnemy);

namespace {

constexpr float kShockCrossFade = 0.1f; // s
constexpr const char* kShockAnimation = "enemy_shock_0";
constexpr float kDeathSoundVolume = 0.2f;
constexpr float kDeathIconDistance = 1.2f; // m from the head
const eng::Color kFadedOut{0.0f, 0.0f, 0.0f, 0.0f};

using CollisionDamageEvent = CallbackList<const CollisionDamageArgs&, StickmanPhysicsLimb&>;
using BulletDamageEvent = CallbackList<const BulletDamageArgs&, StickmanPhysicsLimb&>;
using OtherDamageEvent = CallbackList<const OtherDamageArgs&, StickmanPhysicsLimb&>;
using LimbCollisionEvent =
    CallbackList<const eng::Collision&, StickmanPhysicsLimb&, const LimbCollisionDamage&>;

} // namespace

void StickmanEnemy::Describe(eng::TypeBuilder<StickmanEnemy>& t) {
    using E = StickmanEnemy;
    // Set-up values are listed here; progress such as the current health, the alive or dead state
    // and the equipped weapon is left out.
    t.Field("physicsAnimation", &E::physicsAnimation)
        .Field("stickmanWeaponIK", &E::stickmanWeaponIK)
        .Field("healthbar", &E::healthbar)
        .Field("weaponType", &E::weaponType)
        .Field("maxHealth", &E::maxHealth)
        .Field("useCustomSettings", &E::useCustomSettings)
        .Field("enemyWeaponCustomSettings", &E::enemyWeaponCustomSettings)
        .Field("chanceToSplitLimbs", &E::chanceToSplitLimbs)
        .Field("splitLimbsPercent", &E::splitLimbsPercent)
        .Field("splitAwayForce", &E::splitAwayForce)
        .Field("limbsDissapearDelay", &E::limbsDissapearDelay)
        .Field("limbsDissapearTime", &E::limbsDissapearTime)
        .Field("randomAnimationsNames", &E::randomAnimationsNames)
        .Field("showRandomAnimations", &E::showRandomAnimations)
        .Field("randomAnimatinosDelay", &E::randomAnimatinosDelay)
        .Field("randomAnimationChance", &E::randomAnimationChance)
        .Field("animationZoneTriggerRadius", &E::animationZoneTriggerRadius)
        .Field("screamDelay", &E::screamDelay)
        .Operation("OnPlayerJump", &E::OnPlayerJump);
}

// Looked up through the driver on each use and not cached. The result is null when either the
// driver or its controller is missing, so callers have to check it.
StickmanPhysicsController* StickmanEnemy::Ragdoll() const {
    const StickmanPhysicsAnimation* driver = physicsAnimation.Get();
    return driver ? driver->physicsController.Get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Life cycle.

void StickmanEnemy::Initialize() {
    // Goes through OnHealthChange, which also fills the health bar. maxHealth has to be above
    // zero: it is the divisor for the bar, and a starting health of 0 counts as dead.
    SetHealth(maxHealth);
    StickmanPhysicsAnimation* driver = physicsAnimation.Get();
    // The driver is initialized before anything below touches the ragdoll or the twin, since both
    // are reached through it.
    if (driver) driver->Initialize();
    // The figure stands with the stiffness its template gives it, not the twin's resting one.
    if (StickmanPhysicsController* ragdoll = Ragdoll()) ragdoll->ApplyJointsFrequency();
    // An unarmed figure has no weapon for its hands to follow, so the weapon IK is not updated.
    if (weaponType == StickmanEnemyWeaponType::None)
        if (StickmanWeaponIK* ik = stickmanWeaponIK.Get()) ik->doUpdateIK = false;
    if (StickmanAnimationController* twin = driver ? driver->animationController.Get() : nullptr)
        twin->ShowAllGraphics(false);

    if (StickmanPhysicsController* ragdoll = Ragdoll()) {
        // An entry is made from the object and the method. OnDestroy builds the same pairs again
        // to take them out, so an entry added here needs its counterpart there.
        ragdoll->OnLimbCollisionDamage.Add(CollisionDamageEvent::Entry::Bind(this, &StickmanEnemy::OnLimbCollisionDamage));
        ragdoll->OnLimbBulletDamage.Add(BulletDamageEvent::Entry::Bind(this, &StickmanEnemy::OnLimbBulletDamage));
        ragdoll->OnLimbOtherDamage.Add(OtherDamageEvent::Entry::Bind(this, &StickmanEnemy::OnLimbOtherDamage));
        ragdoll->OnLimbCollision.Add(LimbCollisionEvent::Entry::Bind(this, &StickmanEnemy::OnLimbCollision));
    }
    // Until this event arrives, OnUpdate keeps the weapon still and does not let it shoot.
    GameEvents::RegisterEvent(GameEvent::on_start_gameplay, GameAction::Bind(this, &StickmanEnemy::OnPlayerJump));

    StartRoutine(stabilizeStickmanLimbs());
    StartRoutine(randomAnimationLoop());
}

void StickmanEnemy::OnStart() {
    if (weaponType == StickmanEnemyWeaponType::None) return;
    // The figure's joints count their angles from the pose they are built in: they are built in the
    // standing pose before the hands close round the weapon.
    eng::PhysicsWorld::Of(engine()).SyncTransforms();
    // A null pointer stands for no custom settings, so the weapon keeps the values of its
    // template.
    EquipWeapon(useCustomSettings ? &enemyWeaponCustomSettings : nullptr);
    // Possible only now, since the weapon does not exist before EquipWeapon. It stays null when
    // the figure has no weapon IK component.
    if (EnemyWeapon* weapon = enemyWeapon.Get())
        weapon->OnWeaponJointBreak.Add(Callback<>::Bind(this, &StickmanEnemy::OnWeaponJointBreak));
}

void StickmanEnemy::OnDestroy() {
    // The callbacks point at this object, and the ragdoll or weapon may outlive it; an entry left
    // behind would call into a destroyed enemy.
    if (StickmanPhysicsController* ragdoll = Ragdoll()) {
        ragdoll->OnLimbCollisionDamage.Remove(
            CollisionDamageEvent::Entry::Bind(this, &StickmanEnemy::OnLimbCollisionDamage));
        ragdoll->OnLimbBulletDamage.Remove(BulletDamageEvent::Entry::Bind(this, &StickmanEnemy::OnLimbBulletDamage));
        ragdoll->OnLimbOtherDamage.Remove(OtherDamageEvent::Entry::Bind(this, &StickmanEnemy::OnLimbOtherDamage));
        ragdoll->OnLimbCollision.Remove(LimbCollisionEvent::Entry::Bind(this, &StickmanEnemy::OnLimbCollision));
    }
    if (EnemyWeapon* weapon = enemyWeapon.Get())
        weapon->OnWeaponJointBreak.Remove(Callback<>::Bind(this, &StickmanEnemy::OnWeaponJointBreak));
}

void StickmanEnemy::EquipWeapon(const EnemyWeaponCustomSettings* s) {
    if (weaponType == StickmanEnemyWeaponType::None) return;
    // The IK component creates the weapon and places it; without one, enemyWeapon stays as it was
    // and the enemy acts as if it had nothing to fire.
    if (StickmanWeaponIK* ik = stickmanWeaponIK.Get()) enemyWeapon = ik->InitializeWeapon(weaponType, s);
}

// Setting the flag again changes nothing, so the event and the operation of the same name may both
// call this.
void StickmanEnemy::OnPlayerJump() { playerJumped = true; }

float StickmanEnemy::DistanceToPlayer() const {
    const GameControllerBase* gc = GameControllerBase::instance();
    StickmanPlayer* player = gc ? const_cast<GameControllerBase*>(gc)->stickmanPlayer() : nullptr;
    const eng::Transform* theirs = player ? player->GetRagdollLimb("spine0") : nullptr;
    const StickmanPhysicsController* ragdoll = Ragdoll();
    const StickmanPhysicsLimb* ours = ragdoll ? StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, "spine0") : nullptr;
    // Infinity keeps the result usable when a figure or its spine is missing: a test such as
    // "closer than the radius" simply fails.
    if (!theirs || !ours) return std::numeric_limits<float>::infinity();
    return (theirs->position().xy() - ours->transform().position().xy()).Length();
}

// ---------------------------------------------------------------------------------------------
// Health.

void StickmanEnemy::SetHealth(float value) {
    // The value is not clamped, so it can go below zero. Damage has to come through here, because
    // the bar, the death test and the shock hang on the call that follows.
    _health = value;
    OnHealthChange();
}

void StickmanEnemy::OnHealthChange() {
    if (_health <= 0.0f) {
        // Further hits on a dead enemy still lower its health, but the state lets OnDeath run just
        // once. The state changes before the call, so damage arriving during OnDeath cannot start
        // it again.
        if (stickmanEnemyState == StickmanEnemyState::alive) {
            stickmanEnemyState = StickmanEnemyState::dead;
            OnDeath();
        }
    } else if (WorldHealthbar* bar = healthbar.Get()) {
        bar->SetValue(eng::Clamp01(_health / maxHealth));
    }
    // A badly hurt unarmed enemy staggers and goes limp, again at every later blow.
    if (_health <= maxHealth / 2.0f && weaponType == StickmanEnemyWeaponType::None) PlayShock();
}

// Combines a stagger played by the driver with weakened joints, both blended in over 0.1 s. An
// armed enemy gets here only through a broken weapon joint, since OnHealthChange reserves it for
// the unarmed.
void StickmanEnemy::PlayShock() {
    StickmanPhysicsAnimation* driver = physicsAnimation.Get();
    if (!driver) return;
    driver->PlayNonPhysicsAnimation(kShockAnimation, kShockCrossFade);
    driver->PlayJointsFrequencyAnimation(JointsFrequencyState::weak_3_joint, kShockCrossFade);
}

void StickmanEnemy::OnLimbCollisionDamage(const CollisionDamageArgs& args, StickmanPhysicsLimb& limb) {
    (void)limb;
    const float d = PhysicsUtils::GetDamageByCollision(args.collision) * damageNormalizer * collisionDamageModifier;
    SetHealth(_health - d);
    const StickmanPhysicsController* ragdoll = Ragdoll();
    const float threshold = ragdoll ? ragdoll->collisionDamageParameters.minCollisionDamageThreshold : 0.0f;
    // Checked after the damage is applied, so a collision that kills causes no scream. The
    // threshold is compared with the scaled damage and must be exceeded, not just reached; without
    // a ragdoll it is 0.
    if (stickmanEnemyState == StickmanEnemyState::alive && d > threshold) Scream();
    SummonDust(args.collision);
}

void StickmanEnemy::OnLimbCollision(const eng::Collision& collision, StickmanPhysicsLimb& limb,
                                    const LimbCollisionDamage& damageInfo) {
    (void)collision;
    (void)limb;
    // A damagePercent of exactly -1 marks a contact that costs no health. Otherwise the damage is
    // subtracted as given, without the normalizer and modifier used for collision and bullet
    // damage.
    if (damageInfo.damagePercent != -1.0f) SetHealth(_health - damageInfo.damage);
}

void StickmanEnemy::OnLimbBulletDamage(const BulletDamageArgs& args, StickmanPhysicsLimb& limb) {
    (void)limb;
    // Comes before the damage, unlike in the collision handler, so even a fatal shot can draw a
    // scream.
    if (stickmanEnemyState == StickmanEnemyState::alive) Scream();
    SetHealth(_health - args.damage * damageNormalizer * bulletDamageModifier);
}

void StickmanEnemy::OnLimbOtherDamage(const OtherDamageArgs& args, StickmanPhysicsLimb& limb) {
    (void)limb;
    // Saw and explosion damage use only their own modifiers, not damageNormalizer. Other kinds of
    // damage cost no health here but can still cause a scream.
    if (const CircularSawCollisionArgs* saw = args.Get<CircularSawCollisionArgs>()) {
        SetHealth(_health - saw->damage * circularSawDamageModifier);
        SummonDust(saw->collision);
    } else if (const ExplosionDamageArgs* explosion = args.Get<ExplosionDamageArgs>()) {
        SetHealth(_health - explosion->damage * explosionDamageModifier);
    }
    // Tested after the damage, so an enemy killed by it stays silent.
    if (stickmanEnemyState == StickmanEnemyState::alive) Scream();
}

void StickmanEnemy::Scream() {
    const float now = float(engine().time().time());
    // Spaces the screams out: with a last scream at 10 s and a delay of 2 s, the next one has to
    // come later than 12 s.
    if (!(now > lastScreamTime + screamDelay)) return;
    EffectsManager* fx = EffectsManager::instance();
    if (!fx) return;
    const std::string name = fx->GetPlayerRandomScreamSoundName();
    fx->PlaySoundOnce(name, SoundPlaySettings::Random(0.1f, 0.3f, 0.9f, 1.7f), 0.0f);
    // Reached only when a sound was requested, so a missing effects manager does not use up the
    // delay.
    lastScreamTime = now;
}

void StickmanEnemy::SummonDust(const eng::Collision& collision) {
    if (EffectsManager* fx = EffectsManager::instance()) fx->SummonContactDust(collision);
}

// ---------------------------------------------------------------------------------------------
// Death.

void StickmanEnemy::OnDeath() {
    if (WorldHealthbar* bar = healthbar.Get()) bar->ShowHealthbar(false);
    eng::Random& random = eng::Random::Global();
    StickmanPhysicsController* ragdoll = Ragdoll();
    if (ragdoll) {
        ragdoll->doSystem = false; // the dead no longer hold themselves up
        // Limbs are split before the fade below is started on them, and both work on the same
        // ragdoll.
        ragdoll->SplitLimbs(chanceToSplitLimbs, splitLimbsPercent, random);
    }

    eng::Vec2 away = random.InsideUnitCircle();
    // A vector of almost no length cannot be normalized reliably. It becomes zero instead, which
    // puts the icon right at the head.
    away = away.Length() <= 0.00001f ? eng::Vec2{} : away.Normalized();

    if (EffectsManager* fx = EffectsManager::instance()) {
        fx->PlaySoundOnce("bone-crack", SoundPlaySettings{kDeathSoundVolume, random.Range(0.6f, 1.0f)}, 0.0f);
        fx->PlaySoundOnce("death-splat", SoundPlaySettings{kDeathSoundVolume, random.Range(0.6f, 1.0f)}, 0.0f);
        const StickmanPhysicsLimb* head = ragdoll ? StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, "head") : nullptr;
        if (head) {
            eng::Transform& target = head->transform();
            // The absolute value keeps the icon from appearing below the head: a direction of
            // (0.6, -0.8) gives an offset of (0.72, 0.96).
            const eng::Vec3 at = target.position() +
                                 eng::Vec3{kDeathIconDistance * away.x, kDeathIconDistance * std::abs(away.y), 0.0f};
            fx->SummonFloatingIcon("EnemyDeathIcon", &target, at, eng::Vec3{}, TargetRelativeOffset::world);
        }
    }
    if (ragdoll)
        for (const eng::Ref<StickmanPhysicsLimb>& limb : ragdoll->physicsLimbs)
            if (StickmanPhysicsLimb* l = limb.Get()) l->DestroyColorAnimation(kFadedOut, limbsDissapearDelay, limbsDissapearTime);
    // The object stays in the scene for destroyDelay() seconds after this, which gives the limbs
    // time to fade.
    StartRoutine(death());
    // Told last, so the controller meets an enemy that is already marked dead, with its limbs
    // split and its removal scheduled.
    if (GameControllerBase* gc = GameControllerBase::instance()) gc->OnEnemyDeath(this);
}

eng::Routine StickmanEnemy::death() {
    co_await eng::WaitSeconds{destroyDelay()};
    // Destroys the whole scene object, this component included, so nothing may follow it in the
    // routine.
    engine().Destroy(sceneObject());
}

// ---------------------------------------------------------------------------------------------
// Every frame.

void StickmanEnemy::OnUpdate() {
    EnemyWeapon* weapon = enemyWeapon.Get();
    // Unarmed enemies leave here, as do those whose weapon no longer exists.
    if (!weapon) return;
    if (!playerJumped) {
        // Repeated every frame before the start, because gravity and the joints would set the
        // weapon moving again. Only the linear velocity is cleared.
        if (eng::RigidBody* body = weapon->rb.Get()) body->SetVelocity({});
        return;
    }
    // Comes before ShootInput, so a dead enemy's weapon is no longer asked to shoot.
    if (stickmanEnemyState == StickmanEnemyState::dead) return;
    if (!weapon->ShootInput()) return;
    // From here on only the sound is decided. The type is checked after ShootInput, so other
    // weapon types still get their chance to fire but do not play this sound.
    if (weaponType != StickmanEnemyWeaponType::Pistol && weaponType != StickmanEnemyWeaponType::Rifle) return;
    EffectsManager* fx = EffectsManager::instance();
    if (!fx) return;
    eng::Random& random = eng::Random::Global();
    const GameControllerBase* gc = GameControllerBase::instance();
    // Without a controller or with game type none, the shots are much quieter: a volume of 0.01 to
    // 0.03 instead of 0.075 to 0.15.
    const bool playground = !gc || gc->GetGameType() == GameType::none;
    SoundPlaySettings sound;
    sound.pitch = random.Range(0.8f, 1.2f); // the pitch is drawn first here
    sound.volume = playground ? random.Range(0.01f, 0.03f) : random.Range(0.075f, 0.15f);
    fx->PlaySoundOnce("rifle-shot-2", sound, 0.0f);
}

void StickmanEnemy::OnWeaponJointBreak() {
    StickmanPhysicsAnimation* driver = physicsAnimation.Get();
    EnemyWeapon* weapon = enemyWeapon.Get();
    // useWeaponIK also serves as a memory of the first break: it is cleared below, so a second
    // broken joint shows no further icon. A dead enemy shows none either.
    if (driver && driver->useWeaponIK && stickmanEnemyState == StickmanEnemyState::alive && weapon) {
        if (EffectsManager* fx = EffectsManager::instance()) {
            eng::Random& random = eng::Random::Global();
            const eng::Vec2 a = random.InsideUnitCircle();
            const eng::Vec2 b = random.InsideUnitCircle();
            // The icon appears up to 2 m to either side of the weapon and never below it: a draw
            // of (0.5, -0.5) becomes an offset of (1, 1).
            eng::Transform& at = weapon->transform();
            fx->SummonFloatingIcon("WeaponLoseIcon", &at,
                                   at.position() + eng::Vec3{2.0f * a.x, 2.0f * std::abs(a.y), 0.0f},
                                   eng::Vec3{0.5f * b.x, 0.5f * std::abs(b.y), 0.0f}, TargetRelativeOffset::local);
        }
    }
    // The hands stop following the weapon. This and the steps below also run for a dead enemy and
    // for a second break.
    if (driver) driver->useWeaponIK = false;
    PlayShock();
    if (weapon)
        if (eng::RigidBody* body = weapon->rb.Get()) body->mass = 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Routines.

eng::Routine StickmanEnemy::stabilizeStickmanLimbs() {
    // Holds the limbs still during the first moments, so that forces from joints settling cannot
    // throw the figure about. The frame's time is added before the limbs are stopped, so the pass
    // that reaches kSettleTime still clears them once.
    for (float elapsed = 0.0f; elapsed < kSettleTime;) {
        elapsed += engine().time().deltaTime();
        // Fetched again on each pass, because the ragdoll may have gone while the routine was
        // waiting.
        if (StickmanPhysicsController* ragdoll = Ragdoll()) {
            for (const eng::Ref<StickmanPhysicsLimb>& limb : ragdoll->physicsLimbs)
                if (StickmanPhysicsLimb* l = limb.Get(); l && l->rb) {
                    l->rb->SetVelocity({});
                    l->rb->SetAngularVelocity(0.0f);
                }
        }
        co_await eng::NextFrame{};
    }
}

eng::Routine StickmanEnemy::randomAnimationLoop() {
    if (!showRandomAnimations) co_return;
    eng::Random& random = eng::Random::Global();
    float t = 0.0f;
    // Each round waits, may play one animation and starts over. randomAnimatinosDelay has to be
    // above zero, since the only wait for the next frame is in the inner loop.
    for (;;) {
        while (t < randomAnimatinosDelay) {
            // Time counts double while the player is near: a delay of 10 s passes in 5 s within
            // the trigger radius. The distance is checked every frame, so a round can mix both
            // rates.
            t += engine().time().deltaTime() * (DistanceToPlayer() < animationZoneTriggerRadius ? 2.0f : 1.0f);
            co_await eng::NextFrame{};
        }
        // The tests run from left to right, so a random number is drawn only for an unarmed enemy
        // that has animations to choose from. A chance of 0.3 plays one in about three of ten
        // rounds.
        if (weaponType == StickmanEnemyWeaponType::None && !randomAnimationsNames.empty() &&
            random.Value() <= randomAnimationChance) {
            // The list is known not to be empty here. The index relies on the integer Range
            // leaving out its upper bound: three names give 0, 1 or 2.
            const std::string& name = randomAnimationsNames[size_t(random.Range(0, int(randomAnimationsNames.size())))];
            if (StickmanPhysicsAnimation* driver = physicsAnimation.Get())
                driver->PlayNonPhysicsAnimation(name, StickmanAnimationController::kImmediate);
        }
        // Looked at again after each round, so clearing the flag ends the loop for good; setting
        // it later does not restart it.
        if (!showRandomAnimations) co_return;
        t = 0.0f;
    }
}
