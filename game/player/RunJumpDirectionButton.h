#pragma once

#include "engine/animation/Curve.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "game/player/CustomButton.h"
#include "game/player/RunStartButton.h"

/// The control that aims the jump at the end of a run: held, its aim sweeps back and forth between
/// two angles; released, it tells the run zone to jump. It is used once per level and never re-armed.
class RunJumpDirectionButton : public CustomButton {
    FLIPFALL_COMPONENT(RunJumpDirectionButton, CustomButton)
public:
    static constexpr float kStartAngle = 30.0f; // degrees the aim starts at

    float currentAngleProgress = 0.0f; // 0-1 along the sweep
    float minAngle = -30.0f;           // degrees about z
    float maxAngle = 70.0f;            // degrees about z
    float angleChangeSpeed = 7.0f;     // sweep fractions per s of scaled time; its sign flips at each end
    eng::Curve angleChangeCurve = eng::Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f); // progress -> 0-1 of the range
    eng::Ref<eng::Image> fillImage;
    RunStartButtonState runStartButtonState = RunStartButtonState::none;

    static void Describe(eng::TypeBuilder<RunJumpDirectionButton>& t) {
        t.Field("currentAngleProgress", &RunJumpDirectionButton::currentAngleProgress)
            .Field("minAngle", &RunJumpDirectionButton::minAngle)
            .Field("maxAngle", &RunJumpDirectionButton::maxAngle)
            .Field("angleChangeSpeed", &RunJumpDirectionButton::angleChangeSpeed)
            .Field("angleChangeCurve", &RunJumpDirectionButton::angleChangeCurve)
            .Field("fillImage", &RunJumpDirectionButton::fillImage)
            .Field("runStartButtonState", &RunJumpDirectionButton::runStartButtonState);
    }

    /// The aimed angle, degrees: minAngle + (maxAngle - minAngle) * clamp(angleChangeCurve(progress), 0, 1).
    float angle() const;

    void OnStart() override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void OnUpdate() override;
};
