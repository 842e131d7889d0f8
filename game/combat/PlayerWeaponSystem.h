#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Layers.h"
#include "game/combat/PlayerWeapon.h"
#include "game/core/IReportSection.h"
#include "game/stickman/StickmanSkeletonRecords.h"

#include <vector>

class StickmanPhysicsAnimation;
class StickmanPlayer;

/// The player's bullet-time weapon mode of the Killer levels. Time slows to a twentieth, the ragdoll
/// drifts on unpowered while the animated twin stands in its place, mirroring its limbs every frame and
/// holding a gun that the player turns with two buttons and that fires by itself whenever it is
/// ready. The mode ends after a few real seconds, by the button, or with the level; the ragdoll then
/// takes over again with part of the motion it had.
class PlayerWeaponSystem : public eng::Component, public IReportSection {
    FLIPFALL_COMPONENT(PlayerWeaponSystem, eng::Component)
public:
    static constexpr float kTimeScale = 0.05f;        // of the slow motion
    static constexpr float kTransition = 0.5f;        // s (real) into and out of the slow motion
    static constexpr float kDegreesPerSpeed = 70.0f;  // deg per s of real time per unit of rotationSpeed
    static constexpr float kKeptMotion = 0.75f;       // share of the motion a short use hands back
    static constexpr float kDrivenAgainAfter = 0.5f;  // s (real) after the end before the joints chase the twin
    static constexpr float kPivotRestX = 0.368f;      // m, the pivot's rest place along its limb

    eng::Ref<StickmanPlayer> player;
    eng::Ref<StickmanPhysicsAnimation> physicsAnimationController; // the player's driver
    bool isActivatedWeapon = false;
    eng::Ref<eng::Transform> armsIKHolder; // pivot of the aiming arms on the twin; active only in the mode
    eng::Ref<eng::Transform> legsIKHolder; // stored
    std::vector<eng::Ref<eng::Transform>> resetGroup; // put back to rest on a reset
    eng::Ref<eng::Transform> head;                    // the twin's head, turned with the aim
    eng::Ref<eng::Transform> rarmIK;                  // hand targets of the twin's arm chains
    eng::Ref<eng::Transform> larmIK;
    float maxArmsRadius = 1.3f;        // m from the pivot to the hand targets
    float minHeadLocalRotation = 0.0f; // stored
    float maxHeadLocalRotation = 0.0f; // stored
    float rotationSpeed = 7.0f;        // × 70 deg per real second
    float rotationSmoothDampTime = 0.2f; // stored
    float headRotationOffset = 270.0f;   // degrees added to the aim for the head
    std::vector<StickmanLimbPhysicsMotionInfo> onEnterWeaponModeMotionInfo;
    eng::Ref<PlayerWeapon> playerWeapon;             // in the twin's hands: the one that fires
    eng::Ref<PlayerWeapon> playerPhysicsModelWeapon; // the same gun drawn on the ragdoll
    eng::LayerMask armsCollisionMask;                // stored
    float armsCollisionRadius = 0.3f;                // stored
    int rotationDirection = 0;                       // -1, 0, +1 from the display's buttons
    float targetRotationAngleSmoothDamp = 0.0f;
    float targetRotationAngle = 0.0f;  // degrees about z
    float currentRotationAngle = 0.0f; // degrees about z, always the same as the target
    eng::RoutineHandle backSwitchRoutine; // the pending automatic end
    bool isRunningPlayerWeapon = false;
    float slowmotionTime = 8.0f;      // s of scaled time over which the kept exit motion fades out
    float slowmotionStartTime = 0.0f; // s, scaled time of entry
    int uses = 0;                     // times the mode was entered in this scene

    static void Describe(eng::TypeBuilder<PlayerWeaponSystem>& t);

    /// Enters the mode unless it runs already, another slow motion runs or the ragdoll hangs on a grab.
    void ActivatePlayerWeapon1();
    /// Leaves the mode; nothing when it is off.
    void DeactivatePlayerWeapon();
    /// One frame of the mode, after every per-frame step.
    void UpdateWeapon();
    void ShowWeapon();
    void HideWeapon();
    void ShowPhysicsWeapon(bool show);
    void ResetTransformGroup();
    /// Share of the limbs' motion handed back when the mode ends now.
    float KeptMotionShare() const;

    /// "weaponMode": {"uses", "active"}.
    void WriteReport(nlohmann::ordered_json& report) const override;

private:
    /// Every two-bone chain of the twin's aiming arms, solved now.
    void SolveArms();
};
