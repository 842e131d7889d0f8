#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "game/player/CustomButton.h"

#include <array>
#include <utility>

/// Where the run start (and the run-jump direction) control is in its one attempt.
enum class RunStartButtonState { none = 0, pressed = 1, released = 2 };

template <> struct eng::EnumNames<RunStartButtonState> {
    static constexpr std::array<std::pair<RunStartButtonState, const char*>, 3> entries{{
        {RunStartButtonState::none, "none"},
        {RunStartButtonState::pressed, "pressed"},
        {RunStartButtonState::released, "released"},
    }};
};

/// The control of a level that starts with a run: held, it charges on a sine; released, it starts the
/// run with the charge as its force. One press per attempt; a level reset arms it again.
class RunStartButton : public CustomButton {
    FLIPFALL_COMPONENT(RunStartButton, CustomButton)
public:
    // rad: half a radian above the bottom of the sine, so that a tap still starts a slow run (~0.06).
    static constexpr float kResetPhase = -1.0707964f;

    float runProgress = kResetPhase;  // rad, the charge's phase
    float progressRaiseSpeed = 10.0f; // rad per s of scaled time
    eng::Ref<eng::Image> fillImage;   // filled to the charge
    RunStartButtonState runStartButtonState = RunStartButtonState::none;

    static void Describe(eng::TypeBuilder<RunStartButton>& t) {
        t.Field("runProgress", &RunStartButton::runProgress)
            .Field("progressRaiseSpeed", &RunStartButton::progressRaiseSpeed)
            .Field("fillImage", &RunStartButton::fillImage)
            .Field("runStartButtonState", &RunStartButton::runStartButtonState)
            .Operation("LevelReset", &RunStartButton::LevelReset);
    }

    /// Arms the button again: state none, no fill, phase at its start.
    void LevelReset();
    /// The charge, 0-1: (sin(runProgress) + 1) / 2.
    float getProgress() const;

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void OnUpdate() override;
};
