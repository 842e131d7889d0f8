/*
 * Sweeps an aim angle while the button is held and hands the angle at release to the run zone. A
 * press moves the state from none to pressed, updates move the progress only in that state, and
 * the release reads the angle and leaves the state at released, so later presses do nothing.
 */
#include "game/player/RunJumpDirectionButton.h"

#include "engine/core/Engine.h"
#include "game/core/GameControllerBase.h"
#include "game/core/RunZoneTrigger.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(RunJumpDirectionButton);

float RunJumpDirectionButton::angle() const {
    return minAngle +
           (maxAngle - minAngle) * std::clamp(angleChangeCurve.Evaluate(currentAngleProgress), 0.0f, 1.0f);
}

void RunJumpDirectionButton::OnStart() {
    // Inverts the linear mapping in angle(): with the default range of -30 to 70 degrees, (30 +
    // 30) / 100 = 0.6.
    currentAngleProgress = (kStartAngle - minAngle) / (maxAngle - minAngle);
}

void RunJumpDirectionButton::OnPointerDown(eng::PointerEventData& eventData) {
    CustomButton::OnPointerDown(eventData);
    if (runStartButtonState == RunStartButtonState::none) runStartButtonState = RunStartButtonState::pressed;
}

void RunJumpDirectionButton::OnUpdate() {
    if (runStartButtonState != RunStartButtonState::pressed || !IsHeld()) return;
    currentAngleProgress += angleChangeSpeed * engine().time().deltaTime();
    // Progress is set back to the end as the sign flips; left outside, it could flip the sign
    // again next frame.
    if (currentAngleProgress > 1.0f) {
        angleChangeSpeed = -angleChangeSpeed;
        currentAngleProgress = 1.0f;
    } else if (currentAngleProgress < 0.0f) {
        angleChangeSpeed = -angleChangeSpeed;
        currentAngleProgress = 0.0f;
    }
}

void RunJumpDirectionButton::OnPointerUp(eng::PointerEventData& eventData) {
    CustomButton::OnPointerUp(eventData);
    if (runStartButtonState != RunStartButtonState::pressed) return;
    runStartButtonState = RunStartButtonState::released;
    GameControllerBase* gc = GameControllerBase::instance();
    if (RunZoneTrigger* zone = gc ? gc->runZoneTrigger() : nullptr) zone->OnJumpDirectionChoose(angle());
}
