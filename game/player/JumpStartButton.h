#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "game/level/JumpDirectionArrow.h"
#include "game/player/CustomButton.h"

#include <array>
#include <utility>

/// Where a start button is in its one attempt.
enum class JumpStartButtonState { none = 0, pressed = 1, released = 2 };

template <> struct eng::EnumNames<JumpStartButtonState> {
    static constexpr std::array<std::pair<JumpStartButtonState, const char*>, 3> entries{{
        {JumpStartButtonState::none, "none"},
        {JumpStartButtonState::pressed, "pressed"},
        {JumpStartButtonState::released, "released"},
    }};
};

/// The control of a level that starts standing: held, it charges a jump on a sine and shows the
/// level's direction arrow at the figure's hips, swept by the charge; released, it sends the jump in
/// the arrow's direction with the charge as its force. One press per attempt; a level reset arms it
/// again.
class JumpStartButton : public CustomButton {
    FLIPFALL_COMPONENT(JumpStartButton, CustomButton)
public:
    static constexpr float kResetPhase = -1.5707964f; // rad: -pi/2, the bottom of the sine (charge 0)

    float jumpProgress = kResetPhase;            // rad, the charge's phase
    float progressRaiseSpeed = 10.0f;            // rad per s of scaled time
    eng::Ref<JumpDirectionArrow> jumpDirectionArrow; // the level's, taken from the player
    eng::Ref<eng::Image> progressImage;          // filled to the charge
    JumpStartButtonState jumpStartButtonState = JumpStartButtonState::none;

    static void Describe(eng::TypeBuilder<JumpStartButton>& t) {
        t.Field("jumpProgress", &JumpStartButton::jumpProgress)
            .Field("progressRaiseSpeed", &JumpStartButton::progressRaiseSpeed)
            .Field("jumpDirectionArrow", &JumpStartButton::jumpDirectionArrow)
            .Field("progressImage", &JumpStartButton::progressImage)
            .Field("jumpStartButtonState", &JumpStartButton::jumpStartButtonState)
            .Operation("Initialize", &JumpStartButton::Initialize)
            .Operation("LevelReset", &JumpStartButton::LevelReset);
    }

    /// Takes the jump direction arrow from the player (the level's arrow, which the player finds at its
    /// start: a press before that takes it then).
    void Initialize();
    /// Arms the button again: state none, no fill, phase at the bottom.
    void LevelReset();
    /// The charge, 0-1: (sin(jumpProgress) + 1) / 2.
    float getProgress() const;

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void OnUpdate() override;

private:
    void ShowArrow(bool show) const;
    /// The arrow turned to the charge and standing at the twin's "spine0".
    void PlaceArrow() const;
    /// The arrow's direction: its rotation applied to +x, unit length; zero without an arrow.
    eng::Vec2 ArrowDirection() const;
};
