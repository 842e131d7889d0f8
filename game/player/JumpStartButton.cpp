/*
 * Runs one jump charge from press to release. Pointer down moves the state from none to pressed,
 * each update then advances the phase and turns the arrow with it, and pointer up reads direction
 * and force and raises the jump through InputManager. The state stays at released until
 * LevelReset, so later presses get only the base handling.
 */
#include "game/player/JumpStartButton.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/player/InputManager.h"
#include "game/player/StickmanPlayer.h"

#include <cmath>

FLIPFALL_REGISTER_COMPONENT(JumpStartButton);

void JumpStartButton::Initialize() {
    if (const StickmanPlayer* player = StickmanPlayer::instance.Get(); player && player->jumpDirectionArrow)
        jumpDirectionArrow = player->jumpDirectionArrow;
}

void JumpStartButton::LevelReset() {
    jumpStartButtonState = JumpStartButtonState::none;
    if (eng::Image* image = progressImage.Get()) image->fillAmount = 0.0f;
    jumpProgress = kResetPhase;
}

float JumpStartButton::getProgress() const {
    // Phase -pi/2 gives 0, 0 gives 0.5 and pi/2 gives 1. Holding on lowers the charge again: at 10
    // rad per s it peaks after about 0.31 s and is back at 0 after about 0.63 s.
    return (std::sin(jumpProgress) + 1.0f) / 2.0f;
}

void JumpStartButton::OnPointerDown(eng::PointerEventData& eventData) {
    CustomButton::OnPointerDown(eventData);
    if (jumpStartButtonState != JumpStartButtonState::none) return;
    jumpStartButtonState = JumpStartButtonState::pressed;
    if (!jumpDirectionArrow) Initialize();
    // Placed before it is shown, so the arrow does not appear at its previous spot.
    PlaceArrow();
    ShowArrow(true);
}

void JumpStartButton::OnUpdate() {
    if (jumpStartButtonState != JumpStartButtonState::pressed || !IsHeld()) return;
    jumpProgress += progressRaiseSpeed * engine().time().deltaTime();
    PlaceArrow();
    if (eng::Image* image = progressImage.Get()) image->fillAmount = getProgress();
}

void JumpStartButton::PlaceArrow() const {
    JumpDirectionArrow* arrow = jumpDirectionArrow.Get();
    if (!arrow) return;
    arrow->SetDirectionProgress(getProgress());
    const StickmanPlayer* player = StickmanPlayer::instance.Get();
    if (const eng::Transform* spine0 = player ? player->GetTwinLimb("spine0") : nullptr)
        arrow->SetArrowPosition(spine0->position());
}

void JumpStartButton::OnPointerUp(eng::PointerEventData& eventData) {
    CustomButton::OnPointerUp(eventData);
    // Also drops the release of a press that LevelReset cut short, so no jump is sent for it.
    if (jumpStartButtonState != JumpStartButtonState::pressed) return;
    jumpStartButtonState = JumpStartButtonState::released;
    JumpEventParams params;
    params.jumpDirection = ArrowDirection();
    params.jumpForce = getProgress();
    ShowArrow(false);
    if (InputManager* input = InputManager::instance()) input->TriggerJumpInputEvent(params);
}

void JumpStartButton::ShowArrow(bool show) const {
    if (JumpDirectionArrow* arrow = jumpDirectionArrow.Get()) arrow->sceneObject().SetActive(show);
}

eng::Vec2 JumpStartButton::ArrowDirection() const {
    const JumpDirectionArrow* arrow = jumpDirectionArrow.Get();
    if (!arrow) return {};
    const eng::Vec3 right = arrow->transform().rotation() * eng::Vec3{1.0f, 0.0f, 0.0f};
    const eng::Vec2 direction = right.xy();
    const float length = direction.Length();
    // An arrow pointing almost along z has next to no xy part; zero is returned instead of
    // dividing by it.
    return length > 1e-5f ? direction / length : eng::Vec2{};
}
