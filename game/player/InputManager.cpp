/*
 * Forwards the controls' gestures to subscribers and scales points between screen pixels and
 * canvas units. Both conversions first call EnsureCanvasScaler, which caches the factor for each
 * axis.
 */
#include "game/player/InputManager.h"

#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

FLIPFALL_REGISTER_COMPONENT(InputManager);

void InputManager::TriggerJumpInputEvent(JumpEventParams params) {
    if (OnJumpInputEvent.HasSubscribers()) OnJumpInputEvent.Invoke(params);
}

void InputManager::TriggerRunStartInputEvent(RunStartEventParams params) {
    if (OnRunStartInputEvent.HasSubscribers()) OnRunStartInputEvent.Invoke(params);
}

void InputManager::TriggerRunJumpInputEvent(JumpEventParams params) {
    if (OnRunJumpInputEvent.HasSubscribers()) OnRunJumpInputEvent.Invoke(params);
}

bool InputManager::PointerIsOverUIElement() const {
    return eng::UiSystem::Of(engine()).IsPointerOverGameObject();
}

eng::Vec2 InputManager::GetCanvasPositionFromScreenPosition(eng::Vec2 p) {
    EnsureCanvasScaler();
    return {p.x * canvasToScreenModifier.x, p.y * canvasToScreenModifier.y};
}

eng::Vec2 InputManager::GetScreenPositionFromCanvasPosition(eng::Vec2 p) {
    EnsureCanvasScaler();
    return {p.x / canvasToScreenModifier.x, p.y / canvasToScreenModifier.y};
}

void InputManager::EnsureCanvasScaler() {
    // A newly found scaler clears the flag, so the factor is taken from its own reference
    // resolution rather than kept from an earlier one.
    if (!defaultCanvasScaler) {
        defaultCanvasScaler = engine().FindComponent<eng::CanvasScaler>(true);
        modifierComputed_ = false;
    }
    // Without a scaler the conversions use the factor as it stands, 1 per axis by default, and the
    // next call searches again.
    if (modifierComputed_ || !defaultCanvasScaler) return;
    const eng::Vec2 screen = eng::Input::Of(engine()).screenSize();
    // A screen of no size (no target yet) would make the factor infinite; wait for a real one.
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    const eng::Vec2 reference = defaultCanvasScaler->referenceResolution;
    // A reference width of 1920 on a 960 px wide screen gives 2, so x = 100 px becomes 200 units
    // and dividing brings it back.
    canvasToScreenModifier = {reference.x / screen.x, reference.y / screen.y};
    modifierComputed_ = true;
}
