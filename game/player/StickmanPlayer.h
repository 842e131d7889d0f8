#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/core/IReportSection.h"
#include "game/player/CameraFollow.h"
#include "game/player/InputManager.h"
#include "game/player/SlowmotionManager.h"
#include "game/stickman/IDamageable.h"
#include "game/stickman/StickmanPhysicsAnimation.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EffectsManager;
class EquipmentPlayerHolder;
class JumpDirectionArrow;
class PlayerWeaponSystem;
class RunJumpDirectionArrow;
class RunZoneTrigger;

enum class StickmanPlayerState : int32_t { alive = 0, dead = 1 };
/// How a level starts; the HUD shows the matching start control.
enum class StickmanMotionStartType : int32_t { jump_from_position = 0, run = 1 };

template <> struct eng::EnumNames<StickmanPlayerState> {
    static constexpr std::array<std::pair<StickmanPlayerState, const char*>, 2> entries{
        {{StickmanPlayerState::alive, "alive"}, {StickmanPlayerState::dead, "dead"}}};
};
template <> struct eng::EnumNames<StickmanMotionStartType> {
    static constexpr std::array<std::pair<StickmanMotionStartType, const char*>, 2> entries{
        {{StickmanMotionStartType::jump_from_position, "jump_from_position"},
         {StickmanMotionStartType::run, "run"}}};
};

/// The player's character: wires the touch inputs to the figure's moves, keeps its health and turns
/// limb damage into health loss, screams, lets the figure fall apart at death, tells the camera what
/// to follow and resets the figure for a restart. One per level scene, published as `instance` by the
/// game controller.
class StickmanPlayer : public eng::Component, public IReportSection {
    FLIPFALL_COMPONENT(StickmanPlayer, eng::Component)
public:
    static inline eng::Ref<StickmanPlayer> instance;

    static constexpr float damageNormalizer = 0.001f; // damage measure to health units
    static constexpr float collisionDamageModifier = 2.0f;
    static constexpr float bulletDamageModifier = 25.0f;
    static constexpr float kImpactSoundShare = 0.3f; // of the threshold: a thud without a hit
    static constexpr float kBoneCrackShare = 2.0f;   // of the threshold: a bone may crack
    static constexpr float kBoneCrackVolume = 0.15f;
    static constexpr const char* kStuntNameIcon = "StuntNameIcon"; // floating notification of a stunt's name
    static constexpr float kStuntNameHeight = 1.2f;                  // m above "spine0" it appears at

    StickmanPlayerState playerState = StickmanPlayerState::alive;
    StickmanMotionStartType motionStartType = StickmanMotionStartType::run;
    eng::Ref<StickmanPhysicsAnimation> physicsAnimationController; // the figure's driver
    eng::Ref<EquipmentPlayerHolder> equipmentHolder; // dresses the figure; the one on this object when unset
    eng::Ref<PlayerWeaponSystem> playerWeaponSystem; // the weapon mode, in levels that have it
    eng::Ref<CameraFollow> playerCamera;           // CameraFollow::instance when unset
    float airTorqueForce = 500.0f;                 // N·m per rotation input in the air
    float groundTorqueForce = 50.0f;               // N·m per rotation input near the ground
    float abilityRotationForcePercent = 0.0f;      // "rotation_speed" ability; no rule applies it
    float jumpForce = 400.0f;                      // read by no rule
    float defaultJumpFromPositionForce = 300.0f;   // N per limb of a jump from position, × jump ability
    float abilityJumpForcePercent = 0.0f;          // "jump_force" ability multiplier
    float skillJumpForcePercent = 1.0f;            // jump force skill of the menu, a multiplier
    float skillRotateForcePercent = 1.0f;          // rotate force skill of the menu, a multiplier
    eng::Vec2 minMaxRunAnimationSpeed{1.0f, 1.0f}; // run clip speed at run force 0 (x) and 1 (y)
    float runInputSpeed = 0.0f;                    // run force of the last run start, 0-1
    float abilityHealthPercent = 0.0f;             // "health" ability multiplier
    float maxHealth = 100.0f;                      // full health
    float collisionDamageOutfitProtectionPercent = 0.0f; // 0-1, from the outfit
    float bulletDamageOutfitProtectionPercent = 0.0f;    // 0-1, from the outfit
    float agilityPercent = 0.0f;                         // from the outfit; not read here
    float abilityProtectionPercent = 0.0f;               // "protection" ability divisor
    float maxCollisionDamageReducted = 0.2f;             // collision damage factor at full outfit protection
    float maxBulletDamageReducted = 0.2f;                // bullet damage factor at full outfit protection
    eng::Ref<JumpDirectionArrow> jumpDirectionArrow;     // found at start
    eng::Ref<RunJumpDirectionArrow> runJumpDirectionArrow; // found at start
    eng::Ref<RunZoneTrigger> runZoneTrigger;               // read by no rule here
    float playerWeaponUseDelay = 10.0f;                    // s, weapon cooldown
    float playerWeaponSlowmotionTime = 6.0f;               // s, weapon mode length
    float chanceToSplitLimbs = 0.1f;                       // probability that the body falls apart at death
    float splitLimbsPercent = 0.15f;  // share of limbs that keep their joints when it does
    float lastScreamTime = 0.0f;      // s, scaled
    float screamDelay = 0.5f;         // s, scaled, between screams
    float lastImpactSoundTime = 0.0f; // s, scaled
    float impactSoundDelay = 0.5f;    // s, scaled, between impact sounds

    static void Describe(eng::TypeBuilder<StickmanPlayer>& t);

    float health() const { return _health; }
    /// Stores the value; at or below 0 the first time, the player dies. Updates the HUD's bar.
    void SetHealth(float value);

    /// Turns the figure: a positive direction (key D) turns it clockwise, reversed while grabbing.
    void ApplyPhysicsTorque(float direction);
    /// Starts the stunt while the figure flies: the twin plays it, the ragdoll follows, and its name
    /// floats up over the figure. Before the take-off and while a limb touches the ground it does nothing.
    void ActivateStunt(const std::string& stuntName);
    /// Technical names of the stunts started, in order.
    const std::vector<std::string>& startedStunts() const { return startedStunts_; }
    /// Take-off of a jump from position, from the twin's animation event.
    void JumpCallback();
    /// Back to the animated standing figure for a soft restart; health stays.
    void ResetPlayer();

    void OnRunStartInput(RunStartEventParams params);
    void OnRunJumpInput(JumpEventParams params);
    void OnJumpInput(JumpEventParams params);
    void OnLimbCollisionDamage(const CollisionDamageArgs& args, StickmanPhysicsLimb& limb);
    void OnLimbBulletDamage(const BulletDamageArgs& args, StickmanPhysicsLimb& limb);
    void OnLimbOtherDamage(const OtherDamageArgs& args, StickmanPhysicsLimb& limb);

    /// A jump from position towards the pointer.
    void GetJumpInput();
    /// Raises a run-start input.
    void RunJumpInput(RunStartEventParams params);
    void HandleOutfitProperties() {}

    /// The ragdoll's (or the twin's) limb transform of that name; none when absent.
    eng::Transform* GetRagdollLimb(std::string_view name) const;
    eng::Transform* GetTwinLimb(std::string_view name) const;
    /// True after a take-off until the next reset: the ragdoll is simulated.
    bool IsPhysical() const;

    /// "player": {"state", "health", "spine0": [x, y] (the ragdoll's when physical, else the twin's),
    /// "stunts": [technical names of the stunts started]}.
    void WriteReport(nlohmann::ordered_json& report) const override;

    void OnCreate() override;
    void OnStart() override { Initialize(); }
    void OnUpdate() override;
    /// After every per-frame step: one frame of the weapon mode while it is on.
    void OnLateUpdate() override;
    void OnDestroy() override;

    /// Nearest integer, halves to the even one (2.5 gives 2, 3.5 gives 4).
    static int RoundHalfToEven(float value);

private:
    float _health = 0.0f;
    std::vector<std::string> startedStunts_;

    void Initialize();
    /// Sets the outfit screen up and dresses the twin in the outfit (at start and after a reset).
    void DressTwin();
    void OnStartMotion();
    void ApplyAbilities();
    void DeathSequence();
    void PlayScream();
    void PlayImpactSound();
    /// A sound picked by `pickName` at a random quiet volume and a pitch in [minPitch, maxPitch], unless
    /// one played less than `delay` s ago (`lastTime`, scaled s, is when the last one played).
    void PlayRateLimited(float& lastTime, float delay, std::string (EffectsManager::*pickName)() const,
                         float minPitch, float maxPitch);
    void SummonDust(const eng::Collision& collision);
    /// The stunt's name floating up over the flying figure.
    void ShowStuntName(const std::string& stuntName);
    StickmanPhysicsController* Ragdoll() const;
    StickmanAnimationController* Twin() const;
    CameraFollow* Camera() const;
    /// The camera follows `limb` (when there is a camera).
    void FollowLimb(eng::Transform* limb) const;
    /// Release every grab (without touching the HUD's ungrab button) and let the hands grab again.
    void ReleaseGrabsAndEnableGrabbing();
};
