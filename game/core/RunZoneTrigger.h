#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <array>
#include <cstdint>
#include <vector>

/// The arrow at the player's chest that shows the direction of the run jump.
class RunJumpDirectionArrow : public eng::Component {
    FLIPFALL_COMPONENT(RunJumpDirectionArrow, eng::Component)
public:
    eng::Ref<eng::Transform> arrowObject; // the arrow's visual object; its +x is the direction

    static void Describe(eng::TypeBuilder<RunJumpDirectionArrow>& t) {
        t.Field("arrowObject", &RunJumpDirectionArrow::arrowObject)
            .Operation("ActivateArrow", &RunJumpDirectionArrow::ActivateArrow)
            .Operation("SetArrowPosition", &RunJumpDirectionArrow::SetArrowPosition)
            .Operation("SetArrowDirection", &RunJumpDirectionArrow::SetArrowDirection);
    }

    /// Shows or hides the arrow object.
    void ActivateArrow(bool activate);
    void SetArrowPosition(eng::Vec3 position);
    /// Turns the arrow object so that its +x points along `direction` (only x and y count).
    void SetArrowDirection(eng::Vec3 direction);
};

/// The take-off zone at the end of a Parkour runway: the stretch of world x between two markers. When
/// the first of the twin's feet enters it, a strong slow motion starts and the jump arrow appears; the
/// player turns the arrow with two buttons; the run jump is sent when the player presses jump, lets go
/// of the jump-direction control, or when both feet have been inside and have left again.
class RunZoneTrigger : public eng::Component {
    FLIPFALL_COMPONENT(RunZoneTrigger, eng::Component)
public:
    enum class RunZoneState : int32_t {
        none = 0,
        motion_started = 1,
        zone_entered = 2,
        zone_all_detected = 3,
        zone_left = 4,
    };

    // The slow motion of the aiming phase: to 0.1 in 0.2 s (real), held until the jump, out in 0.5 s.
    static constexpr float kSlowmotionTimeScale = 0.1f;
    static constexpr float kSlowmotionInDuration = 0.2f;  // s, real
    static constexpr float kSlowmotionOutDuration = 0.5f; // s, real
    static constexpr float kStartDirectionAngle = 30.0f;  // degrees, the aim when the zone is entered
    static constexpr float kRunJumpForce = 1.0f;          // the full force; the player scales it

    RunZoneState state = RunZoneState::none;
    eng::Ref<eng::Transform> zoneStart; // marker; the zone is the open interval of world x between the two
    eng::Ref<eng::Transform> zoneEnd;   // marker
    std::vector<eng::Ref<eng::Transform>> detectionTargets; // the twin's "rleg3" and "lleg3", in this order
    std::vector<bool> detectedTargets; // per foot: has been inside since the zone was entered
    bool forcedSlowmotionStop = false; // the player asked for the jump
    eng::Ref<RunJumpDirectionArrow> runJumpDirectionArrow;
    float minAngle = -30.0f;               // degrees, lowest jump angle
    float maxAngle = 80.0f;                // degrees, highest jump angle
    float angleChangeSpeed = 5.0f;         // degrees per s of scaled time per held button
    float directionAngleSmoothTime = 0.3f; // smoothing factor; times the frame delta it is the smoothing time
    float targetDirectionAngle = 0.0f;     // degrees from +x, chosen by the buttons
    float currentDirectionAngle = 0.0f;    // degrees from +x, shown and used for the jump
    float directionAngleSmoothDamp = 0.0f; // degrees per s, velocity state of the smoothing

    static void Describe(eng::TypeBuilder<RunZoneTrigger>& t);

    /// Registers for the start of motion and collects the feet (run on creation).
    void Initialize();
    /// Collects the player's feet again and forgets what was detected; the state stays.
    void LevelReset();
    void OnStartMotion();
    /// One frame of a held jump-direction button: +1 the right one (lowers the angle), -1 the left one.
    void GetJumpDirectionRotation(int direction);
    /// The jump button: ask for the jump.
    void GetJumpInput();
    /// The jump-direction control was let go: ask for the jump; `progress` is not used.
    void OnJumpDirectionChoose(float progress);
    /// Feet whose world x lies strictly between the markers' x.
    int GetDetectedTargets() const;
    bool IsAllTargetsDetected() const;
    /// The slow motion's end condition, polled once per frame of its hold: sends the jump and ends the
    /// slow motion once the jump is asked for or the feet have left the zone.
    bool SlowmotionEventController();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    bool IsInsideZone(const eng::Transform& target) const;
    /// Smooths the angle and draws the arrow at the twin's "spine0".
    void DrawArrow();
    void SendJump() const;
    /// The unit direction `currentDirectionAngle` degrees from +x.
    eng::Vec2 JumpDirection() const;

    bool ownsSlowmotion_ = false; // the slow motion of the aiming phase runs with this zone's condition
};

template <> struct eng::EnumNames<RunZoneTrigger::RunZoneState> {
    using S = RunZoneTrigger::RunZoneState;
    static constexpr std::array<std::pair<S, const char*>, 5> entries{{
        {S::none, "none"},
        {S::motion_started, "motion_started"},
        {S::zone_entered, "zone_entered"},
        {S::zone_all_detected, "zone_all_detected"},
        {S::zone_left, "zone_left"},
    }};
};
