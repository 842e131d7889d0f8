/*
 * Turns a press into a run force: while the button is held a sine phase advances and fills the
 * image, and the release sends the charge to the input manager. The state lets one press through
 * until LevelReset sets it back to none.
 */
#include "game/player/RunStartButton.h"

#include "engine/core/Engine.h"
#include "game/player/InputManager.h"

#include <cmath>

FLIPFALL_REGISTER_COMPONENT(RunStartButton);

void RunStartButton::LevelReset() {
    runStartButtonState = RunStartButtonState::none;
    if (eng::Image* image = fillImage.Get()) image->fillAmount = 0.0f;
    runProgress = kResetPhase;
}

float RunStartButton::getProgress() const {
    // The sine makes a long hold rise and fall again instead of stopping at full: phase 0 gives
    // 0.5 and pi/2 gives 1.
    return (std::sin(runProgress) + 1.0f) / 2.0f;
}

void RunStartButton::OnPointerDown(eng::PointerEventData& eventData) {
    CustomButton::OnPointerDown(eventData);
    if (runStartButtonState == RunStartButtonState::none) runStartButtonState = RunStartButtonState::pressed;
}

void RunStartButton::OnUpdate() {
    if (runStartButtonState != RunStartButtonState::pressed || !IsHeld()) return;
    runProgress += progressRaiseSpeed * engine().time().deltaTime();
    if (eng::Image* image = fillImage.Get()) image->fillAmount = getProgress();
}

void RunStartButton::OnPointerUp(eng::PointerEventData& eventData) {
    CustomButton::OnPointerUp(eventData);
    if (runStartButtonState != RunStartButtonState::pressed) return;
    runStartButtonState = RunStartButtonState::released;
    RunStartEventParams params;
    params.runForce = getProgress();
    if (InputManager* input = InputManager::instance()) input->TriggerRunStartInputEvent(params);
}
